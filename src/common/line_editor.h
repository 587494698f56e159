// Line editing and recall at a terminal, when the build has GNU Readline. The line reader uses
// it only when standard input and standard output are both terminals.
#pragma once

#include <cstddef>

#include "common/line_reader.h"
#include "common/output.h"

// The words Tab completes at the start of a command line; the array must outlive the editor.
void editor_set_words(const char* const* words, std::size_t count);

// True when lines are read through the line editor (tried once, on the first call).
bool editor_active();

// Reads one line with editing. The caller has already written the prompt (ASCII, one column a
// byte) to the stream prompt_on; the editor never writes it again, and only takes from it where
// the line starts on the screen. Command lines go into the recall list, answers do not.
read_status editor_read(char* buf, const char* shown_prompt, out_stream prompt_on, bool is_command);
