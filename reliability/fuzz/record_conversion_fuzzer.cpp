// Every record conversion on arbitrary bytes. The first byte picks the kind of record; the rest are
// that kind's old records, converted one after the other into one output record, as a run does.
//
// For each record: a conversion refuses it exactly when one of its ranged fields is out of range
// (checked here on the old record, field by field), and a refused record leaves the output as it
// was. An accepted record never puts an out-of-range value into a ranged field, nor a text longer
// than its field, and its dates are the date of the run.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"
#include "records/generators.h"
#include "reliability/fuzz/fuzz_check.h"
#include "testsupport/set_clock.h"
#include "upgrader/player_upgrade.h"

namespace quorvex {
namespace {

// The same day in two spellings, and isRunDate compares only the text, so change both together:
// the 3, then the 9, then 2031 make "03092031", eight characters for a CountedString<8>.
constexpr CalendarDate kRunDate{2031, 3, 9};
constexpr std::string_view kRunDateText = "03092031";

// The byte is read as signed and both ends count as inside: 9 passes 0..9, while 0xFF is -1 and
// fails.
bool inRange(Byte value, int min, int max) {
  const int signedValue = static_cast<std::int8_t>(value);
  return signedValue >= min && signedValue <= max;
}

// Input records are raw bytes, so a length can claim more than the field holds, such as 200 in a
// CountedString<30>. Only the length is looked at, not the characters.
template <std::size_t N>
bool fits(const CountedString<N>& text) {
  return text.length <= N;
}

template <std::size_t N, std::size_t M>
bool allFit(const std::array<CountedString<N>, M>& texts) {
  for (const auto& text : texts) {
    if (!fits(text)) return false;
  }
  return true;
}

bool isRunDate(const CountedString<8>& date) { return date.text() == kRunDateText; }

// The ranged fields of a player record, the same in every layout.
template <typename Record>
bool playerInRange(const Record& r) {
  // These limits serve twice: on the old record they decide whether a refusal is justified, on the
  // new one what may be written. One entry of bytes_0272 outside 0..14 is enough to fail the
  // record.
  if (!inRange(r.byte_0063, 0, 9) || !inRange(r.byte_0714, 0, 10)) return false;
  for (Byte b : r.bytes_0272) {
    if (!inRange(b, 0, 14)) return false;
  }
  return true;
}

template <typename Record>
bool playerTextsFit(const Record& r) {
  return fits(r.text30_0000) && fits(r.text30_0031) && fits(r.text25_0128) && fits(r.text20_0154) &&
         allFit(r.texts70_0287) && allFit(r.texts70_0728) && fits(r.text70_1101) && fits(r.text30_1256) &&
         fits(r.code15_1330);
}

bool questInRange(const QuestRecordV17& r) {
  return inRange(r.byte_0061, 0, 1) && inRange(r.byte_0062, 0, 4) && inRange(r.byte_0187, 0, 9) &&
         inRange(r.byte_0231, 0, 5) && inRange(r.byte_0233, 0, 5);
}
// Keep these bounds in step with the 0.17 overload: that one judges the input, this one the output
// of the same conversion.
bool questInRange(const QuestRecordV18& r) {
  return inRange(r.byte_0061, 0, 1) && inRange(r.byte_0062, 0, 4) && inRange(r.byte_0187, 0, 9) &&
         inRange(r.byte_0231, 0, 5) && inRange(r.byte_0233, 0, 5);
}

// The checks every kind shares around one conversion.
template <typename In, typename Out, typename Convert, typename Accepted>
void checkRecords(const std::uint8_t* data, std::size_t size, bool (*inputInRange)(const In&), Convert convert,
                  Accepted checkAccepted) {
  // A short input still makes one record, its missing bytes zero.
  const std::size_t records = size < sizeof(In) ? 1 : size / sizeof(In);
  // Made once, outside the loop, so each conversion starts on what the last accepted record left.
  Out out{};
  // With 100-byte records, 250 bytes of input give two records and the last 50 are not used; 60
  // bytes give one.
  for (std::size_t k = 0; k < records; ++k) {
    In in{};
    // The inner min keeps the unsigned subtraction from wrapping below zero. For a 100-byte record
    // and 60 bytes of input, min(100, 60 - 0) copies 60, and the other 40 stay zero from the
    // initialisation above.
    std::memcpy(&in, data + k * sizeof(In), std::min(sizeof(In), size - std::min(size, k * sizeof(In))));
    Out before;
    // A byte copy taken before the call, so that the memcmp after a refusal covers the whole
    // record and not just the fields named in other checks.
    std::memcpy(&before, &out, sizeof(Out));
    const std::optional<RangeViolation> refusal = convert(in, out);
    if (refusal) {
      // This check and the one in the else branch together make the "exactly when": no refusal
      // without a bad field, and no bad field without a refusal.
      FUZZ_CHECK(!inputInRange(in), "record %zu refused (%s = %d) although every ranged field is in range", k + 1,
                 refusal->field.c_str(), refusal->value);
      // The refusal must also bear itself out: the value it reports has to lie outside the range
      // it reports, as 12 does for 0..9.
      FUZZ_CHECK(refusal->value < refusal->range.min || refusal->value > refusal->range.max,
                 "record %zu refused for %s = %d, which lies in %d..%d", k + 1, refusal->field.c_str(),
                 refusal->value, refusal->range.min, refusal->range.max);
      FUZZ_CHECK(std::memcmp(&before, &out, sizeof(Out)) == 0, "record %zu refused, but the output changed", k + 1);
    } else {
      FUZZ_CHECK(inputInRange(in), "record %zu with a ranged field out of range was accepted", k + 1);
      // Run only after an acceptance. If the first record is refused, the output is still all
      // zeros, which would fail the date checks of the dated kinds.
      checkAccepted(out);
    }
  }
}

// For the kinds whose conversion has no way to refuse. With this as the input check, a refusal
// would fail at once.
template <typename Record>
bool alwaysInRange(const Record&) {
  return true;
}

}  // namespace
}  // namespace quorvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvex;
  using testsupport::SetClock;
  if (size == 0) return 0;
  // The remainder is 0 to 7, so a first byte of 15 picks 7, the default case. Renumbering the
  // cases or changing the 8 gives saved inputs another meaning.
  const std::uint8_t kind = data[0] % 8;
  ++data;
  // The size may now be 0; checkRecords then still converts one record of zeros.
  --size;
  // The run's date source, over a clock that shows the run's date: the dated conversions take it.
  SetClock clock(kRunDate);
  // Built on the clock, so declared after it. Cases 2 to 6 capture it by reference; the player and
  // King conversions take no dates.
  ClockDates dates(clock);
  switch (kind) {
    // The braces give the generator a scope of its own; without them the later case labels would
    // jump past its initialisation, which does not compile.
    case 0: {
      RandomGenerator codes;
      checkRecords<PlayerRecordV17, PlayerRecordV18>(
          data, size, playerInRange<PlayerRecordV17>,
          [&](const PlayerRecordV17& in, PlayerRecordV18& out) { return convertPlayerRecord(in, out, codes); },
          [](const PlayerRecordV18& out) {
            FUZZ_CHECK(playerInRange(out), "a 0.18 player record with a ranged field out of range");
            FUZZ_CHECK(playerTextsFit(out), "a 0.18 player record with a text longer than its field");
            // This text must fill its field exactly, where the others may be shorter. Its
            // characters are not checked, so the check does not depend on what the generator
            // yields.
            FUZZ_CHECK(out.code15_1330.length == 15, "a code of %d characters", out.code15_1330.length);
            // The output began as zeros, so a nonzero byte here can only come from a conversion.
            for (Byte b : out.reserved16_1313) FUZZ_CHECK(b == 0, "reserved bytes written");
            for (Byte b : out.reserved2_1351) FUZZ_CHECK(b == 0, "reserved bytes written");
          });
      break;
    }
    case 1:
      checkRecords<KingRecordV17, KingRecordV18>(
          data, size, alwaysInRange<KingRecordV17>,
          [](const KingRecordV17& in, KingRecordV18& out) -> std::optional<RangeViolation> {
            convertKingRecord(in, out);
            // The conversion returns nothing; the empty result counts as accepted, so the output
            // checks run after every record.
            return std::nullopt;
          },
          [](const KingRecordV18& out) {
            FUZZ_CHECK(fits(out.text30_0000) && fits(out.text15_0051) && allFit(out.texts30_0069),
                       "a 0.18 King record with a text longer than its field");
          });
      break;
    case 2:
      checkRecords<MailRecordV17, MailRecordV18>(
          data, size, alwaysInRange<MailRecordV17>,
          [&](const MailRecordV17& in, MailRecordV18& out) -> std::optional<RangeViolation> {
            convertMailRecord(in, out, dates);
            return std::nullopt;
          },
          [](const MailRecordV18& out) {
            FUZZ_CHECK(fits(out.text30_0000) && fits(out.text30_0042) && allFit(out.texts100_0075),
                       "a 0.18 mail record with a text longer than its field");
            // The output starts without a date, so after the first record it can only have come
            // from the conversion.
            FUZZ_CHECK(isRunDate(out.date_0032), "a 0.18 mail record without the date of the run");
          });
      break;
    case 3:
      // The name is overloaded; the explicit KingRecord-style template arguments fix the pointer
      // type, and with it the 0.17 overload.
      checkRecords<QuestRecordV17, QuestRecordV18>(
          data, size, questInRange,
          [&](const QuestRecordV17& in, QuestRecordV18& out) { return convertQuestRecord(in, out, dates); },
          [](const QuestRecordV18& out) {
            FUZZ_CHECK(questInRange(out), "a 0.18 quest record with a ranged field out of range");
            FUZZ_CHECK(fits(out.text20_0000) && fits(out.text30_0021) && fits(out.text90_0065) &&
                           fits(out.text30_0156) && fits(out.text30_0193),
                       "a 0.18 quest record with a text longer than its field");
            FUZZ_CHECK(isRunDate(out.date_0052), "a 0.18 quest record without the date of the run");
          });
      break;
    case 4:
      // The unary plus turns the captureless lambda into the plain function pointer that
      // checkRecords takes.
      checkRecords<DrinkRecordV17, DrinkRecordV18>(
          data, size, +[](const DrinkRecordV17& r) { return inRange(r.byte_0177, 0, 9); },
          [&](const DrinkRecordV17& in, DrinkRecordV18& out) { return convertDrinkRecord(in, out, dates); },
          [](const DrinkRecordV18& out) {
            FUZZ_CHECK(inRange(out.byte_0177, 0, 9), "a 0.18 drinks record with byte_0177 out of range");
            FUZZ_CHECK(fits(out.text30_0000) && fits(out.text30_0031) && fits(out.text70_0071) &&
                           fits(out.text30_0146),
                       "a 0.18 drinks record with a text longer than its field");
            FUZZ_CHECK(isRunDate(out.date_0062) && isRunDate(out.date_0178),
                       "a 0.18 drinks record without the date of the run");
          });
      break;
    case 5:
      // The limit is the same before and after: 14 is accepted and must stay within 0..14, 15 must
      // be refused.
      checkRecords<MarketRecordV17, MarketRecordV18>(
          data, size, +[](const MarketRecordV17& r) { return inRange(r.byte_0002, 0, 14); },
          [&](const MarketRecordV17& in, MarketRecordV18& out) { return convertMarketRecord(in, out, dates); },
          [](const MarketRecordV18& out) {
            FUZZ_CHECK(inRange(out.byte_0002, 0, 14), "a 0.18 market record with byte_0002 out of range");
            FUZZ_CHECK(fits(out.text30_0003) && fits(out.text30_0047) && fits(out.text70_0079),
                       "a 0.18 market record with a text longer than its field");
            FUZZ_CHECK(isRunDate(out.date_0034), "a 0.18 market record without the date of the run");
          });
      break;
    case 6:
      checkRecords<WantedRecordV17, WantedRecordV18>(
          data, size, alwaysInRange<WantedRecordV17>,
          [&](const WantedRecordV17& in, WantedRecordV18& out) -> std::optional<RangeViolation> {
            convertWantedRecord(in, out, dates);
            return std::nullopt;
          },
          [](const WantedRecordV18& out) {
            FUZZ_CHECK(fits(out.text30_0000) && fits(out.text30_0041),
                       "a 0.18 wanted record with a text longer than its field");
            FUZZ_CHECK(isRunDate(out.date_0032), "a 0.18 wanted record without the date of the run");
          });
      break;
    // Kind 7, the upgrade from 0.18 to 0.20. The 0.18 range check, used on the output in case 0,
    // here judges the input.
    default:
      checkRecords<PlayerRecordV18, PlayerRecordV20>(
          data, size, playerInRange<PlayerRecordV18>,
          [](const PlayerRecordV18& in, PlayerRecordV20& out) { return upgradePlayerRecord(in, out); },
          [](const PlayerRecordV20& out) {
            FUZZ_CHECK(playerInRange(out), "a 0.20 player record with a ranged field out of range");
            FUZZ_CHECK(playerTextsFit(out), "a 0.20 player record with a text longer than its field");
            FUZZ_CHECK(out.int16_1353.get() == 5 && out.int16_1355.get() == 5, "a 0.20 record without its fives");
            // The old record's reserved bytes are arbitrary input here, so an upgrade that copied
            // them across would fail.
            for (Byte b : out.reserved16_1313) FUZZ_CHECK(b == 0, "reserved bytes written");
            for (Byte b : out.reserved2_1351) FUZZ_CHECK(b == 0, "reserved bytes written");
          });
      break;
  }
  return 0;
}
