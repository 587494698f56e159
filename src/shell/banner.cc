#include "shell/banner.h"

#include "common/output.h"
#include "common/texts.h"

void outhelp() {
    for (std::size_t i = 0; i < HELP_LINE_COUNT; ++i)
        out_str(OUT_STDOUT, HELP_LINES[i]);
}

void outbanner() {
    out_str(OUT_STDOUT, TEXT_BANNER);
    outhelp();
    out_str(OUT_STDOUT, PROMPT);
}
