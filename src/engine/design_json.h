// The design report as one JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/pad_report.h"

nlohmann::ordered_json design_json(const design_request& req, const std::vector<pad_report>& pads,
                                   double min_loss, const std::vector<pad_sweep>& sweeps);
