// The design command's questions: Z1, Z2 and the loss, asked one after the other.
#pragma once

// Asks for the three values until all are greater than 0 and finite, ringing the bell before
// each new round. Returns 1, or 0 when an answer could not be read (the failure is shown).
int getparam(double& level_db, double& z1, double& z2);
