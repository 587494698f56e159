// The circuit figures of the two pads, which fix what R1, R2 and R3 mean.
#pragma once

#include <cstdint>

// Write the T-pad or the Pi-pad figure: to the screen when to_file is 0, else to the report file.
void t_fig(std::uint8_t to_file);
void pi_fig(std::uint8_t to_file);
