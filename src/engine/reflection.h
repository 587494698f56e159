// Reflections at a port and the figures derived from them, one rule for every report: the pad
// tables, the corners and samples of the tolerance analysis, and the S-parameter sweeps.
//
// A reflection below what double arithmetic resolves is no reflection: the impedances and
// S-parameters carry a rounding error of a few units in the last place (about 1e-15 of their
// size), so a reflection coefficient of less than 1e-15 (a return loss above 300 dB) is rounding
// noise. It counts as 0: the return loss is Inf and the VSWR 1.
#pragma once

#include "engine/circuit.h"

constexpr double MAX_RESOLVED_RETURN_LOSS_DB = 300;

// |(z - ref) / (z + ref)| of a real port impedance against the real reference; 1 for an open
// port (z infinite). 0 when below the resolution.
double reflection_of(double z, double ref);

// |gamma| of a complex reflection coefficient, 0 when below the resolution.
double resolved_magnitude(cplx gamma);

// -20 log10 |gamma|: Inf for 0, 0 (never -0) for a total reflection.
double return_loss_db(double gamma);

// (1 + |gamma|) / (1 - |gamma|): 1 for 0, Inf for a total reflection or more.
double vswr_of(double gamma);

// 10 log10 (p_in / p_out) of a power entering and a power delivered: Inf when nothing is
// delivered (a shorted or broken path), NaN when the powers are not known.
double power_loss_db(double p_in, double p_out);
