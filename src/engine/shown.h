// Arguments as the command line's messages echo them.
#pragma once

#include <string>

// The text in single quotes, cut to 40 characters ("'...'..." when longer), so that a message
// stays one line and echoes no terminal control, whatever the argument holds: printable
// characters of well-formed UTF-8 as they are ('1kΩ'), control bytes escaped (\n, \t, \r, \\,
// \x1b), and so are the bytes of invisible characters (C1 controls, direction overrides,
// zero-width characters) and every byte that is not part of well-formed UTF-8 (\xff).
std::string shown(const char* text);
