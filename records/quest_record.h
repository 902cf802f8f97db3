// The quest record, in the 0.17 layout (300 bytes) and the 0.18 layout (302 bytes).
//
// 0.18 turns the 7 old bytes at offset 52 into a date text of 9 bytes, so every field behind it moves
// 2 bytes further on, and gives five signed bytes a range. Members bear their 0.18 names in both
// layouts.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

struct QuestRecordV17 {
  CountedString<20> text20_0000;
  CountedString<30> text30_0021;
  std::array<Byte, 7> date_0052;  // never read: the conversion writes the run's date instead
  Byte byte_0061{};                 // signed; 0..1 in 0.18
  Byte byte_0062{};                 // signed; 0..4 in 0.18
  Byte byte_0063{};
  Byte byte_0064{};
  CountedString<90> text90_0065;
  CountedString<30> text30_0156;
  Byte byte_0187{};  // signed; 0..9 in 0.18
  Byte byte_0188{};
  Int16 int16_0189;
  Int16 int16_0191;
  CountedString<30> text30_0193;
  Byte byte_0224{};
  Byte byte_0225{};
  Int16 int16_0226;
  Int16 int16_0228;
  Byte byte_0230{};
  Byte byte_0231{};  // signed; 0..5 in 0.18
  Byte byte_0232{};
  Byte byte_0233{};  // signed; 0..5 in 0.18
  std::array<Int16Pair, 17> int16pairs_0234;
};

static_assert(sizeof(QuestRecordV17) == 300);
static_assert(alignof(QuestRecordV17) == 1);
static_assert(offsetof(QuestRecordV17, text20_0000) == 0);
static_assert(offsetof(QuestRecordV17, text30_0021) == 21);
static_assert(offsetof(QuestRecordV17, date_0052) == 52);
static_assert(offsetof(QuestRecordV17, byte_0061) == 59);
static_assert(offsetof(QuestRecordV17, byte_0062) == 60);
static_assert(offsetof(QuestRecordV17, byte_0063) == 61);
static_assert(offsetof(QuestRecordV17, byte_0064) == 62);
static_assert(offsetof(QuestRecordV17, text90_0065) == 63);
static_assert(offsetof(QuestRecordV17, text30_0156) == 154);
static_assert(offsetof(QuestRecordV17, byte_0187) == 185);
static_assert(offsetof(QuestRecordV17, byte_0188) == 186);
static_assert(offsetof(QuestRecordV17, int16_0189) == 187);
static_assert(offsetof(QuestRecordV17, int16_0191) == 189);
static_assert(offsetof(QuestRecordV17, text30_0193) == 191);
static_assert(offsetof(QuestRecordV17, byte_0224) == 222);
static_assert(offsetof(QuestRecordV17, byte_0225) == 223);
static_assert(offsetof(QuestRecordV17, int16_0226) == 224);
static_assert(offsetof(QuestRecordV17, int16_0228) == 226);
static_assert(offsetof(QuestRecordV17, byte_0230) == 228);
static_assert(offsetof(QuestRecordV17, byte_0231) == 229);
static_assert(offsetof(QuestRecordV17, byte_0232) == 230);
static_assert(offsetof(QuestRecordV17, byte_0233) == 231);
static_assert(offsetof(QuestRecordV17, int16pairs_0234) == 232);

struct QuestRecordV18 {
  CountedString<20> text20_0000;
  CountedString<30> text30_0021;
  CountedString<8> date_0052;
  Byte byte_0061{};  // 0..1
  Byte byte_0062{};  // 0..4
  Byte byte_0063{};
  Byte byte_0064{};
  CountedString<90> text90_0065;
  CountedString<30> text30_0156;
  Byte byte_0187{};  // 0..9
  Byte byte_0188{};
  Int16 int16_0189;
  Int16 int16_0191;
  CountedString<30> text30_0193;
  Byte byte_0224{};
  Byte byte_0225{};
  Int16 int16_0226;
  Int16 int16_0228;
  Byte byte_0230{};
  Byte byte_0231{};  // 0..5
  Byte byte_0232{};
  Byte byte_0233{};  // 0..5
  std::array<Int16Pair, 17> int16pairs_0234;
};

static_assert(sizeof(QuestRecordV18) == 302);
static_assert(alignof(QuestRecordV18) == 1);
static_assert(offsetof(QuestRecordV18, text20_0000) == 0);
static_assert(offsetof(QuestRecordV18, text30_0021) == 21);
static_assert(offsetof(QuestRecordV18, date_0052) == 52);
static_assert(offsetof(QuestRecordV18, byte_0061) == 61);
static_assert(offsetof(QuestRecordV18, byte_0062) == 62);
static_assert(offsetof(QuestRecordV18, byte_0063) == 63);
static_assert(offsetof(QuestRecordV18, byte_0064) == 64);
static_assert(offsetof(QuestRecordV18, text90_0065) == 65);
static_assert(offsetof(QuestRecordV18, text30_0156) == 156);
static_assert(offsetof(QuestRecordV18, byte_0187) == 187);
static_assert(offsetof(QuestRecordV18, byte_0188) == 188);
static_assert(offsetof(QuestRecordV18, int16_0189) == 189);
static_assert(offsetof(QuestRecordV18, int16_0191) == 191);
static_assert(offsetof(QuestRecordV18, text30_0193) == 193);
static_assert(offsetof(QuestRecordV18, byte_0224) == 224);
static_assert(offsetof(QuestRecordV18, byte_0225) == 225);
static_assert(offsetof(QuestRecordV18, int16_0226) == 226);
static_assert(offsetof(QuestRecordV18, int16_0228) == 228);
static_assert(offsetof(QuestRecordV18, byte_0230) == 230);
static_assert(offsetof(QuestRecordV18, byte_0231) == 231);
static_assert(offsetof(QuestRecordV18, byte_0232) == 232);
static_assert(offsetof(QuestRecordV18, byte_0233) == 233);
static_assert(offsetof(QuestRecordV18, int16pairs_0234) == 234);

// The declared ranges of the 0.18 layout. The 0.17 layout held these fields as signed 8-bit
// numbers, and ByteRange reads them so.
inline constexpr ByteRange kQuestByte0061Range{0, 1};
inline constexpr ByteRange kQuestByte0062Range{0, 4};
inline constexpr ByteRange kQuestByte0187Range{0, 9};
inline constexpr ByteRange kQuestByte0231Range{0, 5};
inline constexpr ByteRange kQuestByte0233Range{0, 5};

// The first ranged field of a 0.17 record, in layout order, whose value lies outside its 0.18 range.
std::optional<RangeViolation> findRangeViolation(const QuestRecordV17& record);

// The marks of a quest record of either layout, whoever wrote it: its texts (the date of 0.18 among
// them) within their capacities and its ranged fields within their ranges.
bool marksHold(const QuestRecordV17& record);
bool marksHold(const QuestRecordV18& record);

}  // namespace quorvex
