#include <cstdlib>

#include "common/line_reader.h"
#include "common/messages.h"
#include "common/output.h"

// Every end of the program comes here: what was written is flushed, and a seekable standard
// input is left right after the last line read, for whatever reads it next.
void velt_exit(int status) {
    out_flush();
    input_release();
    std::exit(status);
}
