#include "design/design_entry.h"

#include <cmath>

#include "common/line_reader.h"
#include "common/messages.h"
#include "common/numconv.h"
#include "common/output.h"
#include "common/texts.h"

namespace {

bool usable(double v) {
    return v > 0 && !std::isinf(v);
}

// Asks one question. An overlong answer, or one holding a NUL byte, counts as no number (0).
bool ask(const char* question, double& value) {
    out_str(OUT_STDERR, question);
    char answer[COM_BUF_SIZE];
    read_status status = read_line(answer, question, OUT_STDERR, LINE_ANSWER);
    if (status == READ_FAILED || status == READ_ENDED) {
        show_read_failed(status == READ_ENDED);
        return false;
    }
    const char* end;
    value = dec_to_double(answer, &end);
    return true;
}

}  // namespace

int getparam(double& level_db, double& z1, double& z2) {
    for (;;) {
        out_str(OUT_STDERR, TEXT_PARAM_HEADER);
        if (!ask(ASK_Z1, z1) || !ask(ASK_Z2, z2) || !ask(ASK_LEVEL, level_db)) return 0;
        if (usable(level_db) && usable(z1) && usable(z2)) return 1;
        outbeep();
    }
}
