// Marks the procedures that every command line of a batch, and start-up, run through. The
// compiler puts them in .text.hot, which the linker gathers in one place, so that a run maps
// few pages of code: fewer page faults at start-up and a smaller resident set.
#pragma once

#define VELT_HOT [[gnu::hot]]
