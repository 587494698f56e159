// The exact arms of the matched T-pad and Pi-pad between port 1 (Z1) and port 2 (Z2) losing
// level_db. Pure arithmetic: no output and no state.
#pragma once

// R1, R2, R3 in ohms, as pad_design holds them:
//   T   R1 series arm at port 1, R2 series arm at port 2, R3 shunt arm from their junction
//   Pi  R1 shunt arm across port 1, R2 shunt arm across port 2, R3 series arm between them
struct arm_triple {
    double r[3];
};

// The step formulas of the interactive design, except where one gives a value that is not
// finite and the closed form a finite one (the singular point below the minimum loss, where an
// intermediate of the steps goes to zero). At exactly the minimum loss between unequal ports
// (minimum_loss_db) the T's series arm on the smaller impedance's side is 0 and the Pi's shunt
// arm across the larger is infinite (open), as the L-pad they become has them.
arm_triple t_pad_arms(double z1, double z2, double level_db);
arm_triple pi_pad_arms(double z1, double z2, double level_db);
