#include "tools/sample_records.h"

#include <string>
#include <type_traits>

#include "records/generators.h"
#include "tools/sample_values.h"

namespace quorvex::sample {

namespace {

// The player fields every layout since 0.17 holds, text30_0000 to byte_1297, in layout order: a
// ranged field gets a value of its range, the character field a letter, every other field a value of
// its type.
template <typename Record>
void fillPlayerFieldsUpTo1297(Record& record, Fill& f) {
  visitPlayerFieldsUpTo1297(
      [&f](const PlayerField& field, auto& member) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, Byte>) {
          if (field.name == "char_0062") return f.letter(member);
        }
        if constexpr (requires { f.ranged(member, ByteRange{}); }) {
          if (field.range != nullptr) return f.ranged(member, *field.range);
        }
        f(member);
      },
      record);
}

}  // namespace

template <>
PlayerRecordV17 sampleRecord<PlayerRecordV17>(SampleRandom& random) {
  Fill f{random};
  PlayerRecordV17 r{};
  fillPlayerFieldsUpTo1297(r, f);
  // The block 0.18 drops holds whatever the game kept there; no conversion reads it.
  f(r.dropped15_0154);
  return r;
}

// A 0.19 record as the converter wrote it and the game has played it since: the fields of 0.18 hold
// values of their types, the code text is drawn from the programs' own alphabet, int16_1353 holds 5
// and the reserved bytes stay zero.
template <>
PlayerRecordV18 sampleRecord<PlayerRecordV18>(SampleRandom& random) {
  Fill f{random};
  PlayerRecordV18 r{};
  fillPlayerFieldsUpTo1297(r, f);
  visitPlayerFieldsFrom1298(
      [&f](const PlayerField& field, auto& member) {
        if (field.name != "code15_1330" && field.name != "int16_1353") f(member);
      },
      r);
  std::string code;
  for (int i = 0; i < 15; ++i) code += kCodeAlphabet[random.below(kCodeAlphabet.size())];
  r.code15_1330.setText(code);
  r.int16_1353.set(5);
  return r;
}

// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleKing(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.byte_0031);
  f(r.byte_0032);
  f(r.int32_0033);
  f(r.byte_0037);
  f(r.byte_0038);
  f(r.int32_0039);
  f(r.byte_0043);
  f(r.byte_0044);
  f(r.int16_0045);
  if constexpr (requires { r.int16_0047; }) f(r.int16_0047);
  if constexpr (requires { r.byte_0049; }) f(r.byte_0049);
  if constexpr (requires { r.byte_0050; }) f(r.byte_0050);
  f(r.text15_0051);
  f(r.int16_0067);
  f(r.texts30_0069);
  f(r.int32s_0224);
  f(r.bytes_0244);
  f(r.bytes_0249);
  f(r.byte_0254);
  f(r.byte_0255);
  f(r.byte_0256);
  f(r.byte_0257);
  f(r.byte_0258);
  f(r.byte_0259);
  f(r.byte_0260);
  f(r.byte_0261);
  f(r.byte_0262);
  f(r.byte_0263);
  f(r.byte_0264);
  f(r.byte_0265);
  f(r.byte_0266);
  return r;
}

template <>
KingRecordV17 sampleRecord<KingRecordV17>(SampleRandom& random) { return sampleKing<KingRecordV17>(random); }
template <>
KingRecordV18 sampleRecord<KingRecordV18>(SampleRandom& random) { return sampleKing<KingRecordV18>(random); }

// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleMail(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  if constexpr (requires { r.byte_0031; }) f(r.byte_0031);
  f.date(r.date_0032);
  f(r.byte_0041);
  f(r.text30_0042);
  if constexpr (requires { r.byte_0073; }) f(r.byte_0073);
  f(r.byte_0074);
  f.message(r.texts100_0075);
  return r;
}

template <>
MailRecordV17 sampleRecord<MailRecordV17>(SampleRandom& random) { return sampleMail<MailRecordV17>(random); }
template <>
MailRecordV18 sampleRecord<MailRecordV18>(SampleRandom& random) { return sampleMail<MailRecordV18>(random); }

// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleQuest(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text20_0000);
  f(r.text30_0021);
  f.date(r.date_0052);
  f.ranged(r.byte_0061, kQuestByte0061Range);
  f.ranged(r.byte_0062, kQuestByte0062Range);
  f(r.byte_0063);
  f(r.byte_0064);
  f(r.text90_0065);
  f(r.text30_0156);
  f.ranged(r.byte_0187, kQuestByte0187Range);
  f(r.byte_0188);
  f(r.int16_0189);
  f(r.int16_0191);
  f(r.text30_0193);
  f(r.byte_0224);
  f(r.byte_0225);
  f(r.int16_0226);
  f(r.int16_0228);
  f(r.byte_0230);
  f.ranged(r.byte_0231, kQuestByte0231Range);
  f(r.byte_0232);
  f.ranged(r.byte_0233, kQuestByte0233Range);
  f(r.int16pairs_0234);
  return r;
}

template <>
QuestRecordV17 sampleRecord<QuestRecordV17>(SampleRandom& random) { return sampleQuest<QuestRecordV17>(random); }
template <>
QuestRecordV18 sampleRecord<QuestRecordV18>(SampleRandom& random) { return sampleQuest<QuestRecordV18>(random); }

// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleDrink(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.text30_0031);
  f.date(r.date_0062);
  f(r.text70_0071);
  f(r.int32_0142);
  f(r.text30_0146);
  f.ranged(r.byte_0177, kDrinkByte0177Range);
  if constexpr (requires { r.date_0178; }) f.date(r.date_0178);
  f(r.byte_0187);
  f(r.byte_0188);
  f(r.int16s_0189);
  return r;
}

template <>
DrinkRecordV17 sampleRecord<DrinkRecordV17>(SampleRandom& random) { return sampleDrink<DrinkRecordV17>(random); }
template <>
DrinkRecordV18 sampleRecord<DrinkRecordV18>(SampleRandom& random) { return sampleDrink<DrinkRecordV18>(random); }

// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleMarket(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.int16_0000);
  f.ranged(r.byte_0002, kMarketByte0002Range);
  f(r.text30_0003);
  f.date(r.date_0034);
  f(r.int32_0043);
  f(r.text30_0047);
  f(r.byte_0078);
  f(r.text70_0079);
  f(r.byte_0150);
  return r;
}

template <>
MarketRecordV17 sampleRecord<MarketRecordV17>(SampleRandom& random) { return sampleMarket<MarketRecordV17>(random); }
template <>
MarketRecordV18 sampleRecord<MarketRecordV18>(SampleRandom& random) { return sampleMarket<MarketRecordV18>(random); }

// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleWanted(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.byte_0031);
  f.date(r.date_0032);
  f(r.text30_0041);
  f(r.int32_0072);
  f(r.byte_0076);
  f(r.byte_0077);
  f(r.byte_0078);
  f(r.byte_0079);
  f(r.byte_0080);
  return r;
}

template <>
WantedRecordV17 sampleRecord<WantedRecordV17>(SampleRandom& random) { return sampleWanted<WantedRecordV17>(random); }
template <>
WantedRecordV18 sampleRecord<WantedRecordV18>(SampleRandom& random) { return sampleWanted<WantedRecordV18>(random); }

}  // namespace quorvex::sample
