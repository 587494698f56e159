#include "report/figures.h"

#include "common/output.h"
#include "common/texts.h"

void t_fig(destination to) {
    out_write(out_target(to), T_FIGURE, T_FIGURE_LEN);
}

void pi_fig(destination to) {
    out_write(out_target(to), PI_FIGURE, PI_FIGURE_LEN);
}
