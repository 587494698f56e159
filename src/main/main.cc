// Velt: design matched T-pad and Pi-pad attenuators at the prompt "Velt>"; with arguments, a
// calculator for scripts.
#include <signal.h>

#include <new>

#include "cli/cli.h"
#include "common/messages.h"
#include "common/output.h"
#include "common/process.h"
#include "common/texts.h"
#include "main/loop.h"

int main(int argc, char** argv) {
    process_start();
    if (argc > 1) {
        // A report to a reader that has gone is a failed write (status 1 and its message), as
        // on a full disk, not a death by signal.
        process_ignore(SIGPIPE);
        try {
            return cli_main(argc, argv);
        } catch (const std::bad_alloc&) {
            out_str(OUT_STDERR, "velt: out of memory\n");
            return 1;
        }
    }
    out_set_stdout_failure_text(MSG_STDOUT_FAILED);
    try {
        command_loop();
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
