#include "common/messages.h"

#include "common/output.h"
#include "common/texts.h"

void outbeep() {
    out_write(OUT_STDOUT, "\a", 1);
}

void show_read_failed(bool input_ended) {
    outbeep();
    out_str(OUT_STDERR, MSG_READ_FAILED);
    if (input_ended) velt_quit();
}

void internal_error() {
    outbeep();
    out_str(OUT_STDERR, MSG_INTERNAL_ERROR);
    out_str(OUT_STDERR, MSG_FORCED_END);
    velt_exit(1);
}

void velt_quit() {
    out_str(OUT_STDERR, MSG_CLOSING);
    velt_exit(0);
}
