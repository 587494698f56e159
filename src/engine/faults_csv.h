// The fault analysis as CSV tables, in the style of the other tables of --format csv: every line
// begins with its table's name ("table" in the header line), then the pad type and the column the
// analysis is of, so that the analyses of several columns share each table.
//   fault_cases   table,type,column,case,driven_port,load_ohm,solved,total_w,load_w,entering_w
//   fault_parts   table,type,column,case,part,power_w,voltage_v,current_a
//   part_ratings  table,type,column,part,worst_case,worst_power_w,voltage_at_worst_v,
//                 current_at_worst_a,worst_voltage_case,worst_voltage_v,worst_current_case,
//                 worst_current_a,min_rating_w,standard_rating_w,voltage_rating_v
//                 and with the limits of packages: ambient_c,power_factor,crest,peak_v,package,
//                 package_power_w,package_peak_v,within_power,within_voltage,decides
// A rating above the list and a part no package carries leave their cells empty; numbers are
// the shortest digits that read back the same double ("inf" for an open load).
#pragma once

#include <string>
#include <vector>

#include "engine/faults.h"
#include "engine/pad_report.h"
#include "engine/request.h"

// One analysis of the tables: the cells "type,column" it is of, and its parts' names.
struct fault_csv_entry {
    std::string lead;
    const fault_analysis* analysis;
    const std::vector<std::string>* names;
};

// The three tables, each after `between` (an empty line, or nothing where the tables of a report
// follow each other directly); empty when there is no entry.
std::string faults_csv(const std::vector<fault_csv_entry>& entries, const fault_options& opt,
                       const std::string& between = "\n");

// The fault tables of every analysed column of the pads of a design (or analyse) report.
std::string design_faults_csv(const design_request& req, const std::vector<pad_report>& pads);
