// The shell escape: an interactive command interpreter, waited for.
#pragma once

// Starts $SHELL (or /bin/sh when it is unset or empty; a bare name is looked up in PATH) with no
// arguments, on Velt's own three standard streams, and waits until it ends. Its status is ignored;
// a failure to start it is not reported.
void run_interpreter();
