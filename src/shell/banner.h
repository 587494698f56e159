// The first screen and the help screen.
#pragma once

// Writes the banner, the help screen and the first prompt to standard output.
void outbanner();

// Writes the help screen to standard output.
void outhelp();
