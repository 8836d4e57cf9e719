/*
 * Checks two file-name helpers. SafeFileStem turns an identifier into a stem by replacing rejected
 * characters and name shapes. DistinctFileName numbers a stem -2, -3 and so on while the shared
 * taken set already holds a name that differs only in case.
 */
#include "launch/file_names.h"

#include <gtest/gtest.h>

namespace launch {
namespace {

TEST(SafeFileStem, KeepsWhatBothSystemsAcceptAndReplacesTheRest) {
  // Each pair is input, then expected stem. A trailing dot or blank becomes an underscore, an
  // empty id becomes a lone underscore, and device names such as CON, nul or com7.txt gain a
  // leading underscore, while COM0 and CONSOLE pass unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"D0001", "D0001"},
      {"株式会社01", "株式会社01"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there", "tab_here"},
      {"end.", "end_"},
      {"end ", "end_"},
      {"..", "._"},
      {"", "_"},
      {"\xEF\xBF\xBD"
       "X",
       "_X"},
      {"CON", "_CON"},
      {"nul", "_nul"},
      {"com7.txt", "_com7.txt"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
  };
  for (const auto& [id, stem] : cases) EXPECT_EQ(SafeFileStem(id), stem) << id;
}

TEST(DistinctFileName, NumbersNamesWindowsWouldTakeForTheSame) {
  std::set<std::string> taken;
  EXPECT_EQ(DistinctFileName("a_b", ".xml", taken), "a_b.xml");
  EXPECT_EQ(DistinctFileName("A_B", ".xml", taken), "A_B-2.xml");
  // This call gets -3 because a_b.xml and A_B-2.xml are both taken already. A stem that already
  // ends in -2 is numbered afresh to -2-2 rather than being bumped.
  EXPECT_EQ(DistinctFileName("a_b", ".xml", taken), "a_b-3.xml");
  EXPECT_EQ(DistinctFileName("a_b-2", ".xml", taken), "a_b-2-2.xml");
}

}  // namespace
}  // namespace launch
