// How a fuzzed session ends: the program's exit becomes an exception that the harness catches,
// so that the next input runs in the same process.
#pragma once

struct session_end {
    int status;
};
