// The mail record, in the 0.17 layout (1436 bytes) and the 0.18 layout (1590 bytes).
//
// 0.18 puts a new byte behind each 30-character text, turns the 7 old bytes at offset 31 into a date
// text of 9 bytes, and widens the fifteen message lines from 90 to 100 characters. Members bear their
// 0.18 names in both layouts.
#pragma once

#include <array>
#include <cstddef>

#include "records/record_checks.h"
#include "records/record_types.h"

namespace quorvex {

struct MailRecordV17 {
  CountedString<30> text30_0000;
  std::array<Byte, 7> date_0032;  // never read: the conversion writes the run's date instead
  Byte byte_0041{};
  CountedString<30> text30_0042;
  Byte byte_0074{};
  std::array<CountedString<90>, 15> texts100_0075;
};

static_assert(sizeof(MailRecordV17) == 1436);
static_assert(alignof(MailRecordV17) == 1);
static_assert(offsetof(MailRecordV17, text30_0000) == 0);
static_assert(offsetof(MailRecordV17, date_0032) == 31);
static_assert(offsetof(MailRecordV17, byte_0041) == 38);
static_assert(offsetof(MailRecordV17, text30_0042) == 39);
static_assert(offsetof(MailRecordV17, byte_0074) == 70);
static_assert(offsetof(MailRecordV17, texts100_0075) == 71);

struct MailRecordV18 {
  CountedString<30> text30_0000;
  Byte byte_0031{};
  CountedString<8> date_0032;
  Byte byte_0041{};
  CountedString<30> text30_0042;
  Byte byte_0073{};
  Byte byte_0074{};
  std::array<CountedString<100>, 15> texts100_0075;
};

static_assert(sizeof(MailRecordV18) == 1590);
static_assert(alignof(MailRecordV18) == 1);
static_assert(offsetof(MailRecordV18, text30_0000) == 0);
static_assert(offsetof(MailRecordV18, byte_0031) == 31);
static_assert(offsetof(MailRecordV18, date_0032) == 32);
static_assert(offsetof(MailRecordV18, byte_0041) == 41);
static_assert(offsetof(MailRecordV18, text30_0042) == 42);
static_assert(offsetof(MailRecordV18, byte_0073) == 73);
static_assert(offsetof(MailRecordV18, byte_0074) == 74);
static_assert(offsetof(MailRecordV18, texts100_0075) == 75);

// The marks of a mail record of either layout, whoever wrote it: its texts (the date of 0.18 among
// them) within their capacities. Play keeps them: an emptied slot, a date in any form.
bool marksHold(const MailRecordV17& record);
bool marksHold(const MailRecordV18& record);

}  // namespace quorvex
