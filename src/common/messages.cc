#include "common/messages.h"

#include <new>

#include "common/hot.h"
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

void out_of_memory() {
    try {
        out_str(OUT_STDERR, MSG_NO_MEMORY);
    } catch (const std::bad_alloc&) {
        // Not even the conversion for the console could be had: the bytes as they are.
        out_set_utf8(false);
        out_str(OUT_STDERR, MSG_NO_MEMORY);
    }
    velt_exit(1);
}

VELT_HOT void velt_quit() {
    out_str(OUT_STDERR, MSG_CLOSING);
    velt_exit(0);
}
