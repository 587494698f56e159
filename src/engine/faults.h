// The power, voltage and current of every part of a pad in the matched case and under the faults
// a pad meets in use, and the ratings the parts need.
//
// The pad is driven at port 1 by a source of impedance Z1 and loaded at port 2. The drive level is
// the power the source makes available, E^2 / (4 Z1), or the power entering port 1 in the matched
// case (port 2 loaded in Z2); in that case the EMF is set by the matched case and the same source
// drives the faults. The faults:
//   open      port 2 open
//   short     port 2 shorted
//   reverse   the drive reversed: a source of impedance Z2 at port 2 making the same power
//             available, port 1 loaded in Z1
//   vswr=S    port 2 loaded in Z2 S and in Z2 / S, the two resistive loads of VSWR S (for a
//             resistive pad the worst phases)
// Voltages and currents are RMS (or DC) values of the drive.
#pragma once

#include <string>
#include <vector>

#include "engine/circuit.h"

enum class drive_reference { available, entering };

// The power ratings offered by default: 1/20 1/16 1/10 1/8 1/4 1/2 1 2 3 5 W.
std::vector<double> default_power_ratings();

// A package: its power rating and its voltage limit, DC or peak. A datasheet's RMS limit enters as
// its peak equivalent, sqrt(2) times the RMS value. `parasitics` names the parasitic preset of
// the package's parts (empty: none).
struct package_rating {
    std::string name;
    double power_w;
    double limit_v;  // as the datasheet states it
    bool rms;        // the limit is RMS; its peak is sqrt(2) * limit_v
    std::string parasitics;
    double peak_v() const;
};

// The packages built in, ascending by power rating (equal ratings by voltage limit), with the
// parasitic preset of each where one stands for it:
//   0402 1/16 W 50 V chip0402, 0603 1/10 W 75 V chip0603, 0805 1/8 W 150 V,
//   1206 1/4 W 200 V chip1206, axial-1/4W 1/4 W 250 V RMS axial, 2512 1 W 200 V,
//   axial-1W 1 W 500 V RMS.
const std::vector<package_rating>& package_table();
// The package of that name (letters in any case) in the built-in table or in `table`, or null.
const package_rating* find_package(const std::string& name);
const package_rating* find_package(const std::vector<package_rating>& table,
                                   const std::string& name);

// The share of a power rating left at an ambient temperature: 1 up to the knee, falling linearly
// to 0 at the maximum.
double derating_factor(double ambient_c, double knee_c, double max_c);

struct fault_options {
    double power_w = 0;
    drive_reference reference = drive_reference::available;
    bool open = false, shorted = false, reverse = false;
    double vswr = 0;      // 0: no VSWR case; otherwise at least 1
    double derate = 0.5;  // parts used at most at this share of their rating, in (0, 1]
    std::vector<double> ratings_w = default_power_ratings();  // ascending
    // The limits of packages, heat and peaks; reported when `limits` is set.
    bool limits = false;
    std::string package;  // empty: the least package of the table that will do
    std::vector<package_rating> packages = package_table();  // the table, in its order
    double ambient_c = 25;              // derates every power rating along the curve
    double knee_c = 70, max_c = 155;    // the derating curve
    double crest = 1.4142135623730951;  // peak over RMS voltage (a sine's sqrt(2))
};

struct fault_case {
    std::string name;  // "matched", "open", "short", "reverse", "vswr=S high", "vswr=S low"
    int driven_port;   // 1 or 2
    double load_ohms;  // the load on the other port (0 short, Inf open)
    bool solved;
    std::vector<double> power_w;    // each part of the circuit, in the order of c.parts
    std::vector<double> voltage_v;  // across each part
    std::vector<double> current_a;  // through each part
    double total_w;                 // dissipated in the pad
    double load_w;                  // delivered into the load
    double entering_w;              // entering the driven port
};

struct part_stress {
    int worst_case;  // index into cases of the greatest power
    double worst_power_w;
    double voltage_at_worst_v, current_at_worst_a;
    int worst_voltage_case, worst_current_case;
    double worst_voltage_v, worst_current_a;
    double min_rating_w;       // worst_power_w / derate
    double standard_rating_w;  // the least listed rating at least min_rating_w; Inf if none
    double voltage_rating_v;   // the worst RMS voltage; no peak factor is added
    // With limits: the peak voltage (crest * worst RMS voltage), the package that carries the part
    // (the one asked for, or the least of the table within both limits; -1 when none is), its
    // power rating derated by the ambient and its peak limit, whether the part is within each,
    // and the limit that decides: "power" or "voltage".
    double peak_v = 0;
    int package = -1;  // into fault_options::packages
    double package_w = 0, package_peak_v = 0;
    bool within_power = false, within_voltage = false;
    std::string decides;
};

struct fault_analysis {
    std::string error;              // why there is no analysis; empty when there is one
    double emf_v = 0;               // of the source at port 1
    double available_w = 0;         // E^2 / (4 Z1), also what the reversed source makes available
    std::vector<fault_case> cases;  // matched first, then the faults asked for in the order above
    std::vector<part_stress> parts;
    int worst_total_case = 0;  // index of the greatest total dissipation
    double power_factor = 1;   // the share of every power rating left at the ambient
};

// For a power, derating, VSWR or rating list that is not valid, or a matched case that cannot be
// solved, `error` says why and the rest is left empty.
fault_analysis analyse_faults(const circuit& c, double z1, double z2, const fault_options& opt);

// The package of a part whose min_rating_w and peak_v are set, and the limit that decides: the
// one asked for, or the least of the table within both limits; `factor` derates every power
// rating by the ambient.
void choose_package(part_stress& ps, const fault_options& opt, double factor);

// The limits a part is held to with the package limits, after choose_package: its power rating
// at the ambient (a stock's own rating, else its own package's, else that of the package
// chosen) and its peak limit (its own package's, else the one chosen). `stock_w` is the stock
// item's own rating (0: none) and `own` its package in the table (null: none); `none` when
// neither its own package nor one of the table carries it.
struct part_limit {
    double rated_w = 0, limit_v = 0;
    bool none = false;
    bool within_power(const part_stress& ps) const { return !none && ps.min_rating_w <= rated_w; }
    bool within_voltage(const part_stress& ps) const { return !none && ps.peak_v <= limit_v; }
};
part_limit limit_of_part(const part_stress& ps, double stock_w, const package_rating* own,
                         double factor);
