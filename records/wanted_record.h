// The wanted record, in the 0.17 layout (79 bytes) and the 0.18 layout (81 bytes).
//
// 0.18 turns the 7 old bytes at offset 32 into a date text of 9 bytes, so every field behind it moves
// 2 bytes further on. Members bear their 0.18 names in both layouts.
#pragma once

#include <array>
#include <cstddef>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

struct WantedRecordV17 {
  CountedString<30> text30_0000;
  Byte byte_0031{};
  std::array<Byte, 7> date_0032;  // never read: the conversion writes the run's date instead
  CountedString<30> text30_0041;
  Int32 int32_0072;
  Byte byte_0076{};
  Byte byte_0077{};
  Byte byte_0078{};
  Byte byte_0079{};
  Byte byte_0080{};
};

static_assert(sizeof(WantedRecordV17) == 79);
static_assert(alignof(WantedRecordV17) == 1);
static_assert(offsetof(WantedRecordV17, text30_0000) == 0);
static_assert(offsetof(WantedRecordV17, byte_0031) == 31);
static_assert(offsetof(WantedRecordV17, date_0032) == 32);
static_assert(offsetof(WantedRecordV17, text30_0041) == 39);
static_assert(offsetof(WantedRecordV17, int32_0072) == 70);
static_assert(offsetof(WantedRecordV17, byte_0076) == 74);
static_assert(offsetof(WantedRecordV17, byte_0077) == 75);
static_assert(offsetof(WantedRecordV17, byte_0078) == 76);
static_assert(offsetof(WantedRecordV17, byte_0079) == 77);
static_assert(offsetof(WantedRecordV17, byte_0080) == 78);

struct WantedRecordV18 {
  CountedString<30> text30_0000;
  Byte byte_0031{};
  CountedString<8> date_0032;
  CountedString<30> text30_0041;
  Int32 int32_0072;
  Byte byte_0076{};
  Byte byte_0077{};
  Byte byte_0078{};
  Byte byte_0079{};
  Byte byte_0080{};
};

static_assert(sizeof(WantedRecordV18) == 81);
static_assert(alignof(WantedRecordV18) == 1);
static_assert(offsetof(WantedRecordV18, text30_0000) == 0);
static_assert(offsetof(WantedRecordV18, byte_0031) == 31);
static_assert(offsetof(WantedRecordV18, date_0032) == 32);
static_assert(offsetof(WantedRecordV18, text30_0041) == 41);
static_assert(offsetof(WantedRecordV18, int32_0072) == 72);
static_assert(offsetof(WantedRecordV18, byte_0076) == 76);
static_assert(offsetof(WantedRecordV18, byte_0077) == 77);
static_assert(offsetof(WantedRecordV18, byte_0078) == 78);
static_assert(offsetof(WantedRecordV18, byte_0079) == 79);
static_assert(offsetof(WantedRecordV18, byte_0080) == 80);

// The marks of a wanted record of either layout, whoever wrote it: its texts (the date of 0.18
// among them) within their capacities.
bool marksHold(const WantedRecordV17& record);
bool marksHold(const WantedRecordV18& record);

}  // namespace quorvex
