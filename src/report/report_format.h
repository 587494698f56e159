// Design reports: the fresh layout of a design just computed, and the stored layout of designs
// in the history, on the screen or in the report file.
#pragma once

#include <cstdint>

#include "common/types.h"

// Prints a new design on standard output and stores it as the newest design.
int outdesign(std::uint8_t kind, double z1, double z2, double level_db, const r_triple& t_values,
              const r_triple& pi_values);

// The newest stored design; design number n; all stored designs, paged on the screen.
// The store must not be empty. to_file 0 is the screen, anything else the report file.
void out1(std::uint8_t to_file);
void outn(std::int32_t n, std::uint8_t to_file);
void outhis(std::uint8_t to_file);
