// The pad over frequency: S-parameters with port 1 referred to Z1 and port 2 to Z2, the port
// impedances, return losses and VSWR, on a linear or logarithmic grid of frequencies.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/circuit.h"

struct freq_grid {
    double start_hz = 0;
    double stop_hz = 0;
    int points = 0;
    bool log = false;
};

constexpr int MAX_FREQ_POINTS = 100000;

// Reads one number of a field (engineering notation is the caller's choice); false when the
// text is not a number.
using number_reader = bool (*)(const std::string& text, double& value);

// "START:STOP:POINTS" (START and STOP may end in "Hz", in any letter case, after a plain
// number; a field with a multiplier goes to `read` with its unit); false with one line in
// `error` when the text or the grid is not valid.
bool parse_freq_grid(const std::string& text, bool log, number_reader read, freq_grid& grid,
                     std::string& error);
// Why the grid is not valid, or empty: POINTS from 1 to MAX_FREQ_POINTS, 0 <= START <= STOP
// (START > 0 on a logarithmic grid), START = STOP only for a single point and vice versa.
std::string freq_grid_refusal(const freq_grid& grid);
// The frequencies of a valid grid, from START to STOP exactly.
std::vector<double> grid_frequencies(const freq_grid& grid);
// Its frequency number i (0 to POINTS - 1), the one grid_frequencies gives.
double grid_frequency(const freq_grid& grid, int i);

// "none", "Cp=VALUE,Ls=VALUE" (farads, henries; either may be left out and is then 0), or the
// name of a preset optionally followed by ",Cp=..." or ",Ls=..." to change its values; false
// with one line in `error` otherwise.
bool parse_parasitics(const std::string& text, number_reader read, parasitics& model,
                      std::string& error);
struct parasitic_preset {
    const char* name;
    const char* about;
    parasitics model;
};
// The generic presets, ending with an entry whose name is null.
const parasitic_preset* parasitic_presets();
// The model as text: "ideal parts" or "R + Ls = 400 pH, Cp = 50 fF across".
std::string parasitics_text(const parasitics& model);

// The board under the parts, read as the parasitic model is: "none", "Cn=VALUE,Lv=VALUE" (Cn the
// capacitance of each node to ground, Lv the inductance of each shunt arm's via), or a preset
// with ",Cn=" or ",Lv=" to change it.
bool parse_board(const std::string& text, number_reader read, board_parasitics& board,
                 std::string& error);
struct board_preset {
    const char* name;
    const char* about;
    board_parasitics board;
};
// The presets, ending with an entry whose name is null.
const board_preset* board_presets();
// "no board" or "Cn = 100 fF from each node to ground, Lv = 300 pH per via" (the via of each
// shunt arm); for a balanced pad, whose ground is a plane under both legs and whose shunt arms
// have no vias, "Cn = 100 fF from each node to a ground plane under both legs, tied to neither
// port; no vias".
std::string board_text(const board_parasitics& board, bool balanced);

struct rf_point {
    double freq_hz;
    std::complex<double> s[2][2];    // s[i][j] = b_i / a_j
    std::complex<double> z_port[2];  // at each port, the other terminated in its reference
    double s_db[2][2];               // 20 log10 |s[i][j]|
    double return_loss_db[2];        // -20 log10 |S11|, -20 log10 |S22|
    double vswr[2];                  // (1 + |Sii|) / (1 - |Sii|)
    double phase_deg[2][2];          // arg s[i][j] in degrees, -180 to 180; 0 for no reflection
    double group_delay_s;            // of S21: -d arg(S21) / d omega
    double noise_figure_db;          // at the sweep's temperature (see noise_figure_db)
};

struct rf_sweep {
    double z_ref[2];  // Z1, Z2
    parasitics model;
    std::string model_source;    // where the model comes from when it is assumed; empty: as given
    board_parasitics board;      // of the circuit swept, for the reports
    bool balanced = false;       // a balanced pad's (the board's ground is a plane)
    double temperature_k = 290;  // of the pad, for its noise figure
    bool noise_text = false;     // the text's table shows the noise figure (--temperature)
    bool log = false;
    std::vector<rf_point> points;  // every point, unless deferred
    // A deferred sweep holds the circuit and the grid instead of its points, and the reports
    // compute the points as they write them (sweep_points), so that the memory a sweep takes does
    // not grow with its length.
    bool deferred = false;
    circuit swept;
    freq_grid grid;
};

rf_sweep sweep_sparams(const circuit& c, double z1, double z2, const freq_grid& grid,
                       const parasitics& model, double temperature_k = 290);
// The same sweep, deferred.
rf_sweep deferred_sweep(const circuit& c, double z1, double z2, const freq_grid& grid,
                        const parasitics& model, double temperature_k = 290);
// The number of points of the sweep, deferred or not.
std::size_t sweep_size(const rf_sweep& sweep);
// Its points [from, to) (to at most sweep_size) in `out`, replacing what it held: the values
// sweep_sparams gives, bit for bit.
void sweep_points(const rf_sweep& sweep, std::size_t from, std::size_t to,
                  std::vector<rf_point>& out);
// The sweep with every point computed.
rf_sweep with_points(const rf_sweep& sweep);
