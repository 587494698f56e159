// The command line as a WebAssembly (WASI) command module: the words of one run come in as its
// arguments (argv[0] is "velt"), the report goes to standard output, messages to standard error,
// and the files asked for are written through WASI's file system; one instance serves one run.
// It is the command line's own front end over the engine, so the same words give the same bytes.
#include <cstdlib>
#include <new>

#include "cli/cli.h"
#include "common/output.h"

namespace {

[[noreturn]] void out_of_memory() {
    out_str(OUT_STDERR, "velt: out of memory\n");
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // The module holds no exceptions: an allocation that fails ends the run where it happens.
    std::set_new_handler(out_of_memory);
    if (argc < 2) {
        // The interactive program is not in the module.
        out_str(OUT_STDERR,
                "velt: the module runs the command line only: give a command (design or "
                "minloss); see 'velt --help'\n");
        return 2;
    }
    return cli_main(argc, argv);
}
