// The fields of the player record, listed once for every layout of it.
//
// Each entry is FIELD(name, offset, range, type): the member's name, its offset in the layouts since
// 0.18, its declared range (for an array, the range of each element) or nullptr, and its type, last
// because a type may hold a comma. Three runs make up every player layout:
//   - offsets 0..153, which 0.17 holds at the same offsets;
//   - offsets 154..1297, which 0.17 holds 15 bytes further on, behind a block that 0.18 dropped;
//   - offsets 1298..1354, new in 0.18, which 0.20 keeps and extends by one field; its reserved bytes
//     (RESERVED entries) are written by no conversion.
// The layouts declare their members from these lists and check each member's offset against them;
// the conversions and the sample maker walk the fields with the visitors at the end.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "records/record_types.h"

namespace quorvex {

// The declared ranges of the three ranged fields. The older layouts held them as signed 8-bit
// numbers, and ByteRange reads them so.
inline constexpr ByteRange kByte0063Range{0, 9};
inline constexpr ByteRange kBytes0272Range{0, 14};
inline constexpr ByteRange kByte0714Range{0, 10};

// What a visitor is told about a field besides its members.
struct PlayerField {
  std::string_view name;
  const ByteRange* range;  // the declared range, of each element for an array; nullptr for none
};

}  // namespace quorvex

#define QUORVEX_PLAYER_FIELDS_0000_0153(FIELD) \
  FIELD(text30_0000, 0, nullptr, CountedString<30>)   \
  FIELD(text30_0031, 31, nullptr, CountedString<30>)  \
  FIELD(char_0062, 62, nullptr, Byte)                 \
  FIELD(byte_0063, 63, &kByte0063Range, Byte)         \
  FIELD(int16_0064, 64, nullptr, Int16)               \
  FIELD(int32_0066, 66, nullptr, Int32)               \
  FIELD(int32_0070, 70, nullptr, Int32)               \
  FIELD(int32_0074, 74, nullptr, Int32)               \
  FIELD(int32_0078, 78, nullptr, Int32)               \
  FIELD(int32_0082, 82, nullptr, Int32)               \
  FIELD(int32_0086, 86, nullptr, Int32)               \
  FIELD(int32_0090, 90, nullptr, Int32)               \
  FIELD(int16_0094, 94, nullptr, Int16)               \
  FIELD(int32_0096, 96, nullptr, Int32)               \
  FIELD(int32_0100, 100, nullptr, Int32)              \
  FIELD(int32_0104, 104, nullptr, Int32)              \
  FIELD(byte_0108, 108, nullptr, Byte)                \
  FIELD(int32_0109, 109, nullptr, Int32)              \
  FIELD(int32_0113, 113, nullptr, Int32)              \
  FIELD(int16_0117, 117, nullptr, Int16)              \
  FIELD(int16_0119, 119, nullptr, Int16)              \
  FIELD(int16_0121, 121, nullptr, Int16)              \
  FIELD(int16_0123, 123, nullptr, Int16)              \
  FIELD(byte_0125, 125, nullptr, Byte)                \
  FIELD(int16_0126, 126, nullptr, Int16)              \
  FIELD(text25_0128, 128, nullptr, CountedString<25>)

#define QUORVEX_PLAYER_FIELDS_0154_1297(FIELD) \
  FIELD(text20_0154, 154, nullptr, CountedString<20>)                 \
  FIELD(int16_0175, 175, nullptr, Int16)                              \
  FIELD(int16_0177, 177, nullptr, Int16)                              \
  FIELD(byte_0179, 179, nullptr, Byte)                                \
  FIELD(int16_0180, 180, nullptr, Int16)                              \
  FIELD(int16_0182, 182, nullptr, Int16)                              \
  FIELD(int16_0184, 184, nullptr, Int16)                              \
  FIELD(byte_0186, 186, nullptr, Byte)                                \
  FIELD(int16_0187, 187, nullptr, Int16)                              \
  FIELD(int16_0189, 189, nullptr, Int16)                              \
  FIELD(int16_0191, 191, nullptr, Int16)                              \
  FIELD(int16_0193, 193, nullptr, Int16)                              \
  FIELD(int16_0195, 195, nullptr, Int16)                              \
  FIELD(int16_0197, 197, nullptr, Int16)                              \
  FIELD(int32_0199, 199, nullptr, Int32)                              \
  FIELD(int32_0203, 203, nullptr, Int32)                              \
  FIELD(int32_0207, 207, nullptr, Int32)                              \
  FIELD(int32_0211, 211, nullptr, Int32)                              \
  FIELD(int32_0215, 215, nullptr, Int32)                              \
  FIELD(int32_0219, 219, nullptr, Int32)                              \
  FIELD(int32_0223, 223, nullptr, Int32)                              \
  FIELD(int32_0227, 227, nullptr, Int32)                              \
  FIELD(int32_0231, 231, nullptr, Int32)                              \
  FIELD(byte_0235, 235, nullptr, Byte)                                \
  FIELD(byte_0236, 236, nullptr, Byte)                                \
  FIELD(byte_0237, 237, nullptr, Byte)                                \
  FIELD(byte_0238, 238, nullptr, Byte)                                \
  FIELD(byte_0239, 239, nullptr, Byte)                                \
  FIELD(int16_0240, 240, nullptr, Int16)                              \
  FIELD(int16s_0242, 242, nullptr, std::array<Int16, 15>)             \
  FIELD(bytes_0272, 272, &kBytes0272Range, std::array<Byte, 15>)      \
  FIELD(texts70_0287, 287, nullptr, std::array<CountedString<70>, 6>) \
  FIELD(byte_0713, 713, nullptr, Byte)                                \
  FIELD(byte_0714, 714, &kByte0714Range, Byte)                        \
  FIELD(int16_0715, 715, nullptr, Int16)                              \
  FIELD(int16_0717, 717, nullptr, Int16)                              \
  FIELD(byte_0719, 719, nullptr, Byte)                                \
  FIELD(int16_0720, 720, nullptr, Int16)                              \
  FIELD(int16_0722, 722, nullptr, Int16)                              \
  FIELD(int16_0724, 724, nullptr, Int16)                              \
  FIELD(int16_0726, 726, nullptr, Int16)                              \
  FIELD(texts70_0728, 728, nullptr, std::array<CountedString<70>, 4>) \
  FIELD(int16_1012, 1012, nullptr, Int16)                             \
  FIELD(pairs_1014, 1014, nullptr, std::array<BytePair, 12>)          \
  FIELD(int16s_1038, 1038, nullptr, std::array<Int16, 14>)            \
  FIELD(int16_1066, 1066, nullptr, Int16)                             \
  FIELD(int16_1068, 1068, nullptr, Int16)                             \
  FIELD(int16_1070, 1070, nullptr, Int16)                             \
  FIELD(int16_1072, 1072, nullptr, Int16)                             \
  FIELD(int16_1074, 1074, nullptr, Int16)                             \
  FIELD(int16_1076, 1076, nullptr, Int16)                             \
  FIELD(int16_1078, 1078, nullptr, Int16)                             \
  FIELD(int16_1080, 1080, nullptr, Int16)                             \
  FIELD(int16_1082, 1082, nullptr, Int16)                             \
  FIELD(int16_1084, 1084, nullptr, Int16)                             \
  FIELD(int16_1086, 1086, nullptr, Int16)                             \
  FIELD(int16_1088, 1088, nullptr, Int16)                             \
  FIELD(int16_1090, 1090, nullptr, Int16)                             \
  FIELD(int16_1092, 1092, nullptr, Int16)                             \
  FIELD(int16_1094, 1094, nullptr, Int16)                             \
  FIELD(int16_1096, 1096, nullptr, Int16)                             \
  FIELD(int16_1098, 1098, nullptr, Int16)                             \
  FIELD(byte_1100, 1100, nullptr, Byte)                               \
  FIELD(text70_1101, 1101, nullptr, CountedString<70>)                \
  FIELD(int16_1172, 1172, nullptr, Int16)                             \
  FIELD(byte_1174, 1174, nullptr, Byte)                               \
  FIELD(int32_1175, 1175, nullptr, Int32)                             \
  FIELD(int32_1179, 1179, nullptr, Int32)                             \
  FIELD(byte_1183, 1183, nullptr, Byte)                               \
  FIELD(int32_1184, 1184, nullptr, Int32)                             \
  FIELD(int32_1188, 1188, nullptr, Int32)                             \
  FIELD(int32_1192, 1192, nullptr, Int32)                             \
  FIELD(int32_1196, 1196, nullptr, Int32)                             \
  FIELD(int32_1200, 1200, nullptr, Int32)                             \
  FIELD(int32_1204, 1204, nullptr, Int32)                             \
  FIELD(byte_1208, 1208, nullptr, Byte)                               \
  FIELD(int16_1209, 1209, nullptr, Int16)                             \
  FIELD(byte_1211, 1211, nullptr, Byte)                               \
  FIELD(byte_1212, 1212, nullptr, Byte)                               \
  FIELD(int16_1213, 1213, nullptr, Int16)                             \
  FIELD(int16_1215, 1215, nullptr, Int16)                             \
  FIELD(int16_1217, 1217, nullptr, Int16)                             \
  FIELD(int16_1219, 1219, nullptr, Int16)                             \
  FIELD(byte_1221, 1221, nullptr, Byte)                               \
  FIELD(byte_1222, 1222, nullptr, Byte)                               \
  FIELD(bytes_1223, 1223, nullptr, std::array<Byte, 20>)              \
  FIELD(byte_1243, 1243, nullptr, Byte)                               \
  FIELD(int32_1244, 1244, nullptr, Int32)                             \
  FIELD(byte_1248, 1248, nullptr, Byte)                               \
  FIELD(byte_1249, 1249, nullptr, Byte)                               \
  FIELD(int16_1250, 1250, nullptr, Int16)                             \
  FIELD(byte_1252, 1252, nullptr, Byte)                               \
  FIELD(int16_1253, 1253, nullptr, Int16)                             \
  FIELD(byte_1255, 1255, nullptr, Byte)                               \
  FIELD(text30_1256, 1256, nullptr, CountedString<30>)                \
  FIELD(int32_1287, 1287, nullptr, Int32)                             \
  FIELD(int32_1291, 1291, nullptr, Int32)                             \
  FIELD(byte_1295, 1295, nullptr, Byte)                               \
  FIELD(byte_1296, 1296, nullptr, Byte)                               \
  FIELD(byte_1297, 1297, nullptr, Byte)

#define QUORVEX_PLAYER_FIELDS_1298_1354(FIELD, RESERVED) \
  FIELD(byte_1298, 1298, nullptr, Byte)                          \
  FIELD(byte_1299, 1299, nullptr, Byte)                          \
  FIELD(byte_1300, 1300, nullptr, Byte)                          \
  FIELD(byte_1301, 1301, nullptr, Byte)                          \
  FIELD(byte_1302, 1302, nullptr, Byte)                          \
  FIELD(int16_1303, 1303, nullptr, Int16)                        \
  FIELD(byte_1305, 1305, nullptr, Byte)                          \
  FIELD(byte_1306, 1306, nullptr, Byte)                          \
  FIELD(byte_1307, 1307, nullptr, Byte)                          \
  FIELD(int16_1308, 1308, nullptr, Int16)                        \
  FIELD(int16_1310, 1310, nullptr, Int16)                        \
  FIELD(byte_1312, 1312, nullptr, Byte)                          \
  RESERVED(reserved16_1313, 1313, nullptr, std::array<Byte, 16>) \
  FIELD(byte_1329, 1329, nullptr, Byte)                          \
  FIELD(code15_1330, 1330, nullptr, CountedString<15>)           \
  FIELD(byte_1346, 1346, nullptr, Byte)                          \
  FIELD(int16_1347, 1347, nullptr, Int16)                        \
  FIELD(int16_1349, 1349, nullptr, Int16)                        \
  RESERVED(reserved2_1351, 1351, nullptr, std::array<Byte, 2>)   \
  FIELD(int16_1353, 1353, nullptr, Int16)

// A member that starts at zero, so that a record made without an initialiser is all zero.
#define QUORVEX_DECLARE_PLAYER_FIELD(name, offset, range, ...) __VA_ARGS__ name{};
#define QUORVEX_CHECK_PLAYER_FIELD(name, offset, range, ...) \
  static_assert(offsetof(Record, name) == (offset) + kShift, "the offset of " #name);
#define QUORVEX_VISIT_PLAYER_FIELD(name, offset, range, ...) visit(PlayerField{#name, range}, records.name...);
#define QUORVEX_SKIP_PLAYER_FIELD(name, offset, range, ...)

namespace quorvex {

// Whether `Record` holds the fields of each run at their offsets plus kShift; a field that does not
// fails the build with its name.
template <typename Record, std::size_t kShift>
constexpr bool playerFields0000To0153At() {
  QUORVEX_PLAYER_FIELDS_0000_0153(QUORVEX_CHECK_PLAYER_FIELD)
  return true;
}

template <typename Record, std::size_t kShift>
constexpr bool playerFields0154To1297At() {
  QUORVEX_PLAYER_FIELDS_0154_1297(QUORVEX_CHECK_PLAYER_FIELD)
  return true;
}

template <typename Record, std::size_t kShift>
constexpr bool playerFields1298To1354At() {
  QUORVEX_PLAYER_FIELDS_1298_1354(QUORVEX_CHECK_PLAYER_FIELD, QUORVEX_CHECK_PLAYER_FIELD)
  return true;
}

// Visits the fields text30_0000 to byte_1297, which every player layout since 0.17 holds, in layout
// order: visit(field, member of each record...). A field keeps its name in every layout, so the
// records may be of different layouts.
template <typename Visit, typename... Records>
void visitPlayerFieldsUpTo1297(Visit&& visit, Records&... records) {
  QUORVEX_PLAYER_FIELDS_0000_0153(QUORVEX_VISIT_PLAYER_FIELD)
  QUORVEX_PLAYER_FIELDS_0154_1297(QUORVEX_VISIT_PLAYER_FIELD)
}

// Visits the fields that 0.18 added, byte_1298 to int16_1353, in layout order, passing over the
// reserved bytes.
template <typename Visit, typename... Records>
void visitPlayerFieldsFrom1298(Visit&& visit, Records&... records) {
  QUORVEX_PLAYER_FIELDS_1298_1354(QUORVEX_VISIT_PLAYER_FIELD, QUORVEX_SKIP_PLAYER_FIELD)
}

}  // namespace quorvex
