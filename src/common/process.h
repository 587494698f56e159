// What Velt takes over from the process that started it: the three standard descriptors and the
// signal dispositions.
#pragma once

// At start-up. A standard descriptor (0, 1 or 2) that is closed gets /dev/null, so that no file
// Velt opens later (the report file) can take its number; a standard input or output that was
// closed still fails at its first read or write. SIGXFSZ is ignored, so that a file at the size
// limit fails its write with EFBIG instead of ending Velt.
void process_start();

// Ignores a signal from now on, keeping the disposition that was inherited.
void process_ignore(int sig);

// In a child that is to run another program: every disposition Velt changed, as inherited.
void process_restore_signals();
