/*
 * Tests the helpers that turn a run's message boxes and rows into readable text. WarningsShown
 * names each warning box by kind, and StopReason gives the first line of the box that ended the
 * run. FormatTable pads columns by display width, and FormatPeriod prints two yyyymmdd integers as
 * dates.
 */
#include "launch/report_table.h"

#include <gtest/gtest.h>

namespace launch {
namespace {

// The journal's texts are UTF-8; narrow literals of this build are CP932.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(WarningsShown, NamesNotesAndEachUnclassifiedAccount) {
  std::vector<MessageBox> boxes = {
      {U8(u8"決算書"), U8(u8"以下の注記は連動に対応していません。\nこれらの注記は..."),
       "exclamation"},
      {U8(u8"決算書"),
       U8(u8"以下の科目は、正しい分類に出力することができません。\r\n科目性格を見直す必要があります"
          u8"。"
          u8"\r\n\r\n科目コード\t： 1520\r\n正式名称\t： 建設仮勘定\r\n"),
       "exclamation"},
      {U8(u8"決算書"), U8(u8"決算書情報の出力が終了しました。\n\nアプリケーションを終了します。"),
       "information"},
  };
  EXPECT_EQ(WarningsShown(boxes),
            (std::vector<std::string>{"unsupported notes", "unclassified account 1520"}));
  // The information box also ends the application but is not a stop reason; only the exclamation
  // box added next is.
  EXPECT_EQ(StopReason(boxes), "");
  boxes.push_back({U8(u8"決算書"),
                   U8(u8"XMLファイルの出力に失敗しました。\n\nアプリケーションを終了します。"),
                   "exclamation"});
  EXPECT_EQ(StopReason(boxes), U8(u8"XMLファイルの出力に失敗しました。"));
}

TEST(FormatTable, AlignsWideCharactersByTheirColumns) {
  // Each ASCII letter and each half-width katakana counts one column and each kanji two, so a, b
  // give 2, 株式 gives 4 and ｶﾀ gives 2.
  EXPECT_EQ(DisplayWidth(U8(u8"ab株式ｶﾀ")), 2u + 4u + 2u);
  // The dash row matches each column's widest cell, so company gets eight dashes for the width-8
  // 株式会社. Cells are joined by two blanks, and short cells are padded by display width rather than
  // by bytes.
  EXPECT_EQ(FormatTable({{"#", "company", "x"}, {"1", U8(u8"株式会社"), "y"}}),
            U8(u8"#  company   x\n"
               u8"-  --------  -\n"
               u8"1  株式会社  y\n"));
  EXPECT_EQ(FormatPeriod(20240401, 20250331), "2024/04/01-2025/03/31");
}

}  // namespace
}  // namespace launch
