// The player market record, in the 0.17 layout (149 bytes) and the 0.18 layout (151 bytes).
//
// 0.18 turns the 7 old bytes at offset 34 into a date text of 9 bytes, so every field behind it moves
// 2 bytes further on, and gives byte_0002 the range 0..14. Members bear their 0.18 names in both
// layouts.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

struct MarketRecordV17 {
  Int16 int16_0000;
  Byte byte_0002{};  // signed; 0..14 in 0.18
  CountedString<30> text30_0003;
  std::array<Byte, 7> date_0034;  // never read: the conversion writes the run's date instead
  Int32 int32_0043;
  CountedString<30> text30_0047;
  Byte byte_0078{};
  CountedString<70> text70_0079;
  Byte byte_0150{};
};

static_assert(sizeof(MarketRecordV17) == 149);
static_assert(alignof(MarketRecordV17) == 1);
static_assert(offsetof(MarketRecordV17, int16_0000) == 0);
static_assert(offsetof(MarketRecordV17, byte_0002) == 2);
static_assert(offsetof(MarketRecordV17, text30_0003) == 3);
static_assert(offsetof(MarketRecordV17, date_0034) == 34);
static_assert(offsetof(MarketRecordV17, int32_0043) == 41);
static_assert(offsetof(MarketRecordV17, text30_0047) == 45);
static_assert(offsetof(MarketRecordV17, byte_0078) == 76);
static_assert(offsetof(MarketRecordV17, text70_0079) == 77);
static_assert(offsetof(MarketRecordV17, byte_0150) == 148);

struct MarketRecordV18 {
  Int16 int16_0000;
  Byte byte_0002{};  // 0..14
  CountedString<30> text30_0003;
  CountedString<8> date_0034;
  Int32 int32_0043;
  CountedString<30> text30_0047;
  Byte byte_0078{};
  CountedString<70> text70_0079;
  Byte byte_0150{};
};

static_assert(sizeof(MarketRecordV18) == 151);
static_assert(alignof(MarketRecordV18) == 1);
static_assert(offsetof(MarketRecordV18, int16_0000) == 0);
static_assert(offsetof(MarketRecordV18, byte_0002) == 2);
static_assert(offsetof(MarketRecordV18, text30_0003) == 3);
static_assert(offsetof(MarketRecordV18, date_0034) == 34);
static_assert(offsetof(MarketRecordV18, int32_0043) == 43);
static_assert(offsetof(MarketRecordV18, text30_0047) == 47);
static_assert(offsetof(MarketRecordV18, byte_0078) == 78);
static_assert(offsetof(MarketRecordV18, text70_0079) == 79);
static_assert(offsetof(MarketRecordV18, byte_0150) == 150);

// The declared ranges of the 0.18 layout. The 0.17 layout held these fields as signed 8-bit
// numbers, and ByteRange reads them so.
inline constexpr ByteRange kMarketByte0002Range{0, 14};

// A 0.17 record whose byte_0002 lies outside its 0.18 range.
std::optional<RangeViolation> findRangeViolation(const MarketRecordV17& record);

// The marks of a market record of either layout, whoever wrote it: its texts (the date of 0.18 among
// them) within their capacities and byte_0002 within its range.
bool marksHold(const MarketRecordV17& record);
bool marksHold(const MarketRecordV18& record);

}  // namespace quorvex
