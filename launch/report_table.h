// The year-end summary: what each run showed, and the table that ends --each.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "launch/launcher.h"

namespace launch {

// The warnings a run showed that a person must act on: "unsupported notes"
// for the notes the link cannot carry, "unclassified account CODE" for each
// account written outside its proper classification.
std::vector<std::string> WarningsShown(const std::vector<MessageBox>& boxes);

// The first line of the last exclamation box that is not one of the warnings
// above: what stopped a run. Empty when there is none.
std::string StopReason(const std::vector<MessageBox>& boxes);

// Columns on a terminal: East Asian wide characters take two.
std::size_t DisplayWidth(std::string_view utf8);

// Rows of cells laid out in columns two blanks apart; the first row is the
// heading, underlined.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows);

// "yyyy/mm/dd-yyyy/mm/dd".
std::string FormatPeriod(long long start, long long end);

}  // namespace launch
