// The King record, in the 0.17 layout (263 bytes) and the 0.18 layout (267 bytes).
//
// 0.18 inserts four bytes behind int16_0045 (int16_0047, byte_0049, byte_0050); every field behind the
// insertion moves 4 bytes further on. Members bear their 0.18 names in both layouts.
#pragma once

#include <array>
#include <cstddef>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

// The members lie back to back in the order declared, so a field's offset is the sum of the sizes
// before it. The number in a member's name is its offset in 0.18: up to int16_0045 that is its
// offset here too, and from text15_0051 on the offset here is 4 less.
struct KingRecordV17 {
  // Takes 31 bytes, one more than its capacity of 30, so byte_0031 starts at 31.
  CountedString<30> text30_0000;
  Byte byte_0031{};
  Byte byte_0032{};
  Int32 int32_0033;
  Byte byte_0037{};
  Byte byte_0038{};
  Int32 int32_0039;
  Byte byte_0043{};
  Byte byte_0044{};
  Int16 int16_0045;
  // The first field that 0.18 moves. It takes 16 bytes from 47 on, so int16_0067 follows at 63.
  CountedString<15> text15_0051;
  Int16 int16_0067;
  // Five texts of 31 bytes make 155, and 65 + 155 = 220 is where int32s_0224 starts. The text
  // members must keep the same names in both layouts, because one template reads them from either.
  std::array<CountedString<30>, 5> texts30_0069;
  std::array<Int32, 5> int32s_0224;
  std::array<Byte, 5> bytes_0244;
  std::array<Byte, 5> bytes_0249;
  Byte byte_0254{};
  Byte byte_0255{};
  Byte byte_0256{};
  Byte byte_0257{};
  Byte byte_0258{};
  Byte byte_0259{};
  Byte byte_0260{};
  Byte byte_0261{};
  Byte byte_0262{};
  Byte byte_0263{};
  Byte byte_0264{};
  Byte byte_0265{};
  Byte byte_0266{};
};

// The offsets below say nothing of padding behind the last field, so the size is checked as well:
// byte_0266 at 262 and its one byte make 263.
static_assert(sizeof(KingRecordV17) == 263);
// An alignment of 1 keeps padding out: int32_0033 sits at the odd offset 33, and a member aligned
// to 4 would move on to 36.
static_assert(alignof(KingRecordV17) == 1);
static_assert(offsetof(KingRecordV17, text30_0000) == 0);
static_assert(offsetof(KingRecordV17, byte_0031) == 31);
static_assert(offsetof(KingRecordV17, byte_0032) == 32);
static_assert(offsetof(KingRecordV17, int32_0033) == 33);
static_assert(offsetof(KingRecordV17, byte_0037) == 37);
static_assert(offsetof(KingRecordV17, byte_0038) == 38);
static_assert(offsetof(KingRecordV17, int32_0039) == 39);
static_assert(offsetof(KingRecordV17, byte_0043) == 43);
static_assert(offsetof(KingRecordV17, byte_0044) == 44);
static_assert(offsetof(KingRecordV17, int16_0045) == 45);
// The shift of 4 begins here: 51 in the name, 47 in this layout.
static_assert(offsetof(KingRecordV17, text15_0051) == 47);
static_assert(offsetof(KingRecordV17, int16_0067) == 63);
static_assert(offsetof(KingRecordV17, texts30_0069) == 65);
static_assert(offsetof(KingRecordV17, int32s_0224) == 220);
static_assert(offsetof(KingRecordV17, bytes_0244) == 240);
static_assert(offsetof(KingRecordV17, bytes_0249) == 245);
static_assert(offsetof(KingRecordV17, byte_0254) == 250);
static_assert(offsetof(KingRecordV17, byte_0255) == 251);
static_assert(offsetof(KingRecordV17, byte_0256) == 252);
static_assert(offsetof(KingRecordV17, byte_0257) == 253);
static_assert(offsetof(KingRecordV17, byte_0258) == 254);
static_assert(offsetof(KingRecordV17, byte_0259) == 255);
static_assert(offsetof(KingRecordV17, byte_0260) == 256);
static_assert(offsetof(KingRecordV17, byte_0261) == 257);
static_assert(offsetof(KingRecordV17, byte_0262) == 258);
static_assert(offsetof(KingRecordV17, byte_0263) == 259);
static_assert(offsetof(KingRecordV17, byte_0264) == 260);
static_assert(offsetof(KingRecordV17, byte_0265) == 261);
static_assert(offsetof(KingRecordV17, byte_0266) == 262);

// The members of KingRecordV17 in the same order, with three more behind int16_0045, so each
// member sits at the offset its name bears. A member added, dropped or resized moves those behind
// it, and the checks below then stop the build.
struct KingRecordV18 {
  CountedString<30> text30_0000;
  Byte byte_0031{};
  Byte byte_0032{};
  Int32 int32_0033;
  Byte byte_0037{};
  Byte byte_0038{};
  Int32 int32_0039;
  Byte byte_0043{};
  Byte byte_0044{};
  Int16 int16_0045;
  // The insertion starts here: 2 + 1 + 1 bytes fill offsets 47 to 50 and push text15_0051 from 47
  // to 51. A 0.17 record holds no values for these three members.
  Int16 int16_0047;
  Byte byte_0049{};
  Byte byte_0050{};
  CountedString<15> text15_0051;
  Int16 int16_0067;
  std::array<CountedString<30>, 5> texts30_0069;
  std::array<Int32, 5> int32s_0224;
  std::array<Byte, 5> bytes_0244;
  std::array<Byte, 5> bytes_0249;
  Byte byte_0254{};
  Byte byte_0255{};
  Byte byte_0256{};
  Byte byte_0257{};
  Byte byte_0258{};
  Byte byte_0259{};
  Byte byte_0260{};
  Byte byte_0261{};
  Byte byte_0262{};
  Byte byte_0263{};
  Byte byte_0264{};
  Byte byte_0265{};
  Byte byte_0266{};
};

// The 263 bytes of 0.17 and the 4 inserted ones.
static_assert(sizeof(KingRecordV18) == 267);
static_assert(alignof(KingRecordV18) == 1);
static_assert(offsetof(KingRecordV18, text30_0000) == 0);
static_assert(offsetof(KingRecordV18, byte_0031) == 31);
static_assert(offsetof(KingRecordV18, byte_0032) == 32);
static_assert(offsetof(KingRecordV18, int32_0033) == 33);
static_assert(offsetof(KingRecordV18, byte_0037) == 37);
static_assert(offsetof(KingRecordV18, byte_0038) == 38);
static_assert(offsetof(KingRecordV18, int32_0039) == 39);
static_assert(offsetof(KingRecordV18, byte_0043) == 43);
static_assert(offsetof(KingRecordV18, byte_0044) == 44);
static_assert(offsetof(KingRecordV18, int16_0045) == 45);
static_assert(offsetof(KingRecordV18, int16_0047) == 47);
static_assert(offsetof(KingRecordV18, byte_0049) == 49);
static_assert(offsetof(KingRecordV18, byte_0050) == 50);
static_assert(offsetof(KingRecordV18, text15_0051) == 51);
static_assert(offsetof(KingRecordV18, int16_0067) == 67);
static_assert(offsetof(KingRecordV18, texts30_0069) == 69);
// 69 + 5 * 31 = 224, against 65 + 155 = 220 in 0.17.
static_assert(offsetof(KingRecordV18, int32s_0224) == 224);
static_assert(offsetof(KingRecordV18, bytes_0244) == 244);
static_assert(offsetof(KingRecordV18, bytes_0249) == 249);
static_assert(offsetof(KingRecordV18, byte_0254) == 254);
static_assert(offsetof(KingRecordV18, byte_0255) == 255);
static_assert(offsetof(KingRecordV18, byte_0256) == 256);
static_assert(offsetof(KingRecordV18, byte_0257) == 257);
static_assert(offsetof(KingRecordV18, byte_0258) == 258);
static_assert(offsetof(KingRecordV18, byte_0259) == 259);
static_assert(offsetof(KingRecordV18, byte_0260) == 260);
static_assert(offsetof(KingRecordV18, byte_0261) == 261);
static_assert(offsetof(KingRecordV18, byte_0262) == 262);
static_assert(offsetof(KingRecordV18, byte_0263) == 263);
static_assert(offsetof(KingRecordV18, byte_0264) == 264);
static_assert(offsetof(KingRecordV18, byte_0265) == 265);
static_assert(offsetof(KingRecordV18, byte_0266) == 266);

// The marks of a King record of either layout, whoever wrote it: its texts within their capacities.
// (The record has no ranged field and no date.)
bool marksHold(const KingRecordV17& record);
// The record's type picks the overload, so the caller settles the layout before asking. The
// numbers and single bytes, the inserted ones among them, take no part: a record passes whatever
// they hold.
bool marksHold(const KingRecordV18& record);

}  // namespace quorvex
