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

TEST(RecordChecks, ADateTextIsEightDigitsOfAMonthAndADay) {
  struct Case {
    Byte length;
    const char* digits;
    bool holds;
  };
  for (const Case& c : {Case{8, "12252003", true}, Case{8, "01012000", true}, Case{8, "12310000", true},
                        Case{8, "00012000", false}, Case{8, "13012000", false}, Case{8, "01002000", false},
                        Case{8, "01322000", false}, Case{8, "0101200a", false}, Case{8, " 1012000", false},
                        Case{7, "0101200", false}, Case{6, "010100", false}, Case{0, "", false}}) {
    CountedString<8> date{};
    date.setText(c.digits);
    date.length = c.length;
    EXPECT_EQ(holdsDateText(date), c.holds) << c.digits << " of length " << int{c.length};
  }
}

TEST(RecordChecks, ACodeTextIsFifteenCodeCharacters) {
  struct Case {
    std::string code;
    bool holds;
  };
  for (const Case& c : {Case{"AC0NRrUKYbFeE%D", true}, Case{"#$%09azAZ#$%09a", true}, Case{"AC0NRrUKYbFeE%", false},
                        Case{"AC0NRrUKYbF eE%", false}, Case{"AC0NRrUKYbF-eE%", false},
                        Case{"", false}}) {
    CountedString<15> code{};
    code.setText(c.code);
    EXPECT_EQ(holdsCodeText(code), c.holds) << c.code;
  }
  CountedString<15> tooLong{};
  tooLong.setText("AC0NRrUKYbFeE%D");
  tooLong.length = 16;
  EXPECT_FALSE(holdsCodeText(tooLong));
  CountedString<15> withNul{};
  withNul.setText("AC0NRrUKYbFeE%D");
  withNul.chars[7] = 0;
  EXPECT_FALSE(holdsCodeText(withNul));
}

// A record of each 0.18 section layout that shows its marks, and one change for each mark that
// takes it away: a text's length byte beyond its capacity, a date text that is not one, a ranged
// field beyond its range (and below it, as a signed byte). Any other value keeps the marks.
template <typename Record>
struct MarkCase {
  std::string name;
  std::function<void(Record&)> change;
};

template <typename Record>
void expectMarks(Record valid, const std::vector<MarkCase<Record>>& breaks, const std::function<void(Record&)>& keep) {
  EXPECT_TRUE(marksHold(valid));
  Record kept = valid;
  keep(kept);
  EXPECT_TRUE(marksHold(kept)) << "a change of the fields without marks";
  for (const auto& broken : breaks) {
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
                               r.int16_0047.set(777);
                               r.byte_0050 = 0xFF;
                               r.text15_0051.setText("fifteen letters");
                             });

  MailRecordV18 mail{};
  setDate(mail.date_0032);
  expectMarks<MailRecordV18>(mail,
                             {{"date_0032", [](auto& r) { r.date_0032.length = 7; }},
                              {"text30_0042", [](auto& r) { r.text30_0042.length = 31; }},
                              {"texts100_0075[15]", [](auto& r) { r.texts100_0075[14].length = 101; }}},
                             [](auto& r) {
                               r.byte_0031 = 9;
                               r.texts100_0075[3].setText(std::string(100, 'm'));
                             });

  QuestRecordV18 quest{};
  setDate(quest.date_0052);
  expectMarks<QuestRecordV18>(quest,
                              {{"date_0052", [](auto& r) { r.date_0052.chars[0] = 'x'; }},
                               {"byte_0061", [](auto& r) { r.byte_0061 = 2; }},
                               {"byte_0062", [](auto& r) { r.byte_0062 = 5; }},
                               {"byte_0187", [](auto& r) { r.byte_0187 = 10; }},
                               {"byte_0231", [](auto& r) { r.byte_0231 = 6; }},
                               {"byte_0233 negative", [](auto& r) { r.byte_0233 = 0xFF; }},
                               {"text90_0065", [](auto& r) { r.text90_0065.length = 91; }}},
                              [](auto& r) {
                                r.byte_0061 = 1;
                                r.byte_0187 = 9;
                                r.int16pairs_0234[16][1].set(0xFFFF);
                              });

  DrinkRecordV18 drink{};
  setDate(drink.date_0062);
  setDate(drink.date_0178);
  expectMarks<DrinkRecordV18>(drink,
                              {{"date_0062", [](auto& r) { r.date_0062.length = 0; }},
                               {"date_0178", [](auto& r) { r.date_0178.chars[2] = '4'; }},
                               {"byte_0177", [](auto& r) { r.byte_0177 = 10; }},
                               {"text70_0071", [](auto& r) { r.text70_0071.length = 71; }}},
                              [](auto& r) {
                                r.byte_0177 = 9;
                                r.int32_0142.set(-5);
                              });

  MarketRecordV18 market{};
  setDate(market.date_0034);
  expectMarks<MarketRecordV18>(market,
                               {{"date_0034", [](auto& r) { r.date_0034.chars[0] = '2'; }},
                                {"byte_0002", [](auto& r) { r.byte_0002 = 15; }},
                                {"byte_0002 negative", [](auto& r) { r.byte_0002 = 0x80; }},
                                {"text70_0079", [](auto& r) { r.text70_0079.length = 71; }}},
                               [](auto& r) {
                                 r.byte_0002 = 14;
                                 r.byte_0150 = 0xEE;
                               });

  WantedRecordV18 wanted{};
  setDate(wanted.date_0032);
  expectMarks<WantedRecordV18>(wanted,
                               {{"date_0032", [](auto& r) { r.date_0032.length = 9; }},
                                {"text30_0041", [](auto& r) { r.text30_0041.length = 255; }}},
                               [](auto& r) { r.int32_0072.set(123456); });
}

// The player layouts since 0.18 show their marks in every record: texts within capacity, ranged
// fields within range, zero reserved bytes and a code text. 0.17 shows the first two.
template <typename Record>
std::vector<MarkCase<Record>> playerBreaks() {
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
  breaks18.push_back({"reserved16_1313[1]", [](auto& r) { r.reserved16_1313[0] = 1; }});
  breaks18.push_back({"reserved16_1313[16]", [](auto& r) { r.reserved16_1313[15] = 0x80; }});
  breaks18.push_back({"reserved2_1351[2]", [](auto& r) { r.reserved2_1351[1] = 1; }});
  breaks18.push_back({"code15_1330 short", [](auto& r) { r.code15_1330.length = 14; }});
  breaks18.push_back({"code15_1330 sign", [](auto& r) { r.code15_1330.chars[3] = '!'; }});
  expectMarks<PlayerRecordV18>(v18, breaks18, [](auto& r) {
    keepPlayerMarks(r);
    r.byte_1300 = 77;
    r.int16_1353.set(9);
    r.code15_1330.setText("#$%0123456789zZ");
  });

  PlayerRecordV20 v20{};
  v20.code15_1330.setText("AC0NRrUKYbFeE%D");
  auto breaks20 = playerBreaks<PlayerRecordV20>();
  breaks20.push_back({"reserved2_1351[1]", [](auto& r) { r.reserved2_1351[0] = 1; }});
  breaks20.push_back({"code15_1330 empty", [](auto& r) { r.code15_1330.length = 0; }});
  expectMarks<PlayerRecordV20>(v20, breaks20, [](auto& r) {
    keepPlayerMarks(r);
    r.int16_1355.set(60000);
  });

  expectMarks<PlayerRecordV17>(PlayerRecordV17{}, playerBreaks<PlayerRecordV17>(), [](auto& r) {
    keepPlayerMarks(r);
    r.dropped15_0154.fill(0xAB);
  });
}

}  // namespace
}  // namespace quorvex
