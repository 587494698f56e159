#include "shell/dos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/line_reader.h"
#include "common/output.h"
#include "common/process.h"

// Out of line: the interpreter is seldom started, and a caller compiled as one piece should not
// grow by it.
[[gnu::noinline]] void run_interpreter() {
    // The interpreter reads standard input right after the "dos" line, and sees all that Velt
    // wrote so far.
    out_flush();
    input_release();

    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

    // While the interpreter runs, the interrupt and quit keys are its own, as with system().
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int, old_quit;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    pid_t pid = fork();
    if (pid == 0) {
        // The interpreter starts with the signal dispositions Velt was started with.
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        process_restore_signals();
        char* const argv[] = {const_cast<char*>(shell), nullptr};
        execvp(shell, argv);
        _exit(127);
    }
    if (pid > 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
}
