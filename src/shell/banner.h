// Start-up and the help screen.
#pragma once

// Creates the history store (or ends with the no-memory message), prints the banner, the help
// screen and the first prompt.
void initsys();

// Writes the help screen to standard output.
void outhelp();
