#include "report/figures.h"

#include "common/output.h"

namespace {

const char t_figure[] =
    "\n"
    "    \t        IN -----[ R 1 ]-----*-----[ R 2 ]-----OUT\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t( port1:Z1 )             [ R 3 ]             ( port2:Z2 )\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t        GND-----------------*-----------------GND\n"
    "    \t                           Ｔ型\n"
    "\n";

const char pi_figure[] =
    "\n"
    "    \t        IN --------*-----[ R 3 ]-----*--------OUT\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t( port1:Z1 )    [ R 1 ]           [ R 2 ]    ( port2:Z2 )\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t        GND--------*-----------------*--------GND\n"
    "    \t                           π型\n"
    "\n";

}  // namespace

void t_fig(std::uint8_t to_file) {
    out_write(out_target(to_file), t_figure, sizeof t_figure - 1);
}

void pi_fig(std::uint8_t to_file) {
    out_write(out_target(to_file), pi_figure, sizeof pi_figure - 1);
}
