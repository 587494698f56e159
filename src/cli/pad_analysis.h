// What a resistive pad does between its two port impedances, by circuit algebra.
#pragma once

#include "common/types.h"

enum pad_type { PAD_T, PAD_PI };

struct pad_performance {
    double z_port1;          // seen at port 1, port 2 terminated in Z2 (ohms)
    double z_port2;          // seen at port 2, port 1 terminated in Z1 (ohms)
    double return_loss1_db;  // at port 1 against Z1
    double return_loss2_db;  // at port 2 against Z2
    double loss_db;          // power entering port 1 over power delivered into Z2
};

struct pad_power {
    double r[3];  // dissipated in R1, R2, R3 (watts)
    double load;  // delivered into Z2
};

pad_performance analyse_pad(pad_type type, const r_triple& r, double z1, double z2);

// The power in each part when `watts` enter port 1 with port 2 terminated in Z2.
pad_power pad_power_split(pad_type type, const r_triple& r, double z2, double watts);

// The least loss of any matched pad between the two impedances (0 when they are equal), and the
// minimum-loss L-pad: its series arm on the side of the larger impedance, its shunt arm across
// the smaller.
double minimum_loss_db(double z1, double z2);
struct l_pad {
    double series;
    double shunt;
};
l_pad minimum_loss_pad(double z1, double z2);
