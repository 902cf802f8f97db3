// The player record of version 0.18, 1355 bytes: one per player in DATA\USERS.DAT and one per
// non-player character in DATA\NPCS.DAT. Version 0.19 keeps this layout unchanged, so the upgrader
// reads its input records with it.
//
// The record is built from three runs of fields that the other player layouts share:
//   - the fields at 0..153, which 0.17 holds at the same offsets;
//   - the fields at 154..1297, which 0.17 holds 15 bytes further on, behind a block 0.18 dropped;
//   - the fields at 1298..1354, new in 0.18, which 0.20 keeps and extends by one field.
// Each run is a macro of member declarations, so every layout that has a run names its fields
// directly (`record.code15_1330`) and the offset checks need no nested member paths. The offsets in
// the comments and in the checks below are those of this layout.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "toolkit/record_types.h"

// Offsets 0..153. Every member starts at zero, so a record made without initialiser is all zero.
#define QUORVEX_PLAYER_FIELDS_0000_0153                                                            \
  CountedString<30> text30_0000{}; /* 0 */                                                         \
  CountedString<30> text30_0031{}; /* 31 */                                                        \
  Byte char_0062{};                /* 62 */                                                        \
  Byte byte_0063{};                /* 63, 0..9 */                                                  \
  Int16 int16_0064{};              /* 64 */                                                        \
  Int32 int32_0066{};              /* 66 */                                                        \
  Int32 int32_0070{};              /* 70 */                                                        \
  Int32 int32_0074{};              /* 74 */                                                        \
  Int32 int32_0078{};              /* 78 */                                                        \
  Int32 int32_0082{};              /* 82 */                                                        \
  Int32 int32_0086{};              /* 86 */                                                        \
  Int32 int32_0090{};              /* 90 */                                                        \
  Int16 int16_0094{};              /* 94 */                                                        \
  Int32 int32_0096{};              /* 96 */                                                        \
  Int32 int32_0100{};              /* 100 */                                                       \
  Int32 int32_0104{};              /* 104 */                                                       \
  Byte byte_0108{};                /* 108 */                                                       \
  Int32 int32_0109{};              /* 109 */                                                       \
  Int32 int32_0113{};              /* 113 */                                                       \
  Int16 int16_0117{};              /* 117 */                                                       \
  Int16 int16_0119{};              /* 119 */                                                       \
  Int16 int16_0121{};              /* 121 */                                                       \
  Int16 int16_0123{};              /* 123 */                                                       \
  Byte byte_0125{};                /* 125 */                                                       \
  Int16 int16_0126{};              /* 126 */                                                       \
  CountedString<25> text25_0128{}; /* 128 */

// Offsets 154..1297.
#define QUORVEX_PLAYER_FIELDS_0154_1297                                                            \
  CountedString<20> text20_0154{};                 /* 154 */                                       \
  Int16 int16_0175{};                              /* 175 */                                       \
  Int16 int16_0177{};                              /* 177 */                                       \
  Byte byte_0179{};                                /* 179 */                                       \
  Int16 int16_0180{};                              /* 180 */                                       \
  Int16 int16_0182{};                              /* 182 */                                       \
  Int16 int16_0184{};                              /* 184 */                                       \
  Byte byte_0186{};                                /* 186 */                                       \
  Int16 int16_0187{};                              /* 187 */                                       \
  Int16 int16_0189{};                              /* 189 */                                       \
  Int16 int16_0191{};                              /* 191 */                                       \
  Int16 int16_0193{};                              /* 193 */                                       \
  Int16 int16_0195{};                              /* 195 */                                       \
  Int16 int16_0197{};                              /* 197 */                                       \
  Int32 int32_0199{};                              /* 199 */                                       \
  Int32 int32_0203{};                              /* 203 */                                       \
  Int32 int32_0207{};                              /* 207 */                                       \
  Int32 int32_0211{};                              /* 211 */                                       \
  Int32 int32_0215{};                              /* 215 */                                       \
  Int32 int32_0219{};                              /* 219 */                                       \
  Int32 int32_0223{};                              /* 223 */                                       \
  Int32 int32_0227{};                              /* 227 */                                       \
  Int32 int32_0231{};                              /* 231 */                                       \
  Byte byte_0235{};                                /* 235 */                                       \
  Byte byte_0236{};                                /* 236 */                                       \
  Byte byte_0237{};                                /* 237 */                                       \
  Byte byte_0238{};                                /* 238 */                                       \
  Byte byte_0239{};                                /* 239 */                                       \
  Int16 int16_0240{};                              /* 240 */                                       \
  std::array<Int16, 15> int16s_0242{};             /* 242 */                                       \
  std::array<Byte, 15> bytes_0272{};               /* 272, each 0..14 */                           \
  std::array<CountedString<70>, 6> texts70_0287{}; /* 287 */                                       \
  Byte byte_0713{};                                /* 713 */                                       \
  Byte byte_0714{};                                /* 714, 0..10 */                                \
  Int16 int16_0715{};                              /* 715 */                                       \
  Int16 int16_0717{};                              /* 717 */                                       \
  Byte byte_0719{};                                /* 719 */                                       \
  Int16 int16_0720{};                              /* 720 */                                       \
  Int16 int16_0722{};                              /* 722 */                                       \
  Int16 int16_0724{};                              /* 724 */                                       \
  Int16 int16_0726{};                              /* 726 */                                       \
  std::array<CountedString<70>, 4> texts70_0728{}; /* 728 */                                       \
  Int16 int16_1012{};                              /* 1012 */                                      \
  std::array<BytePair, 12> pairs_1014{};           /* 1014 */                                      \
  std::array<Int16, 14> int16s_1038{};             /* 1038 */                                      \
  Int16 int16_1066{};                              /* 1066 */                                      \
  Int16 int16_1068{};                              /* 1068 */                                      \
  Int16 int16_1070{};                              /* 1070 */                                      \
  Int16 int16_1072{};                              /* 1072 */                                      \
  Int16 int16_1074{};                              /* 1074 */                                      \
  Int16 int16_1076{};                              /* 1076 */                                      \
  Int16 int16_1078{};                              /* 1078 */                                      \
  Int16 int16_1080{};                              /* 1080 */                                      \
  Int16 int16_1082{};                              /* 1082 */                                      \
  Int16 int16_1084{};                              /* 1084 */                                      \
  Int16 int16_1086{};                              /* 1086 */                                      \
  Int16 int16_1088{};                              /* 1088 */                                      \
  Int16 int16_1090{};                              /* 1090 */                                      \
  Int16 int16_1092{};                              /* 1092 */                                      \
  Int16 int16_1094{};                              /* 1094 */                                      \
  Int16 int16_1096{};                              /* 1096 */                                      \
  Int16 int16_1098{};                              /* 1098 */                                      \
  Byte byte_1100{};                                /* 1100 */                                      \
  CountedString<70> text70_1101{};                 /* 1101 */                                      \
  Int16 int16_1172{};                              /* 1172 */                                      \
  Byte byte_1174{};                                /* 1174 */                                      \
  Int32 int32_1175{};                              /* 1175 */                                      \
  Int32 int32_1179{};                              /* 1179 */                                      \
  Byte byte_1183{};                                /* 1183 */                                      \
  Int32 int32_1184{};                              /* 1184 */                                      \
  Int32 int32_1188{};                              /* 1188 */                                      \
  Int32 int32_1192{};                              /* 1192 */                                      \
  Int32 int32_1196{};                              /* 1196 */                                      \
  Int32 int32_1200{};                              /* 1200 */                                      \
  Int32 int32_1204{};                              /* 1204 */                                      \
  Byte byte_1208{};                                /* 1208 */                                      \
  Int16 int16_1209{};                              /* 1209 */                                      \
  Byte byte_1211{};                                /* 1211 */                                      \
  Byte byte_1212{};                                /* 1212 */                                      \
  Int16 int16_1213{};                              /* 1213 */                                      \
  Int16 int16_1215{};                              /* 1215 */                                      \
  Int16 int16_1217{};                              /* 1217 */                                      \
  Int16 int16_1219{};                              /* 1219 */                                      \
  Byte byte_1221{};                                /* 1221 */                                      \
  Byte byte_1222{};                                /* 1222 */                                      \
  std::array<Byte, 20> bytes_1223{};               /* 1223 */                                      \
  Byte byte_1243{};                                /* 1243 */                                      \
  Int32 int32_1244{};                              /* 1244 */                                      \
  Byte byte_1248{};                                /* 1248 */                                      \
  Byte byte_1249{};                                /* 1249 */                                      \
  Int16 int16_1250{};                              /* 1250 */                                      \
  Byte byte_1252{};                                /* 1252 */                                      \
  Int16 int16_1253{};                              /* 1253 */                                      \
  Byte byte_1255{};                                /* 1255 */                                      \
  CountedString<30> text30_1256{};                 /* 1256 */                                      \
  Int32 int32_1287{};                              /* 1287 */                                      \
  Int32 int32_1291{};                              /* 1291 */                                      \
  Byte byte_1295{};                                /* 1295 */                                      \
  Byte byte_1296{};                                /* 1296 */                                      \
  Byte byte_1297{};                                /* 1297 */

// Offsets 1298..1354, new in 0.18. The reserved bytes are written by no conversion.
#define QUORVEX_PLAYER_FIELDS_1298_1354                                                            \
  Byte byte_1298{};                       /* 1298 */                                               \
  Byte byte_1299{};                       /* 1299 */                                               \
  Byte byte_1300{};                       /* 1300 */                                               \
  Byte byte_1301{};                       /* 1301 */                                               \
  Byte byte_1302{};                       /* 1302 */                                               \
  Int16 int16_1303{};                     /* 1303 */                                               \
  Byte byte_1305{};                       /* 1305 */                                               \
  Byte byte_1306{};                       /* 1306 */                                               \
  Byte byte_1307{};                       /* 1307 */                                               \
  Int16 int16_1308{};                     /* 1308 */                                               \
  Int16 int16_1310{};                     /* 1310 */                                               \
  Byte byte_1312{};                       /* 1312 */                                               \
  std::array<Byte, 16> reserved16_1313{}; /* 1313 */                                               \
  Byte byte_1329{};                       /* 1329 */                                               \
  CountedString<15> code15_1330{};        /* 1330, a random code text */                           \
  Byte byte_1346{};                       /* 1346 */                                               \
  Int16 int16_1347{};                     /* 1347 */                                               \
  Int16 int16_1349{};                     /* 1349 */                                               \
  std::array<Byte, 2> reserved2_1351{};   /* 1351 */                                               \
  Int16 int16_1353{};                     /* 1353 */

// Checks that `Record` holds every field of this layout at its offset. PlayerRecordV20 begins with
// the same fields and is checked with it too.
#define QUORVEX_CHECK_PLAYER_OFFSETS_V18(Record)                                                   \
  static_assert(offsetof(Record, text30_0000) == 0);                                               \
  static_assert(offsetof(Record, text30_0031) == 31);                                              \
  static_assert(offsetof(Record, char_0062) == 62);                                                \
  static_assert(offsetof(Record, byte_0063) == 63);                                                \
  static_assert(offsetof(Record, int16_0064) == 64);                                               \
  static_assert(offsetof(Record, int32_0066) == 66);                                               \
  static_assert(offsetof(Record, int32_0070) == 70);                                               \
  static_assert(offsetof(Record, int32_0074) == 74);                                               \
  static_assert(offsetof(Record, int32_0078) == 78);                                               \
  static_assert(offsetof(Record, int32_0082) == 82);                                               \
  static_assert(offsetof(Record, int32_0086) == 86);                                               \
  static_assert(offsetof(Record, int32_0090) == 90);                                               \
  static_assert(offsetof(Record, int16_0094) == 94);                                               \
  static_assert(offsetof(Record, int32_0096) == 96);                                               \
  static_assert(offsetof(Record, int32_0100) == 100);                                              \
  static_assert(offsetof(Record, int32_0104) == 104);                                              \
  static_assert(offsetof(Record, byte_0108) == 108);                                               \
  static_assert(offsetof(Record, int32_0109) == 109);                                              \
  static_assert(offsetof(Record, int32_0113) == 113);                                              \
  static_assert(offsetof(Record, int16_0117) == 117);                                              \
  static_assert(offsetof(Record, int16_0119) == 119);                                              \
  static_assert(offsetof(Record, int16_0121) == 121);                                              \
  static_assert(offsetof(Record, int16_0123) == 123);                                              \
  static_assert(offsetof(Record, byte_0125) == 125);                                               \
  static_assert(offsetof(Record, int16_0126) == 126);                                              \
  static_assert(offsetof(Record, text25_0128) == 128);                                             \
  static_assert(offsetof(Record, text20_0154) == 154);                                             \
  static_assert(offsetof(Record, int16_0175) == 175);                                              \
  static_assert(offsetof(Record, int16_0177) == 177);                                              \
  static_assert(offsetof(Record, byte_0179) == 179);                                               \
  static_assert(offsetof(Record, int16_0180) == 180);                                              \
  static_assert(offsetof(Record, int16_0182) == 182);                                              \
  static_assert(offsetof(Record, int16_0184) == 184);                                              \
  static_assert(offsetof(Record, byte_0186) == 186);                                               \
  static_assert(offsetof(Record, int16_0187) == 187);                                              \
  static_assert(offsetof(Record, int16_0189) == 189);                                              \
  static_assert(offsetof(Record, int16_0191) == 191);                                              \
  static_assert(offsetof(Record, int16_0193) == 193);                                              \
  static_assert(offsetof(Record, int16_0195) == 195);                                              \
  static_assert(offsetof(Record, int16_0197) == 197);                                              \
  static_assert(offsetof(Record, int32_0199) == 199);                                              \
  static_assert(offsetof(Record, int32_0203) == 203);                                              \
  static_assert(offsetof(Record, int32_0207) == 207);                                              \
  static_assert(offsetof(Record, int32_0211) == 211);                                              \
  static_assert(offsetof(Record, int32_0215) == 215);                                              \
  static_assert(offsetof(Record, int32_0219) == 219);                                              \
  static_assert(offsetof(Record, int32_0223) == 223);                                              \
  static_assert(offsetof(Record, int32_0227) == 227);                                              \
  static_assert(offsetof(Record, int32_0231) == 231);                                              \
  static_assert(offsetof(Record, byte_0235) == 235);                                               \
  static_assert(offsetof(Record, byte_0236) == 236);                                               \
  static_assert(offsetof(Record, byte_0237) == 237);                                               \
  static_assert(offsetof(Record, byte_0238) == 238);                                               \
  static_assert(offsetof(Record, byte_0239) == 239);                                               \
  static_assert(offsetof(Record, int16_0240) == 240);                                              \
  static_assert(offsetof(Record, int16s_0242) == 242);                                             \
  static_assert(offsetof(Record, bytes_0272) == 272);                                              \
  static_assert(offsetof(Record, texts70_0287) == 287);                                            \
  static_assert(offsetof(Record, byte_0713) == 713);                                               \
  static_assert(offsetof(Record, byte_0714) == 714);                                               \
  static_assert(offsetof(Record, int16_0715) == 715);                                              \
  static_assert(offsetof(Record, int16_0717) == 717);                                              \
  static_assert(offsetof(Record, byte_0719) == 719);                                               \
  static_assert(offsetof(Record, int16_0720) == 720);                                              \
  static_assert(offsetof(Record, int16_0722) == 722);                                              \
  static_assert(offsetof(Record, int16_0724) == 724);                                              \
  static_assert(offsetof(Record, int16_0726) == 726);                                              \
  static_assert(offsetof(Record, texts70_0728) == 728);                                            \
  static_assert(offsetof(Record, int16_1012) == 1012);                                             \
  static_assert(offsetof(Record, pairs_1014) == 1014);                                             \
  static_assert(offsetof(Record, int16s_1038) == 1038);                                            \
  static_assert(offsetof(Record, int16_1066) == 1066);                                             \
  static_assert(offsetof(Record, int16_1068) == 1068);                                             \
  static_assert(offsetof(Record, int16_1070) == 1070);                                             \
  static_assert(offsetof(Record, int16_1072) == 1072);                                             \
  static_assert(offsetof(Record, int16_1074) == 1074);                                             \
  static_assert(offsetof(Record, int16_1076) == 1076);                                             \
  static_assert(offsetof(Record, int16_1078) == 1078);                                             \
  static_assert(offsetof(Record, int16_1080) == 1080);                                             \
  static_assert(offsetof(Record, int16_1082) == 1082);                                             \
  static_assert(offsetof(Record, int16_1084) == 1084);                                             \
  static_assert(offsetof(Record, int16_1086) == 1086);                                             \
  static_assert(offsetof(Record, int16_1088) == 1088);                                             \
  static_assert(offsetof(Record, int16_1090) == 1090);                                             \
  static_assert(offsetof(Record, int16_1092) == 1092);                                             \
  static_assert(offsetof(Record, int16_1094) == 1094);                                             \
  static_assert(offsetof(Record, int16_1096) == 1096);                                             \
  static_assert(offsetof(Record, int16_1098) == 1098);                                             \
  static_assert(offsetof(Record, byte_1100) == 1100);                                              \
  static_assert(offsetof(Record, text70_1101) == 1101);                                            \
  static_assert(offsetof(Record, int16_1172) == 1172);                                             \
  static_assert(offsetof(Record, byte_1174) == 1174);                                              \
  static_assert(offsetof(Record, int32_1175) == 1175);                                             \
  static_assert(offsetof(Record, int32_1179) == 1179);                                             \
  static_assert(offsetof(Record, byte_1183) == 1183);                                              \
  static_assert(offsetof(Record, int32_1184) == 1184);                                             \
  static_assert(offsetof(Record, int32_1188) == 1188);                                             \
  static_assert(offsetof(Record, int32_1192) == 1192);                                             \
  static_assert(offsetof(Record, int32_1196) == 1196);                                             \
  static_assert(offsetof(Record, int32_1200) == 1200);                                             \
  static_assert(offsetof(Record, int32_1204) == 1204);                                             \
  static_assert(offsetof(Record, byte_1208) == 1208);                                              \
  static_assert(offsetof(Record, int16_1209) == 1209);                                             \
  static_assert(offsetof(Record, byte_1211) == 1211);                                              \
  static_assert(offsetof(Record, byte_1212) == 1212);                                              \
  static_assert(offsetof(Record, int16_1213) == 1213);                                             \
  static_assert(offsetof(Record, int16_1215) == 1215);                                             \
  static_assert(offsetof(Record, int16_1217) == 1217);                                             \
  static_assert(offsetof(Record, int16_1219) == 1219);                                             \
  static_assert(offsetof(Record, byte_1221) == 1221);                                              \
  static_assert(offsetof(Record, byte_1222) == 1222);                                              \
  static_assert(offsetof(Record, bytes_1223) == 1223);                                             \
  static_assert(offsetof(Record, byte_1243) == 1243);                                              \
  static_assert(offsetof(Record, int32_1244) == 1244);                                             \
  static_assert(offsetof(Record, byte_1248) == 1248);                                              \
  static_assert(offsetof(Record, byte_1249) == 1249);                                              \
  static_assert(offsetof(Record, int16_1250) == 1250);                                             \
  static_assert(offsetof(Record, byte_1252) == 1252);                                              \
  static_assert(offsetof(Record, int16_1253) == 1253);                                             \
  static_assert(offsetof(Record, byte_1255) == 1255);                                              \
  static_assert(offsetof(Record, text30_1256) == 1256);                                            \
  static_assert(offsetof(Record, int32_1287) == 1287);                                             \
  static_assert(offsetof(Record, int32_1291) == 1291);                                             \
  static_assert(offsetof(Record, byte_1295) == 1295);                                              \
  static_assert(offsetof(Record, byte_1296) == 1296);                                              \
  static_assert(offsetof(Record, byte_1297) == 1297);                                              \
  static_assert(offsetof(Record, byte_1298) == 1298);                                              \
  static_assert(offsetof(Record, byte_1299) == 1299);                                              \
  static_assert(offsetof(Record, byte_1300) == 1300);                                              \
  static_assert(offsetof(Record, byte_1301) == 1301);                                              \
  static_assert(offsetof(Record, byte_1302) == 1302);                                              \
  static_assert(offsetof(Record, int16_1303) == 1303);                                             \
  static_assert(offsetof(Record, byte_1305) == 1305);                                              \
  static_assert(offsetof(Record, byte_1306) == 1306);                                              \
  static_assert(offsetof(Record, byte_1307) == 1307);                                              \
  static_assert(offsetof(Record, int16_1308) == 1308);                                             \
  static_assert(offsetof(Record, int16_1310) == 1310);                                             \
  static_assert(offsetof(Record, byte_1312) == 1312);                                              \
  static_assert(offsetof(Record, reserved16_1313) == 1313);                                        \
  static_assert(offsetof(Record, byte_1329) == 1329);                                              \
  static_assert(offsetof(Record, code15_1330) == 1330);                                            \
  static_assert(offsetof(Record, byte_1346) == 1346);                                              \
  static_assert(offsetof(Record, int16_1347) == 1347);                                             \
  static_assert(offsetof(Record, int16_1349) == 1349);                                             \
  static_assert(offsetof(Record, reserved2_1351) == 1351);                                         \
  static_assert(offsetof(Record, int16_1353) == 1353)

namespace quorvex {

// The members come from the three macros alone, so a field is added, removed or resized in a macro
// above and not here, and a change to a shared run reaches the other layouts that expand it.
// Because the macros expand into plain member declarations and not into nested structs,
// `record.int32_0109` is a direct member and `offsetof` can name it. The `{}` initialisers zero a
// record that is declared without an initialiser; they don't run when bytes are copied over an
// existing record. A virtual function would add hidden bytes and break the checks below.
struct PlayerRecordV18 {
  // Members are laid out in the order of declaration, so the order of these three lines is the
  // file layout. Each run must end just where the next one starts: `text25_0128` takes 26 bytes,
  // one more than its capacity, so 128 + 26 = 154, the offset of `text20_0154`; `byte_1297` takes
  // one byte, so the third run starts at 1298. Swapping two lines would move whole runs and fail
  // the offset checks. The lines carry no semicolon because the last member in each macro brings
  // its own.
  QUORVEX_PLAYER_FIELDS_0000_0153
  QUORVEX_PLAYER_FIELDS_0154_1297
  QUORVEX_PLAYER_FIELDS_1298_1354
};

// The last field starts at 1353 and takes two bytes, so 1353 + 2 = 1355 with no padding at the
// end. This check covers what the offset checks can't see: a field appended after `int16_1353`, or
// a wider type for that last field, would leave each listed offset as it is and still lengthen the
// record. The size is also the step between elements of an array of records, 0, 1355, 2710 and so
// on, so one extra byte would shift the second record by one and the third by two.
static_assert(sizeof(PlayerRecordV18) == 1355);
// Many multi-byte fields sit at odd offsets, such as `int32_0109` at 109 and `int16_0117` at 117,
// and this works only while each member type has alignment 1. A plain 4-byte integer that needs
// alignment 4 would be pushed from 109 to 112 and would raise the alignment of the whole struct
// with it. An odd size such as 1355 already implies alignment 1, since a size is a multiple of the
// alignment, but this check names the cause when a member type is the culprit. It also means that
// a record may start at any byte address, for example at 1355 within a buffer.
static_assert(alignof(PlayerRecordV18) == 1);
// This is what permits a record to be filled from raw bytes, or turned into them, with `memcpy` or
// an equivalent block copy. The `{}` initialisers don't spoil it: they make the default
// constructor non-trivial, but trivial copyability depends on the copy and move operations and the
// destructor. A member such as `std::string`, or a destructor written by hand, would fail here. A
// block copy checks no values, so a byte of 200 can land in `byte_0063` although its declared
// range ends at 9; ranges have to be tested apart from the copy.
static_assert(std::is_trivially_copyable_v<PlayerRecordV18>);
// The size check alone would miss a change that keeps the total: swapping `int16_0117` and
// `int16_0119` still gives 1355 bytes, but both offsets fail here. An array is checked by its
// start, and its length by the start of the next field: `texts70_0287` holds 6 texts of 71 bytes,
// so 287 + 426 = 713, where `byte_0713` must begin. When many of these checks fail together, look
// at the member just before the first failing one, since a field that grows moves all that follow
// it. The checks see positions and not types, so exchanging one two-byte type for another passes.
// The semicolon here ends the macro's last assertion.
QUORVEX_CHECK_PLAYER_OFFSETS_V18(PlayerRecordV18);

// The declared ranges of the three ranged fields. The older layouts held them as signed 8-bit
// numbers, and ByteRange reads them so.
inline constexpr ByteRange kByte0063Range{0, 9};
// The range applies to each of the 15 elements of `bytes_0272` on its own, not to their sum or to
// the array's length. Signed reading matters for bytes from 128 up: 0xFF counts as -1 and falls
// below the lower bound, where an unsigned reading would put 255 above the upper one. The field
// itself is a plain array of `Byte`, so nothing in the record ties it to this constant; code that
// wants the range enforced has to apply it, element by element.
inline constexpr ByteRange kBytes0272Range{0, 14};
// The constants are named after the offsets of this layout, although the field may lie elsewhere
// in another one: in 0.17 this field is still called `byte_0714` but sits at 714 + 15 = 729, and
// the elements of `bytes_0272` start at 287. `byte_0063` lies before the extra block and stays at
// 63. Zero is inside all three ranges, so a freshly made, all-zero record satisfies them. `inline
// constexpr` lets the header be included in several source files while each constant stays a
// single object.
inline constexpr ByteRange kByte0714Range{0, 10};

}  // namespace quorvex
