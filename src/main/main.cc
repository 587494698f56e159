// Velt: design matched T-pad and Pi-pad attenuators at the prompt "Velt>"; with arguments, a
// calculator for scripts.
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "cli/cli.h"
#include "common/messages.h"
#include "common/output.h"
#include "common/process.h"
#include "common/texts.h"
#include "main/loop.h"

namespace {

bool command_line_mode = false;

[[noreturn]] void command_line_out_of_memory() {
    out_str(OUT_STDERR, "velt: out of memory\n");
    std::_Exit(1);
}

// An allocation can also fail where no handler can catch it: the JSON library frees nested
// values through a temporary stack of its own, inside a destructor, and such a failure ends in
// std::terminate. It ends the run as any other lack of memory does; anything else aborts.
[[noreturn]] void on_terminate() {
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            if (command_line_mode) command_line_out_of_memory();
            out_of_memory();
        } catch (...) {
        }
    }
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    process_start();
    std::set_terminate(on_terminate);
    if (argc > 1) {
        command_line_mode = true;
        // A report to a reader that has gone is a failed write (status 1 and its message), as
        // on a full disk, not a death by signal.
        process_ignore(SIGPIPE);
        // The engine is built without exceptions: an allocation that fails ends the run here,
        // where it happens, with the message and status 1.
        std::set_new_handler(command_line_out_of_memory);
        try {
            return cli_main(argc, argv);
        } catch (const std::bad_alloc&) {
            command_line_out_of_memory();
        }
    }
    out_set_stdout_failure_text(MSG_STDOUT_FAILED);
    try {
        command_loop();
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
