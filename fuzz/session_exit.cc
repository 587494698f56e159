#include "common/line_reader.h"
#include "common/messages.h"
#include "common/output.h"
#include "session_end.h"

void velt_exit(int status) {
    out_flush();
    input_release();
    throw session_end{status};
}
