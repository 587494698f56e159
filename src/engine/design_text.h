// The design report as readable text.
#pragma once

#include <string>
#include <vector>

#include "engine/pad_report.h"

std::string design_text(const design_request& req, const std::vector<pad_report>& pads,
                        double min_loss, const std::vector<pad_sweep>& sweeps);
