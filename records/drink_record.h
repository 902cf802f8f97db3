// The drinks record, in the 0.17 layout (212 bytes) and the 0.18 layout (223 bytes).
//
// 0.18 turns the 7 old bytes at offset 62 into a date text of 9 bytes (the fields behind move 2 bytes
// on), inserts a second date text behind byte_0177 (the fields behind that move 11 bytes on) and gives
// byte_0177 the range 0..9. Members bear their 0.18 names in both layouts.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

struct DrinkRecordV17 {
  CountedString<30> text30_0000;
  CountedString<30> text30_0031;
  std::array<Byte, 7> date_0062;  // never read: the conversion writes the run's date instead
  CountedString<70> text70_0071;
  Int32 int32_0142;
  CountedString<30> text30_0146;
  Byte byte_0177{};  // signed; 0..9 in 0.18
  Byte byte_0187{};
  Byte byte_0188{};
  std::array<Int16, 17> int16s_0189;
};

static_assert(sizeof(DrinkRecordV17) == 212);
static_assert(alignof(DrinkRecordV17) == 1);
static_assert(offsetof(DrinkRecordV17, text30_0000) == 0);
static_assert(offsetof(DrinkRecordV17, text30_0031) == 31);
static_assert(offsetof(DrinkRecordV17, date_0062) == 62);
static_assert(offsetof(DrinkRecordV17, text70_0071) == 69);
static_assert(offsetof(DrinkRecordV17, int32_0142) == 140);
static_assert(offsetof(DrinkRecordV17, text30_0146) == 144);
static_assert(offsetof(DrinkRecordV17, byte_0177) == 175);
static_assert(offsetof(DrinkRecordV17, byte_0187) == 176);
static_assert(offsetof(DrinkRecordV17, byte_0188) == 177);
static_assert(offsetof(DrinkRecordV17, int16s_0189) == 178);

struct DrinkRecordV18 {
  CountedString<30> text30_0000;
  CountedString<30> text30_0031;
  CountedString<8> date_0062;
  CountedString<70> text70_0071;
  Int32 int32_0142;
  CountedString<30> text30_0146;
  Byte byte_0177{};  // 0..9
  CountedString<8> date_0178;
  Byte byte_0187{};
  Byte byte_0188{};
  std::array<Int16, 17> int16s_0189;
};

static_assert(sizeof(DrinkRecordV18) == 223);
static_assert(alignof(DrinkRecordV18) == 1);
static_assert(offsetof(DrinkRecordV18, text30_0000) == 0);
static_assert(offsetof(DrinkRecordV18, text30_0031) == 31);
static_assert(offsetof(DrinkRecordV18, date_0062) == 62);
static_assert(offsetof(DrinkRecordV18, text70_0071) == 71);
static_assert(offsetof(DrinkRecordV18, int32_0142) == 142);
static_assert(offsetof(DrinkRecordV18, text30_0146) == 146);
static_assert(offsetof(DrinkRecordV18, byte_0177) == 177);
static_assert(offsetof(DrinkRecordV18, date_0178) == 178);
static_assert(offsetof(DrinkRecordV18, byte_0187) == 187);
static_assert(offsetof(DrinkRecordV18, byte_0188) == 188);
static_assert(offsetof(DrinkRecordV18, int16s_0189) == 189);

// The declared ranges of the 0.18 layout. The 0.17 layout held these fields as signed 8-bit
// numbers, and ByteRange reads them so.
inline constexpr ByteRange kDrinkByte0177Range{0, 9};

// A 0.17 record whose byte_0177 lies outside its 0.18 range.
std::optional<RangeViolation> findRangeViolation(const DrinkRecordV17& record);

// The marks of a drinks record of either layout, whoever wrote it: its texts (the dates of 0.18
// among them) within their capacities and byte_0177 within its range. Play keeps them: the game
// writes texts of any length its fields take, dates in any form, and values of the range.
bool marksHold(const DrinkRecordV17& record);
bool marksHold(const DrinkRecordV18& record);

}  // namespace quorvex
