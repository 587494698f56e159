// The command table against the help screen: every command the help screen names is in the table
// and the other way round, and every word of the table is read as its command.
#include "main/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "common/texts.h"

namespace {

// The commands a help line names: the words after the "->" in column 28, without the "or"
// between alternatives and the bracketed parts.
std::set<std::string> help_screen_commands() {
    std::set<std::string> names;
    for (std::size_t i = 0; i < HELP_LINE_COUNT; ++i) {
        std::string line = HELP_LINES[i];
        if (line.compare(27, 2, "->") != 0) continue;  // the title, the option line, the rule
        std::istringstream words(line.substr(29));
        for (std::string w; words >> w;) {
            if (w != "or" && w[0] != '<' && w[0] != '[') names.insert(w);
        }
    }
    return names;
}

TEST(CommandTable, HelpScreenAndTableNameTheSameCommands) {
    std::set<std::string> table;
    for (std::size_t i = 0; i < command_count; ++i)
        table.insert(command_table[i].name);
    EXPECT_EQ(table.size(), command_count);  // no row twice
    std::set<std::string> help = help_screen_commands();
    EXPECT_EQ(help.size(), 11u);
    EXPECT_EQ(help, table);
}

// Each word of the table, in any letter case, is read as the row's command, each sign gives the
// same kind as its row, and a row that stands last takes nothing after it.
TEST(CommandTable, EveryRowIsReadAsItsCommand) {
    for (std::size_t i = 0; i < command_count; ++i) {
        const command_row& row = command_table[i];
        SCOPED_TRACE(row.name);
        std::string line = row.name;
        if (line == "!n") line = "!7";
        for (char& c : line) {
            if (row.is_word && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        line_scan scan = {line.c_str()};
        cmd_token tok = read_token(scan);
        EXPECT_EQ(tok.kind, row.kind);
        // With more on the line, a command that stands last is a fault; any other is still read.
        std::string more = line + " x";
        line_scan more_scan = {more.c_str()};
        EXPECT_EQ(read_token(more_scan).kind, row.stands_last ? token_kind::error : row.kind);
        EXPECT_EQ(find_command_kind(row.kind)->step, row.step);
        if (row.is_word) {
            EXPECT_EQ(find_command_word(row.name), &row);
        }
    }
}

}  // namespace
