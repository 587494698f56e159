// The commands of the command loop. Each reads the rest of its line with the tokenizer, checks
// it, and acts.
#pragma once

#include <cstdint>

#include "common/types.h"

// State of the loop that the commands share.
struct loop_state {
    std::uint8_t t_flag, p_flag, f_flag;
    std::uint8_t quit_code;
    design_params params;
    r_triple t_values, pi_values;
};

constexpr std::uint8_t QUIT_CODE = 27;

void cmd_design(loop_state& st);
// history, !! and !n (kind T_HISTORY, T_LAST or T_NTH with its n).
void cmd_recall(loop_state& st, std::uint8_t kind, std::int32_t n);
void cmd_fig(loop_state& st);
void cmd_help(loop_state& st);
void cmd_reset(loop_state& st);
void cmd_bye(loop_state& st);
void cmd_dos(loop_state& st);
