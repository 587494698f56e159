// The design history store: the last MAX_DESIGN designs, in single precision.
#pragma once

#include <cstdint>

#include "common/types.h"

constexpr int MAX_DESIGN = 20;

struct attr_rec {
    float z1;
    float z2;
    float level;
    std::uint8_t is_t;
    std::uint8_t is_pi;
};

struct rval_rec {
    float t_r1, t_r2, t_r3;
    float pi_r1, pi_r2, pi_r3;
};

// Element i of both arrays is design number i + 1; element 0 is the oldest. resptr is the number
// of stored designs; only the functions below change it.
extern attr_rec* att_attr;
extern rval_rec* r_value;
extern int resptr;

// Allocates both arrays once and empties the store; false when memory cannot be had.
bool create_store();

// Forgets every stored design.
void reset_store();

// Stores a design as the newest, dropping the oldest when the store is full; rings the bell with
// the caution whenever the store becomes or stays full. Returns 1, or 0 for an unknown kind.
std::uint8_t inpmem(pad_kind kind, float z1, float z2, float level, const r_triple& t_values,
                    const r_triple& pi_values);
