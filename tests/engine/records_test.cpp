// The engine's records as the program reads them: every field at its offset,
// little-endian, and every other byte zero.
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "engine_test_util.h"

namespace enginetest {
namespace {

// Put copies the listed bytes in order from off onward, advancing off for each one. std::array's
// operator[] does not check bounds, so callers keep off plus the list length within N.
template <std::size_t N>
void Put(std::array<unsigned char, N>& rec, std::size_t off, std::initializer_list<int> bytes) {
  for (int b : bytes) rec[off++] = static_cast<unsigned char>(b);
}

// ExpectBytes compares the first N bytes of got with want and stops at the first mismatch, naming
// its index. ASSERT_EQ returns only from this helper, so the calling test goes on after a
// mismatch.
template <std::size_t N>
void ExpectBytes(const unsigned char* got, const std::array<unsigned char, N>& want) {
  for (std::size_t i = 0; i < N; ++i) {
    ASSERT_EQ(got[i], want[i]) << "byte " << i;
  }
}

class RecordsTest : public EngineTest {};

TEST_F(RecordsTest, DataInfoFieldsAtTheirOffsets) {
  ASSERT_EQ(0, Connect(U8(u8R"(
    INSERT INTO data_sets VALUES (1, 'ABCDEFGHIJKLMNO', NULL, 0x01020304, '株式', 20240401,
                                  20250331, -2, 0x0A0B0C0D, -3, 0xFE, 1, 0);
  )")));
  // want starts all zero, so every byte not set by Put must come back zero. The 0x55 fill of the
  // record below makes an untouched byte fail instead of passing by chance.
  std::array<unsigned char, StDATAINFO::kSize> want{};
  // Fifteen characters fill offsets 0 to 14, and byte 15 stays zero as the text's terminator.
  Put(want, 0, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'});
  // Little-endian order puts the lowest byte first: 0x01020304 is stored as 04 03 02 01.
  Put(want, 16, {0x04, 0x03, 0x02, 0x01});
  Put(want, 24, {0x8A, 0x94, 0x8E, 0xAE});   // 株式 in CP932
  Put(want, 284, {0x11, 0xD8, 0x34, 0x01});  // 20240401 = 0x0134D811
  Put(want, 288, {0xDB, 0xFE, 0x34, 0x01});  // 20250331 = 0x0134FEDB
  // -2 as a 32-bit two's complement value is 0xFFFFFFFE, which is stored as FE FF FF FF.
  Put(want, 300, {0xFE, 0xFF, 0xFF, 0xFF});
  Put(want, 304, {0x0D, 0x0C, 0x0B, 0x0A});
  // -3 occupies only two bytes here: 0xFFFD, stored as FD FF.
  Put(want, 326, {0xFD, 0xFF});
  Put(want, 876, {0xFE});

  auto* set = static_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1));
  long cursor = 0;
  // The cursor is used in a fixed order: get it, ready it, walk it, then release it.
  ASSERT_EQ(0, set->GetDatCursor(&cursor));
  ASSERT_EQ(0, set->ReadyDat(cursor, 0));
  StDATAINFO rec;
  std::memset(rec.raw, 0x55, sizeof rec.raw);
  ASSERT_EQ(0, set->WalkDat(&rec, cursor));
  ExpectBytes(rec.raw, want);
  // Only one data_sets row was inserted, so the second walk must report the end with a nonzero
  // result.
  EXPECT_NE(0, set->WalkDat(&rec, cursor));
  EXPECT_EQ(0, set->ReleaseDatCursor(cursor));
}

// The amount set a run reads follows the data set's consumption-tax flag; the
// other set's slots stay zero.
TEST_F(RecordsTest, AccountSumInfoFieldsAndTheAmountSetOfTheTaxFlag) {
  // Each case appends this account SQL after its own data_sets row. Each account_amounts row gives
  // a set, a slot, a debit and a credit.
  const std::string accounts =
      U8(u8R"(
    INSERT INTO accounts VALUES ('D1', 1, 0x01020304, '現金', 'ab', 3, 2, 0x80880010);
    INSERT INTO account_amounts VALUES
      ('D1', 1, 1, 0, 1, 0x0102030405060708),
      ('D1', 1, 1, 14, -1, 2),
      ('D1', 1, 2, 7, 0x11, 0x22),
      ('D1', 1, 2, 14, 0x33, -0x44);
  )");
  // These bytes are common to both expected layouts; only the amount slots differ between them.
  std::array<unsigned char, StKAMOKUSUMINFO::kSize> fields{};
  Put(fields, 32, {0x04, 0x03, 0x02, 0x01});
  Put(fields, 38, {0x8C, 0xBB, 0x8B, 0xE0});  // 現金
  Put(fields, 95, {'a', 'b'});
  Put(fields, 128, {3});
  Put(fields, 130, {2});
  Put(fields, 136, {0x10, 0x00, 0x88, 0x80});
  // Set 1: debit slots from 152, credit slots from 392.
  auto set1 = fields;
  // Each slot is 8 bytes, and 15 slots make a group. Debit set 1 spans 152 to 271, debit set 2
  // spans 272 to 391, credit set 1 starts at 392 and credit set 2 at 512. Slot 14 of debit set 1
  // is at 152 + 112 = 264.
  Put(set1, 152 + 0 * 8, {1, 0, 0, 0, 0, 0, 0, 0});
  Put(set1, 392 + 0 * 8, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
  // A debit of -1 is stored as all eight bytes 0xFF.
  Put(set1, 152 + 14 * 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Put(set1, 392 + 14 * 8, {2, 0, 0, 0, 0, 0, 0, 0});
  // Set 2: debit slots from 272, credit slots from 512.
  auto set2 = fields;
  Put(set2, 272 + 7 * 8, {0x11, 0, 0, 0, 0, 0, 0, 0});
  Put(set2, 512 + 7 * 8, {0x22, 0, 0, 0, 0, 0, 0, 0});
  Put(set2, 272 + 14 * 8, {0x33, 0, 0, 0, 0, 0, 0, 0});
  // -0x44 is 0xFFFFFFFFFFFFFFBC, so its low byte BC comes first.
  Put(set2, 512 + 14 * 8, {0xBC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

  const struct {
    const char* taxColumns;  // tax_flag, tax_result
    const std::array<unsigned char, StKAMOKUSUMINFO::kSize>* want;
  } cases[] = {{"0, 0", &set1}, {"1, 0", &set2}, {"2, 0", &set2}, {"1, 3", &set1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taxColumns);
    // The engine is reset before each Connect, so every case starts without the previous case's
    // data set.
    engine::Reset();
    ASSERT_EQ(0, Connect(std::string("INSERT INTO data_sets (cursor_order, data_id, data_no, "
                                     "period_start, period_end, tax_flag, tax_result) VALUES "
                                     "(1, 'D1', 1, 20240101, 20241231, ") +
                         c.taxColumns + ");" + accounts));
    ClRuleKamoku rule;
    rule.SetCurDataID("D1");
    StFINDINFO window{};
    ASSERT_EQ(0, rule.MoveReady(1, 0, 0, &window, nullptr, 0));
    StKAMOKUSUMINFO rec;
    std::memset(rec.raw, 0x55, sizeof rec.raw);
    ASSERT_EQ(0, rule.MoveNext(&rec));
    ExpectBytes(rec.raw, *c.want);
    // After the only account, MoveNext returns 5000 rather than 0.
    EXPECT_EQ(5000, rule.MoveNext(&rec));
  }
}

// The data ID may be stored as UTF-8 text, as CP932 bytes or as a number; the
// rows of every form are one data set's, in seq order.
TEST_F(RecordsTest, DataIdInEveryStoredForm) {
  // The accounts rows give data_id as an integer, as text and as a blob. The expected keys below
  // require all three forms to belong to the same data set.
  ASSERT_EQ(0, Connect(U8(u8R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
      VALUES (1, '2024', 1, 20240101, 20241231), (2, '決算', 2, 20240101, 20241231);
    INSERT INTO accounts (data_id, seq, account_key) VALUES
      (2024, 3, 3), ('2024', 1, 1), (X'32303234', 2, 2),
      ('決算', 1, 10), (X'8C888E5A', 2, 20);
    INSERT INTO account_amounts VALUES (X'32303234', 3, 1, 0, 7, 0), ('2024', 1, 1, 0, 5, 0),
      (X'8C888E5A', 1, 1, 0, 9, 0);
  )")));
  const struct {
    const char* id;
    std::vector<std::pair<int, std::int64_t>> keyAndDebit;
  } cases[] = {{"2024", {{1, 5}, {2, 0}, {3, 7}}}, {"決算", {{10, 9}, {20, 0}}}};
  for (const auto& c : cases) {
    ClRuleKamoku rule;
    rule.SetCurDataID(c.id);
    unsigned long count = 0;
    ASSERT_EQ(0, rule.GetSumCount(&count));
    // GetSumCount must match the number of rows that MoveNext delivers.
    EXPECT_EQ(c.keyAndDebit.size(), count);
    rule.MoveReady(1, 0, 0, nullptr, nullptr, 0);
    std::vector<std::pair<int, std::int64_t>> got;
    StKAMOKUSUMINFO rec{};
    // MoveNext returns 0 for each account it delivers and nonzero at the end, which ends the loop.
    while (rule.MoveNext(&rec) == 0)
      got.emplace_back(rec::I32(rec.raw, StKAMOKUSUMINFO::kKey),
                       rec::I64(rec.raw, StKAMOKUSUMINFO::kDebit1));
    EXPECT_EQ(c.keyAndDebit, got);
  }
}

TEST_F(RecordsTest, ShohizeiInfoFlagAtOffsetFive) {
  ASSERT_EQ(0, Connect(R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end, tax_flag)
      VALUES (1, 'D1', 1, 20240101, 20241231, 1);
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end, tax_flag,
                           tax_result)
      VALUES (2, 'D2', 2, 20240101, 20241231, 1, 3);
  )"));
  auto* tax = static_cast<ClSetShohizei*>(ClDataMgr::Inst()->GetSetObject(4, 1));
  StSHOHIZEIINFO info;
  std::memset(info.raw, 0xAA, sizeof info.raw);
  tax->SetCurDataID("D1");
  // The flag 1 of D1 lands at byte 5, and Get overwrites every other byte of the 0xAA fill with
  // zero.
  ASSERT_EQ(0, tax->Get(&info));
  std::array<unsigned char, StSHOHIZEIINFO::kSize> want{};
  want[5] = 1;
  ExpectBytes(info.raw, want);

  // A failing Get leaves the caller's record untouched.
  std::memset(info.raw, 0xAA, sizeof info.raw);
  tax->SetCurDataID("D2");
  // Get returns 3 for D2 (whose tax_result is 3) and 1 for an unknown ID. The loop below checks
  // that neither call wrote to info.
  EXPECT_EQ(3, tax->Get(&info));
  tax->SetCurDataID("none");
  EXPECT_EQ(1, tax->Get(&info));
  for (unsigned char b : info.raw) ASSERT_EQ(0xAA, b);
}

TEST_F(RecordsTest, BlobTextsPassThroughUnchanged) {
  // Raw CP932 bytes, including a pair that is not a CP932 character.
  ASSERT_EQ(0, Connect(R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, company_name, period_start, period_end)
      VALUES (1, X'8A94FF41', 1, X'8A948EAE5C', 20240101, 20241231);
    INSERT INTO accounts (data_id, seq, account_key, name, name2)
      VALUES (X'8A94FF41', 1, 1, X'835C', X'8140');
    INSERT INTO saved_statements (data_id, kind, content) VALUES (X'8A94FF41', 0, X'8E9197BF0D0A');
    INSERT INTO engine_settings VALUES ('output_folder', X'433A5C955C5C');
  )"));
  StDATAINFO rec{};
  auto* set = static_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1));
  long cursor = 0;
  set->GetDatCursor(&cursor);
  set->ReadyDat(cursor, 0);
  // The walk's result is asserted, but the cursor calls around it are not checked in this test.
  ASSERT_EQ(0, set->WalkDat(&rec, cursor));
  set->ReleaseDatCursor(cursor);
  // The bytes 0xFF 0x41 form no CP932 character, yet they come back exactly as stored.
  EXPECT_STREQ("\x8A\x94\xFF\x41", rec::Text(rec.raw, StDATAINFO::kDataId));
  EXPECT_STREQ("\x8A\x94\x8E\xAE\x5C", rec::Text(rec.raw, StDATAINFO::kCompanyName));

  ClRuleKamoku rule;
  rule.SetCurDataID("\x8A\x94\xFF\x41");
  rule.MoveReady(1, 0, 0, nullptr, nullptr, 0);
  StKAMOKUSUMINFO acc{};
  ASSERT_EQ(0, rule.MoveNext(&acc));
  EXPECT_STREQ("\x83\x5C", rec::Text(acc.raw, StKAMOKUSUMINFO::kName));
  EXPECT_STREQ("\x81\x40", rec::Text(acc.raw, StKAMOKUSUMINFO::kName2));

  ClSaveKessansho save;
  save.SetCurDataID("\x8A\x94\xFF\x41");
  char* text = nullptr;
  long length = 0;
  // GetDataType02 allocates the text. The caller frees it with CoTaskMemFree, and length counts
  // its six bytes, CR LF included, without the terminator.
  ASSERT_EQ(0, save.GetDataType02(0, &text, &length));
  EXPECT_STREQ("\x8E\x91\x97\xBF\r\n", text);
  EXPECT_EQ(6, length);
  CoTaskMemFree(text);

  // The output_folder blob is returned byte for byte, backslashes included.
  EXPECT_EQ("C:\\\x95\x5C\\", ClFileMgr::Inst()->GetAppFolderPath(0));
}

TEST_F(RecordsTest, TextColumnsAreConvertedToCp932) {
  // 16 kanji: 48 bytes of UTF-8 but 32 of CP932, so the second name fits.
  ASSERT_EQ(0, Connect(U8(u8R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
      VALUES (1, 'D1', 1, 20240101, 20241231);
    INSERT INTO accounts (data_id, seq, account_key, name, name2)
      VALUES ('D1', 1, 1, '繰越利益剰余金', '一二三四五六七八九十一二三四五六');
  )")));
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  StKAMOKUSUMINFO acc{};
  // MoveNext is called here without a MoveReady first.
  ASSERT_EQ(0, rule.MoveNext(&acc));
  EXPECT_STREQ("繰越利益剰余金", rec::Text(acc.raw, StKAMOKUSUMINFO::kName));
  EXPECT_STREQ("一二三四五六七八九十一二三四五六", rec::Text(acc.raw, StKAMOKUSUMINFO::kName2));
  // Sixteen kanji fill 32 CP932 bytes of name2, and the next byte must be the zero terminator.
  EXPECT_EQ(0, acc.raw[StKAMOKUSUMINFO::kName2 + 32]);
}

}  // namespace
}  // namespace enginetest
