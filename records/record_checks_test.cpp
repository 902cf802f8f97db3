/*
 * Checks that marksHold accepts records whose marks stand and refuses them once a single mark is
 * taken away. Each layout gets a valid record, a list of breaks and one harmless change, which go
 * to expectMarks together. It judges the record, a zeroed one and the harmlessly changed copy,
 * then a fresh copy for each break. The player layouts share most of their breaks and changes
 * through templates, since their common fields have the same names.
 */
#include "records/record_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/drink_record.h"
#include "records/king_record.h"
#include "records/mail_record.h"
#include "records/market_record.h"
#include "records/player_checks.h"
#include "records/quest_record.h"
#include "records/wanted_record.h"

namespace quorvex {
namespace {

// A record of each layout that shows its marks, and one change for each mark that takes it away: a
// text's length byte beyond its capacity (a date text's too), a ranged field beyond its range (and
// below it, as a signed byte). Whatever a game in play writes keeps them: an emptied record, a date
// in any form or none, a code of any characters, a reserved byte set, any raw value.
template <typename Record>
struct MarkCase {
  // Printed when the case fails; element numbers in it count from one, so [5] goes with index 4.
  std::string name;
  std::function<void(Record&)> change;
};

// Callers spell out Record, because a lambda is not itself a std::function and deduction from that
// argument would fail.
template <typename Record>
void expectMarks(Record valid, const std::vector<MarkCase<Record>>& breaks, const std::function<void(Record&)>& keep) {
  // Without this, a record that was refused from the start would make every break below seem to
  // work.
  EXPECT_TRUE(marksHold(valid));
  // A length of 0 fits any capacity, and the player and quest ranges all begin at 0.
  EXPECT_TRUE(marksHold(Record{})) << "a record of zeros";
  Record kept = valid;
  keep(kept);
  EXPECT_TRUE(marksHold(kept)) << "a change of the fields without marks";
  for (const auto& broken : breaks) {
    // A new copy for each case, so that an earlier break can't hide a later one that goes
    // unnoticed.
    Record record = valid;
    broken.change(record);
    EXPECT_FALSE(marksHold(record)) << broken.name;
  }
}

void setDate(CountedString<8>& date) { date.setText("07031998"); }

TEST(RecordChecks, TheMarksOfEachSectionLayout) {
  KingRecordV18 king{};
  expectMarks<KingRecordV18>(king,
                             {{"text30_0000", [](auto& r) { r.text30_0000.length = 31; }},
                              {"text15_0051", [](auto& r) { r.text15_0051.length = 16; }},
                              {"texts30_0069[5]", [](auto& r) { r.texts30_0069[4].length = 200; }}},
                             [](auto& r) {
                               // Fields without marks take any value; the text has exactly fifteen
                               // characters, the longest that fits, while the break above claims
                               // 16.
                               r.int16_0047.set(777);
                               r.byte_0050 = 0xFF;
                               r.text15_0051.setText("fifteen letters");
                             });

  MailRecordV18 mail{};
  setDate(mail.date_0032);
  expectMarks<MailRecordV18>(mail,
                             {{"date_0032", [](auto& r) { r.date_0032.length = 9; }},
                              {"text30_0042", [](auto& r) { r.text30_0042.length = 31; }},
                              {"texts100_0075[15]", [](auto& r) { r.texts100_0075[14].length = 101; }}},
                             [](auto& r) {
                               r.byte_0031 = 9;
                               r.date_0032.length = 0;
                               r.texts100_0075[3].setText(std::string(100, 'm'));
                             });

  QuestRecordV18 quest{};
  setDate(quest.date_0052);
  expectMarks<QuestRecordV18>(quest,
                              {{"date_0052", [](auto& r) { r.date_0052.length = 200; }},
                               {"byte_0061", [](auto& r) { r.byte_0061 = 2; }},
                               {"byte_0062", [](auto& r) { r.byte_0062 = 5; }},
                               {"byte_0187", [](auto& r) { r.byte_0187 = 10; }},
                               {"byte_0231", [](auto& r) { r.byte_0231 = 6; }},
                               {"byte_0233 negative", [](auto& r) { r.byte_0233 = 0xFF; }},
                               {"text90_0065", [](auto& r) { r.text90_0065.length = 91; }}},
                              [](auto& r) {
                                // Upper limits belong to the ranges: 1 and 9 pass here, while 2
                                // and 10 are refused above.
                                r.byte_0061 = 1;
                                r.byte_0187 = 9;
                                // Eight characters but not eight digits: holdsDateText would
                                // refuse the slashes, while marksHold looks at the length byte
                                // alone.
                                r.date_0052.setText("12/20/26");
                                r.int16pairs_0234[16][1].set(0xFFFF);
                              });

  DrinkRecordV18 drink{};
  setDate(drink.date_0062);
  setDate(drink.date_0178);
  expectMarks<DrinkRecordV18>(drink,
                              {{"date_0062", [](auto& r) { r.date_0062.length = 9; }},
                               {"date_0178", [](auto& r) { r.date_0178.length = 0xFF; }},
                               {"byte_0177", [](auto& r) { r.byte_0177 = 10; }},
                               {"text70_0071", [](auto& r) { r.text70_0071.length = 71; }}},
                              [](auto& r) {
                                r.byte_0177 = 9;
                                r.int32_0142.set(-5);
                                r.date_0062.length = 0;
                                // Month 13 and day 32 name no real date, yet the eight characters
                                // fit, which is all that a date's mark asks.
                                r.date_0178.setText("13322026");
                              });

  MarketRecordV18 market{};
  setDate(market.date_0034);
  expectMarks<MarketRecordV18>(market,
                               {{"date_0034", [](auto& r) { r.date_0034.length = 10; }},
                                {"byte_0002", [](auto& r) { r.byte_0002 = 15; }},
                                {"byte_0002 negative", [](auto& r) { r.byte_0002 = 0x80; }},
                                {"text70_0079", [](auto& r) { r.text70_0079.length = 71; }}},
                               [](auto& r) {
                                 // The highest value accepted, with 15 refused above; 0x80 is
                                 // refused too, as it reads as -128 in a signed byte.
                                 r.byte_0002 = 14;
                                 r.byte_0150 = 0xEE;
                                 r.date_0034.setText("Dec 20");
                               });

  WantedRecordV18 wanted{};
  setDate(wanted.date_0032);
  expectMarks<WantedRecordV18>(wanted,
                               {{"date_0032", [](auto& r) { r.date_0032.length = 9; }},
                                {"text30_0041", [](auto& r) { r.text30_0041.length = 255; }}},
                               [](auto& r) {
                                 r.int32_0072.set(123456);
                                 // Overwrites the characters but not the length byte, so the mark
                                 // still stands.
                                 r.date_0032.chars.fill(0xFF);
                               });

  // The old layouts show the same marks, where they have them.
  expectMarks<KingRecordV17>(KingRecordV17{}, {{"texts30_0069[1]", [](auto& r) { r.texts30_0069[0].length = 31; }}},
                             [](auto& r) { r.byte_0266 = 0xFF; });
  // The limit is lower in 0.17: a length of 91 must fail here, where the 0.18 layout takes 100.
  expectMarks<MailRecordV17>(MailRecordV17{},
                             {{"texts100_0075[15]", [](auto& r) { r.texts100_0075[14].length = 91; }}},
                             [](auto& r) { r.date_0032.fill(0xFF); });
  // The 0.17 date is seven plain bytes without a length byte, so no filling of it can take away a
  // mark.
  expectMarks<QuestRecordV17>(QuestRecordV17{}, {{"byte_0187", [](auto& r) { r.byte_0187 = 10; }},
                                                 {"text20_0000", [](auto& r) { r.text20_0000.length = 21; }}},
                              [](auto& r) { r.date_0052.fill('x'); });
  expectMarks<DrinkRecordV17>(DrinkRecordV17{}, {{"byte_0177", [](auto& r) { r.byte_0177 = 0x80; }},
                                                 {"text30_0146", [](auto& r) { r.text30_0146.length = 31; }}},
                              [](auto& r) { r.date_0062.fill(0x31); });
  expectMarks<MarketRecordV17>(MarketRecordV17{}, {{"byte_0002", [](auto& r) { r.byte_0002 = 15; }},
                                                   {"text30_0003", [](auto& r) { r.text30_0003.length = 31; }}},
                               [](auto& r) { r.int32_0043.set(-1); });
  expectMarks<WantedRecordV17>(WantedRecordV17{}, {{"text30_0041", [](auto& r) { r.text30_0041.length = 31; }}},
                               [](auto& r) { r.date_0032.fill(9); });
}

// The player layouts show their marks in every record: texts within capacity (the code text of 0.18
// and later among them) and ranged fields within range.
template <typename Record>
std::vector<MarkCase<Record>> playerBreaks() {
  // The lambdas are generic and touch only fields that all three player layouts hold, so one list
  // serves each of them. The ranged values sit just past a limit: 10 against 0..9, 15 against
  // 0..14, 11 against 0..10, and 0xFF, read as -1, below 0.
  return {{"byte_0063", [](auto& r) { r.byte_0063 = 10; }},
          {"byte_0063 negative", [](auto& r) { r.byte_0063 = 0xFF; }},
          {"bytes_0272[15]", [](auto& r) { r.bytes_0272[14] = 15; }},
          {"byte_0714", [](auto& r) { r.byte_0714 = 11; }},
          {"text30_0000", [](auto& r) { r.text30_0000.length = 31; }},
          {"texts70_0287[6]", [](auto& r) { r.texts70_0287[5].length = 71; }},
          {"texts70_0728[1]", [](auto& r) { r.texts70_0728[0].length = 80; }},
          {"text30_1256", [](auto& r) { r.text30_1256.length = 31; }}};
}

template <typename Record>
void keepPlayerMarks(Record& r) {
  // The three ranged fields go to their upper limits, bytes_0272 in all fifteen elements, and
  // text20_0154 is filled to its full twenty characters.
  r.byte_0063 = 9;
  r.bytes_0272.fill(14);
  r.byte_0714 = 10;
  r.int32_0066.set(-1);
  r.text20_0154.setText("twenty letters here!");
  r.pairs_1014[11] = {0xFF, 0xFE};
}

TEST(RecordChecks, TheMarksOfThePlayerLayouts) {
  PlayerRecordV18 v18{};
  v18.code15_1330.setText("AC0NRrUKYbFeE%D");
  auto breaks18 = playerBreaks<PlayerRecordV18>();
  // Added here and not in playerBreaks, because 0.17 has no code15_1330 and the shared list must
  // compile for it too.
  breaks18.push_back({"code15_1330 too long", [](auto& r) { r.code15_1330.length = 16; }});
  expectMarks<PlayerRecordV18>(v18, breaks18, [](auto& r) {
    keepPlayerMarks(r);
    r.byte_1300 = 77;
    r.int16_1353.set(9);
    // The first and last of the sixteen reserved bytes: no conversion writes them, but a record
    // where they are set must still pass.
    r.reserved16_1313[0] = 1;
    r.reserved16_1313[15] = 0x80;
    r.reserved2_1351[1] = 1;
    r.code15_1330.setText("a code!");
    // A zero inside the text does no harm, since the check compares the length byte with the
    // capacity and never reads the characters.
    r.code15_1330.chars[3] = 0;
  });

  PlayerRecordV20 v20{};
  v20.code15_1330.setText("AC0NRrUKYbFeE%D");
  auto breaks20 = playerBreaks<PlayerRecordV20>();
  breaks20.push_back({"code15_1330 too long", [](auto& r) { r.code15_1330.length = 0xFF; }});
  expectMarks<PlayerRecordV20>(v20, breaks20, [](auto& r) {
    keepPlayerMarks(r);
    r.reserved2_1351[0] = 1;
    // No code at all also passes, whereas holdsCodeText would insist on fifteen characters.
    r.code15_1330.length = 0;
    r.int16_1355.set(60000);
  });

  expectMarks<PlayerRecordV17>(PlayerRecordV17{}, playerBreaks<PlayerRecordV17>(), [](auto& r) {
    keepPlayerMarks(r);
    // The block between the two runs of fields carries no mark, so any bytes in it pass.
    r.dropped15_0154.fill(0xAB);
  });
}

}  // namespace
}  // namespace quorvex
