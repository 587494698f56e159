// Synthesis of matched resistive pads between port 1 (Z1) and port 2 (Z2) losing level_db.
// Pure arithmetic: no output and no state. Intermediates are carried in extended precision.
#pragma once

#include "common/types.h"

// T-pad: R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm from their junction.
r_triple t_design(double z1, double z2, double level_db);

// Pi-pad: R1 shunt arm at port 1, R2 shunt arm at port 2, R3 series arm between them.
r_triple pi_design(double z1, double z2, double level_db);

// The power ratio N = 10^(-level/10) that both pads are computed from, and each pad from a given
// N: a design of both pads computes N once for the two.
long double power_ratio(double level_db);
r_triple t_design_n(double z1, double z2, long double n);
r_triple pi_design_n(double z1, double z2, long double n);
