// Arguments as the command line's messages echo them.
#pragma once

#include <string>

// The text in single quotes with control and non-ASCII bytes escaped (\n, \t, \r, \\, \x1b) and
// cut to 40 characters ("'...'..." when longer), so that a message stays one line of plain
// ASCII and echoes no terminal control, whatever the argument holds.
std::string shown(const char* text);
