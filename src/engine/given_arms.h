// Pads of the values a user has: each arm as typed (one part, two in series or in parallel, a
// link or an open arm), the design those arms make, and whether that pad passes power at all.
#pragma once

#include <string>

#include "engine/pad_analysis.h"
#include "engine/request.h"
#include "engine/topologies.h"

// The smallest and largest part accepted, as for the port impedances: beyond them the analyses
// stop giving finite numbers.
constexpr double GIVEN_LEAST_OHMS = 1e-12, GIVEN_MOST_OHMS = 1e12;

// Reads one arm: "open" (any letter case) for an open arm, a value in ohms (engineering
// notation, as parse_ohms reads it) that is 0 for a link, "A+B" for two parts in series, "A||B"
// for two in parallel, each part above 0. False when the text is none of these, `why` then
// saying what is wrong as the end of a sentence about the text ("is negative").
bool read_given_arm(const char* text, pad_arm& arm, std::string& why);

// The design of the given arms of the request's only type: the arms' values as its arms (0 for
// a link, infinite when open); the L-pad's series arm at port `orient` when given, else at the
// port of the larger impedance (port 1 between equal ports), and between equal ports matched
// at that port only, as the designed L-pad is.
pad_design given_design(const design_request& req);

// Empty when the pad of the given arms passes power from a Z1 source into Z2; otherwise one
// line saying which links and open arms stop it ("the T-pad with R3 a link passes no power
// from port 1 to port 2").
std::string given_refusal(const design_request& req);
