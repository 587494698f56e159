// The circuit figures of the two pads, which fix what R1, R2 and R3 mean.
#pragma once

#include "common/types.h"

// Write the T-pad or the Pi-pad figure to the screen or to the report file.
void t_fig(destination to);
void pi_fig(destination to);
