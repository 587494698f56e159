// Line editing and recall at a terminal, when the build has GNU Readline. The line reader uses
// it only when standard input and standard output are both terminals.
#pragma once

#include <cstddef>

#include "common/line_reader.h"

// The words Tab completes at the start of a command line; the array must outlive the editor.
void editor_set_words(const char* const* words, std::size_t count);

// True when lines are read through the line editor (tried once, on the first call).
bool editor_active();

// Reads one line with editing; the prompt has already been written by the caller and is passed
// for redisplay only. Command lines go into the recall list, answers do not.
read_status editor_read(char* buf, const char* shown_prompt, bool is_command);
