// Velt: design matched T-pad and Pi-pad attenuators at the prompt "Velt>"; with arguments, a
// calculator for scripts.
#include "cli/cli.h"
#include "main/loop.h"

int main(int argc, char** argv) {
    if (argc > 1) return cli_main(argc, argv);
    command_loop();
}
