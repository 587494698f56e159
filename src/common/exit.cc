#include <cstdlib>

#include "common/hot.h"
#include "common/line_reader.h"
#include "common/messages.h"
#include "common/output.h"

// Every end of the program comes here: what was written is flushed, and a seekable standard
// input is left right after the last line read, for whatever reads it next. The status is 1
// instead of 0 when a write to standard output or a read from standard input failed.
VELT_HOT void velt_exit(int status) {
    out_flush();
    if (status == 0 && (out_stdout_failed() || input_failed())) status = 1;
    input_release();
    std::exit(status);
}
