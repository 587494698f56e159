// Design reports: the fresh layout of a design just computed, and the stored layout of designs
// in the history, on the screen or in the report file.
#pragma once

#include <cstdint>

#include "common/types.h"

// Prints a new design on standard output and stores it as the newest design.
void outdesign(pad_kind kind, double z1, double z2, double level_db, const r_triple& t_values,
               const r_triple& pi_values);

// The newest stored design; design number n; all stored designs, paged on the screen. The store
// must not be empty. outn shows an error instead when there is no design n, and returns false.
void out1(destination to);
bool outn(std::int32_t n, destination to);
void outhis(destination to);
