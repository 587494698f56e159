// Parameter entry of the design command: inline bracketed values or three prompts.
#pragma once

#include <cstdint>

#include "common/types.h"

// Reads the rest of a "design" line and, when it holds no valid inline set, asks for the values.
// Returns the design kind (KIND_T, KIND_PI or KIND_BOTH) with params filled in, or 0 when no
// design is to be made: a misplaced token (reported), or a failed answer read.
std::uint8_t design_entry(design_params& params, std::uint8_t& t_flag, std::uint8_t& p_flag,
                          std::uint8_t& f_flag);

// Asks for the three values until all are greater than 0 and finite, ringing the bell before
// each new round. Returns 1, or 0 when an answer could not be read.
int getparam(double& level_db, double& z1, double& z2);
