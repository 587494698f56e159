// The steps of the commands, one per command. Each is called with the command's first token,
// reads the rest of its line through the grammar (main/grammar.h), checks it, and acts.
#pragma once

#include "main/grammar.h"

void cmd_design(command_line& line, const cmd_token& first);
// history, !! and !n.
void cmd_recall(command_line& line, const cmd_token& first);
void cmd_fig(command_line& line, const cmd_token& first);
void cmd_help(command_line& line, const cmd_token& first);
void cmd_reset(command_line& line, const cmd_token& first);
void cmd_bye(command_line& line, const cmd_token& first);
void cmd_dos(command_line& line, const cmd_token& first);
