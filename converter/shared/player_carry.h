// What the player conversions of both programs share: the check of the three ranged fields and the
// carrying of the fields that every player layout since 0.17 holds, text30_0000 to byte_1297.
//
// A field keeps its name in every layout, so these work on any pair of player records that have the
// fields, wherever each layout puts them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "converter/shared/player_record_v18.h"
#include "converter/shared/record_conversion.h"
#include "toolkit/record_types.h"

namespace quorvex {

// Integers and characters are carried bit for bit.
inline void carryField(Byte& to, Byte from) { to = from; }

// Both sides must have the same Value, so a number that changed its width between two layouts
// stops the build instead of being cut or widened silently.
template <typename Value>
void carryField(LittleEndian<Value>& to, const LittleEndian<Value>& from) {
  // The wrapper is assigned whole, with no arithmetic on the value, so negative numbers and
  // unusual bit patterns arrive as they were.
  to = from;
}

// A text is carried as its length byte and that many characters; the bytes behind stay as they are.
template <std::size_t Capacity>
void carryField(CountedString<Capacity>& to, const CountedString<Capacity>& from) {
  // A length byte above the capacity is cut to it: a stored 31 in a text of capacity 30 becomes
  // 30. Both sides share one Capacity, so a full text always fits.
  storeText(to, from);
}

// An array is carried element by element, and an element that is itself an array (a pair) member by
// member.
template <typename Element, std::size_t N>
void carryField(std::array<Element, N>& to, const std::array<Element, N>& from) {
  // The element type picks the overload, so an array of texts follows the rule for texts, leftover
  // bytes included. The overloads for elements have to stand above this one: a Byte is a plain
  // integer and brings no namespace in which a later one could be found. N is the same on both
  // sides, so no element is missed or read past the end.
  for (std::size_t k = 0; k < N; ++k) carryField(to[k], from[k]);
}

// The first ranged field, in layout order, whose value lies outside its range.
template <typename Record>
std::optional<RangeViolation> findPlayerRangeViolation(const Record& record) {
  // Bytes are judged as signed numbers, so 0xFF counts as -1. Returning at once keeps the report
  // on the earliest field, even when later ones are out of range too.
  if (auto violation = checkRange("byte_0063", record.byte_0063, kByte0063Range)) return violation;
  // The length comes from the record, so the loop covers the whole array of whichever layout is
  // given.
  for (std::size_t k = 0; k < record.bytes_0272.size(); ++k) {
    Byte value = record.bytes_0272[k];
    // The element's name is built only for a value that is refused.
    if (!kBytes0272Range.holds(value)) {
      // Runs the check a second time to build the report, relying on checkRange to refuse just
      // what holds refused; an empty result here would end the search with later fields unchecked.
      // Elements are counted from 1 in the report: k = 0 gives bytes_0272[1], and the last of 15
      // gives bytes_0272[15].
      return checkRange("bytes_0272[" + std::to_string(k + 1) + "]", value, kBytes0272Range);
    }
  }
  // The last ranged field, so its result is the answer for the record: empty means that all the
  // ranged fields passed.
  return checkRange("byte_0714", record.byte_0714, kByte0714Range);
}

// Carries text30_0000 to byte_1297, in layout order.
template <typename From, typename To>
void carryPlayerFieldsUpTo1297(const From& in, To& out) {
  // Nothing is checked from here on and nothing can fail, so a caller that wants bad values
  // refused has to run findPlayerRangeViolation first. Each field needs a line of its own; one
  // left out would compile and simply keep the old contents of the output.
  carryField(out.text30_0000, in.text30_0000);
  carryField(out.text30_0031, in.text30_0031);
  carryField(out.char_0062, in.char_0062);
  // Ranged fields are copied as they are, never clamped into their range.
  carryField(out.byte_0063, in.byte_0063);
  carryField(out.int16_0064, in.int16_0064);
  carryField(out.int32_0066, in.int32_0066);
  carryField(out.int32_0070, in.int32_0070);
  carryField(out.int32_0074, in.int32_0074);
  carryField(out.int32_0078, in.int32_0078);
  carryField(out.int32_0082, in.int32_0082);
  carryField(out.int32_0086, in.int32_0086);
  carryField(out.int32_0090, in.int32_0090);
  carryField(out.int16_0094, in.int16_0094);
  carryField(out.int32_0096, in.int32_0096);
  carryField(out.int32_0100, in.int32_0100);
  carryField(out.int32_0104, in.int32_0104);
  carryField(out.byte_0108, in.byte_0108);
  carryField(out.int32_0109, in.int32_0109);
  carryField(out.int32_0113, in.int32_0113);
  carryField(out.int16_0117, in.int16_0117);
  carryField(out.int16_0119, in.int16_0119);
  carryField(out.int16_0121, in.int16_0121);
  carryField(out.int16_0123, in.int16_0123);
  carryField(out.byte_0125, in.byte_0125);
  carryField(out.int16_0126, in.int16_0126);
  carryField(out.text25_0128, in.text25_0128);
  // In the 0.17 record this text follows the dropped block and is read at 169, to be stored at 154
  // in 0.18. Going by name hides the 15-byte step, and the dropped bytes are passed over because
  // no line names them.
  carryField(out.text20_0154, in.text20_0154);
  carryField(out.int16_0175, in.int16_0175);
  carryField(out.int16_0177, in.int16_0177);
  carryField(out.byte_0179, in.byte_0179);
  carryField(out.int16_0180, in.int16_0180);
  carryField(out.int16_0182, in.int16_0182);
  carryField(out.int16_0184, in.int16_0184);
  carryField(out.byte_0186, in.byte_0186);
  carryField(out.int16_0187, in.int16_0187);
  carryField(out.int16_0189, in.int16_0189);
  carryField(out.int16_0191, in.int16_0191);
  carryField(out.int16_0193, in.int16_0193);
  carryField(out.int16_0195, in.int16_0195);
  carryField(out.int16_0197, in.int16_0197);
  carryField(out.int32_0199, in.int32_0199);
  carryField(out.int32_0203, in.int32_0203);
  carryField(out.int32_0207, in.int32_0207);
  carryField(out.int32_0211, in.int32_0211);
  carryField(out.int32_0215, in.int32_0215);
  carryField(out.int32_0219, in.int32_0219);
  carryField(out.int32_0223, in.int32_0223);
  carryField(out.int32_0227, in.int32_0227);
  carryField(out.int32_0231, in.int32_0231);
  carryField(out.byte_0235, in.byte_0235);
  carryField(out.byte_0236, in.byte_0236);
  carryField(out.byte_0237, in.byte_0237);
  carryField(out.byte_0238, in.byte_0238);
  carryField(out.byte_0239, in.byte_0239);
  carryField(out.int16_0240, in.int16_0240);
  carryField(out.int16s_0242, in.int16s_0242);
  // Copies the 15 bytes one at a time, the same elements that the range check walks through.
  carryField(out.bytes_0272, in.bytes_0272);
  // Six texts of capacity 70, each with its own length byte. A short one leaves the rest of its 71
  // bytes in the output untouched, so the output should hold known bytes beforehand if those are
  // to be predictable.
  carryField(out.texts70_0287, in.texts70_0287);
  carryField(out.byte_0713, in.byte_0713);
  carryField(out.byte_0714, in.byte_0714);
  carryField(out.int16_0715, in.int16_0715);
  carryField(out.int16_0717, in.int16_0717);
  carryField(out.byte_0719, in.byte_0719);
  carryField(out.int16_0720, in.int16_0720);
  carryField(out.int16_0722, in.int16_0722);
  carryField(out.int16_0724, in.int16_0724);
  carryField(out.int16_0726, in.int16_0726);
  carryField(out.texts70_0728, in.texts70_0728);
  carryField(out.int16_1012, in.int16_1012);
  // Goes through the array overload twice, once for the list and once for each pair in it.
  carryField(out.pairs_1014, in.pairs_1014);
  carryField(out.int16s_1038, in.int16s_1038);
  carryField(out.int16_1066, in.int16_1066);
  carryField(out.int16_1068, in.int16_1068);
  carryField(out.int16_1070, in.int16_1070);
  carryField(out.int16_1072, in.int16_1072);
  carryField(out.int16_1074, in.int16_1074);
  carryField(out.int16_1076, in.int16_1076);
  carryField(out.int16_1078, in.int16_1078);
  carryField(out.int16_1080, in.int16_1080);
  carryField(out.int16_1082, in.int16_1082);
  carryField(out.int16_1084, in.int16_1084);
  carryField(out.int16_1086, in.int16_1086);
  carryField(out.int16_1088, in.int16_1088);
  carryField(out.int16_1090, in.int16_1090);
  carryField(out.int16_1092, in.int16_1092);
  carryField(out.int16_1094, in.int16_1094);
  carryField(out.int16_1096, in.int16_1096);
  carryField(out.int16_1098, in.int16_1098);
  carryField(out.byte_1100, in.byte_1100);
  // A lone text of the same capacity as those in the arrays, so it is cut and stored by the same
  // rule.
  carryField(out.text70_1101, in.text70_1101);
  carryField(out.int16_1172, in.int16_1172);
  carryField(out.byte_1174, in.byte_1174);
  carryField(out.int32_1175, in.int32_1175);
  carryField(out.int32_1179, in.int32_1179);
  carryField(out.byte_1183, in.byte_1183);
  carryField(out.int32_1184, in.int32_1184);
  carryField(out.int32_1188, in.int32_1188);
  carryField(out.int32_1192, in.int32_1192);
  carryField(out.int32_1196, in.int32_1196);
  carryField(out.int32_1200, in.int32_1200);
  carryField(out.int32_1204, in.int32_1204);
  carryField(out.byte_1208, in.byte_1208);
  carryField(out.int16_1209, in.int16_1209);
  carryField(out.byte_1211, in.byte_1211);
  carryField(out.byte_1212, in.byte_1212);
  carryField(out.int16_1213, in.int16_1213);
  carryField(out.int16_1215, in.int16_1215);
  carryField(out.int16_1217, in.int16_1217);
  carryField(out.int16_1219, in.int16_1219);
  carryField(out.byte_1221, in.byte_1221);
  carryField(out.byte_1222, in.byte_1222);
  // An array without a range, carried whatever its bytes hold.
  carryField(out.bytes_1223, in.bytes_1223);
  carryField(out.byte_1243, in.byte_1243);
  carryField(out.int32_1244, in.int32_1244);
  carryField(out.byte_1248, in.byte_1248);
  carryField(out.byte_1249, in.byte_1249);
  carryField(out.int16_1250, in.int16_1250);
  carryField(out.byte_1252, in.byte_1252);
  carryField(out.int16_1253, in.int16_1253);
  carryField(out.byte_1255, in.byte_1255);
  carryField(out.text30_1256, in.text30_1256);
  carryField(out.int32_1287, in.int32_1287);
  carryField(out.int32_1291, in.int32_1291);
  carryField(out.byte_1295, in.byte_1295);
  carryField(out.byte_1296, in.byte_1296);
  // The last field that the layouts share. Members of the output that are not named above stay as
  // they were, and filling them is left to the caller.
  carryField(out.byte_1297, in.byte_1297);
}

}  // namespace quorvex
