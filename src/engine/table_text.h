// The text of the small CSV tables the command line reads (a stock, a table of packages): lines
// apart by newlines, empty lines and lines from '#' skipped, fields apart by commas and trimmed
// of blanks. Letters compare in either case, ASCII only, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// s without the blanks (space, tab, carriage return) at either end.
std::string trimmed(const std::string& s);
// The fields of one line, each trimmed; one empty field for an empty line.
std::vector<std::string> fields_of(const std::string& line);
// s with the ASCII capitals made small.
std::string lower(std::string s);

// The next line of text from `from` that is neither empty nor a comment, trimmed, in line;
// line_no counts every line passed, so that it is the number of the line given. False at the end
// of the text.
bool next_table_line(const std::string& text, std::size_t& from, int& line_no, std::string& line);

// A power rating cell: above 0, finite, as 1/4, 250mW, 0.25W or 0.25 (not in dBm); false with
// the reason in why otherwise.
bool read_power_rating(const std::string& text, double& w, std::string& why);
