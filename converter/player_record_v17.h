// The player record of version 0.17, 1313 bytes, as the converter reads it from DATA\USERS.DAT and
// DATA\NPCS.DAT.
//
// Its fields bear the names of the 0.18 fields they become. The fields of 0.18 offsets 0..153 sit at
// the same offsets here; then comes a 15-byte block that 0.18 no longer has, and behind it the fields
// that 0.18 holds at 154..1297, here 15 bytes further on (169..1312). The ranged fields byte_0063,
// bytes_0272 and byte_0714 hold signed 8-bit numbers in this layout.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "converter/shared/player_record_v18.h"
#include "toolkit/record_types.h"

namespace quorvex {

// The struct lies over the stored bytes one for one, so the position of a member is part of the
// file format. The shared carrying code finds members by name, so a name has to mean the same
// value in both layouts while its offset may differ. From text20_0154 on, the number in a name is
// the 0.18 offset and 15 must be added for the offset here: int16_0240 sits at 255.
struct PlayerRecordV17 {
  // Declares the members from text30_0000 to text25_0128, which fill bytes 0 to 153. No semicolon
  // follows because the expansion has to end its last declaration itself, or the array below would
  // not parse.
  QUORVEX_PLAYER_FIELDS_0000_0153
  std::array<Byte, 15> dropped15_0154{};  // no 0.18 counterpart: never read
  // Declares the members from text20_0154 to byte_1297. They must come after the dropped block:
  // its 15 bytes are what pushes them from 154..1297 to 169..1312, with no offset written out
  // anywhere in the struct.
  QUORVEX_PLAYER_FIELDS_0154_1297
};

// The carried fields take 1298 bytes (0 to 1297 in 0.18 terms) and the dropped block 15, which
// makes 1313. Records follow one another by this size, so a wrong total would shift each later
// record of a file further than the one before.
static_assert(sizeof(PlayerRecordV17) == 1313);
// Alignment 1 rules out padding between members and at the end. It also lets a record be read
// wherever it lies in a buffer; with natural alignment int32_0066 would move from 66 to 68 and
// everything behind it would follow.
static_assert(alignof(PlayerRecordV17) == 1);
// Trivial copying is what makes it valid to fill a record from raw file bytes, or to take its
// bytes out again, with a plain memory copy.
static_assert(std::is_trivially_copyable_v<PlayerRecordV17>);

// The offsets of this layout, member by member.
static_assert(offsetof(PlayerRecordV17, text30_0000) == 0);
// A text takes one byte more than its capacity, for the length in front: text30_0000 covers 0 to
// 30, so the next text starts at 31.
static_assert(offsetof(PlayerRecordV17, text30_0031) == 31);
static_assert(offsetof(PlayerRecordV17, char_0062) == 62);
static_assert(offsetof(PlayerRecordV17, byte_0063) == 63);
static_assert(offsetof(PlayerRecordV17, int16_0064) == 64);
// The total size alone would not notice two members of equal size changing places. These checks
// do, because each ties a name to its own offset.
static_assert(offsetof(PlayerRecordV17, int32_0066) == 66);
static_assert(offsetof(PlayerRecordV17, int32_0070) == 70);
static_assert(offsetof(PlayerRecordV17, int32_0074) == 74);
static_assert(offsetof(PlayerRecordV17, int32_0078) == 78);
static_assert(offsetof(PlayerRecordV17, int32_0082) == 82);
static_assert(offsetof(PlayerRecordV17, int32_0086) == 86);
static_assert(offsetof(PlayerRecordV17, int32_0090) == 90);
static_assert(offsetof(PlayerRecordV17, int16_0094) == 94);
static_assert(offsetof(PlayerRecordV17, int32_0096) == 96);
static_assert(offsetof(PlayerRecordV17, int32_0100) == 100);
static_assert(offsetof(PlayerRecordV17, int32_0104) == 104);
static_assert(offsetof(PlayerRecordV17, byte_0108) == 108);
// Multi-byte numbers may start at odd offsets, as here, so they cannot be declared as native
// integers without upsetting the layout.
static_assert(offsetof(PlayerRecordV17, int32_0109) == 109);
static_assert(offsetof(PlayerRecordV17, int32_0113) == 113);
static_assert(offsetof(PlayerRecordV17, int16_0117) == 117);
static_assert(offsetof(PlayerRecordV17, int16_0119) == 119);
static_assert(offsetof(PlayerRecordV17, int16_0121) == 121);
static_assert(offsetof(PlayerRecordV17, int16_0123) == 123);
static_assert(offsetof(PlayerRecordV17, byte_0125) == 125);
static_assert(offsetof(PlayerRecordV17, int16_0126) == 126);
static_assert(offsetof(PlayerRecordV17, text25_0128) == 128);
// text25_0128 takes 26 bytes and ends at 153, so the block starts at the very number its name
// carries and covers 154 to 168.
static_assert(offsetof(PlayerRecordV17, dropped15_0154) == 154);
// The first member whose offset and name part ways: 154 + 15 = 169. The same difference holds for
// each check from here to the last.
static_assert(offsetof(PlayerRecordV17, text20_0154) == 169);
static_assert(offsetof(PlayerRecordV17, int16_0175) == 190);
static_assert(offsetof(PlayerRecordV17, int16_0177) == 192);
static_assert(offsetof(PlayerRecordV17, byte_0179) == 194);
static_assert(offsetof(PlayerRecordV17, int16_0180) == 195);
static_assert(offsetof(PlayerRecordV17, int16_0182) == 197);
static_assert(offsetof(PlayerRecordV17, int16_0184) == 199);
static_assert(offsetof(PlayerRecordV17, byte_0186) == 201);
static_assert(offsetof(PlayerRecordV17, int16_0187) == 202);
static_assert(offsetof(PlayerRecordV17, int16_0189) == 204);
static_assert(offsetof(PlayerRecordV17, int16_0191) == 206);
static_assert(offsetof(PlayerRecordV17, int16_0193) == 208);
static_assert(offsetof(PlayerRecordV17, int16_0195) == 210);
static_assert(offsetof(PlayerRecordV17, int16_0197) == 212);
static_assert(offsetof(PlayerRecordV17, int32_0199) == 214);
static_assert(offsetof(PlayerRecordV17, int32_0203) == 218);
static_assert(offsetof(PlayerRecordV17, int32_0207) == 222);
static_assert(offsetof(PlayerRecordV17, int32_0211) == 226);
static_assert(offsetof(PlayerRecordV17, int32_0215) == 230);
static_assert(offsetof(PlayerRecordV17, int32_0219) == 234);
static_assert(offsetof(PlayerRecordV17, int32_0223) == 238);
static_assert(offsetof(PlayerRecordV17, int32_0227) == 242);
static_assert(offsetof(PlayerRecordV17, int32_0231) == 246);
static_assert(offsetof(PlayerRecordV17, byte_0235) == 250);
static_assert(offsetof(PlayerRecordV17, byte_0236) == 251);
static_assert(offsetof(PlayerRecordV17, byte_0237) == 252);
static_assert(offsetof(PlayerRecordV17, byte_0238) == 253);
static_assert(offsetof(PlayerRecordV17, byte_0239) == 254);
static_assert(offsetof(PlayerRecordV17, int16_0240) == 255);
// Fifteen 16-bit numbers, 30 bytes, reaching up to 286.
static_assert(offsetof(PlayerRecordV17, int16s_0242) == 257);
// One of the ranged fields: 15 single bytes, 287 to 301, each holding a value of its own that is
// checked separately.
static_assert(offsetof(PlayerRecordV17, bytes_0272) == 287);
// Six texts of capacity 70, each 71 bytes with its length byte: 6 * 71 = 426, and 302 + 426 = 728,
// where byte_0713 follows.
static_assert(offsetof(PlayerRecordV17, texts70_0287) == 302);
static_assert(offsetof(PlayerRecordV17, byte_0713) == 728);
static_assert(offsetof(PlayerRecordV17, byte_0714) == 729);
static_assert(offsetof(PlayerRecordV17, int16_0715) == 730);
static_assert(offsetof(PlayerRecordV17, int16_0717) == 732);
static_assert(offsetof(PlayerRecordV17, byte_0719) == 734);
static_assert(offsetof(PlayerRecordV17, int16_0720) == 735);
static_assert(offsetof(PlayerRecordV17, int16_0722) == 737);
static_assert(offsetof(PlayerRecordV17, int16_0724) == 739);
static_assert(offsetof(PlayerRecordV17, int16_0726) == 741);
// Four texts of 71 bytes: 743 + 284 = 1027.
static_assert(offsetof(PlayerRecordV17, texts70_0728) == 743);
static_assert(offsetof(PlayerRecordV17, int16_1012) == 1027);
// The pairs take 24 bytes together, up to 1052.
static_assert(offsetof(PlayerRecordV17, pairs_1014) == 1029);
// Fourteen 16-bit numbers, 28 bytes, so int16_1066 follows at 1081.
static_assert(offsetof(PlayerRecordV17, int16s_1038) == 1053);
static_assert(offsetof(PlayerRecordV17, int16_1066) == 1081);
static_assert(offsetof(PlayerRecordV17, int16_1068) == 1083);
static_assert(offsetof(PlayerRecordV17, int16_1070) == 1085);
static_assert(offsetof(PlayerRecordV17, int16_1072) == 1087);
static_assert(offsetof(PlayerRecordV17, int16_1074) == 1089);
static_assert(offsetof(PlayerRecordV17, int16_1076) == 1091);
static_assert(offsetof(PlayerRecordV17, int16_1078) == 1093);
static_assert(offsetof(PlayerRecordV17, int16_1080) == 1095);
static_assert(offsetof(PlayerRecordV17, int16_1082) == 1097);
static_assert(offsetof(PlayerRecordV17, int16_1084) == 1099);
static_assert(offsetof(PlayerRecordV17, int16_1086) == 1101);
static_assert(offsetof(PlayerRecordV17, int16_1088) == 1103);
static_assert(offsetof(PlayerRecordV17, int16_1090) == 1105);
static_assert(offsetof(PlayerRecordV17, int16_1092) == 1107);
static_assert(offsetof(PlayerRecordV17, int16_1094) == 1109);
static_assert(offsetof(PlayerRecordV17, int16_1096) == 1111);
static_assert(offsetof(PlayerRecordV17, int16_1098) == 1113);
static_assert(offsetof(PlayerRecordV17, byte_1100) == 1115);
// A single text of capacity 70; with its length byte it ends at 1186.
static_assert(offsetof(PlayerRecordV17, text70_1101) == 1116);
static_assert(offsetof(PlayerRecordV17, int16_1172) == 1187);
static_assert(offsetof(PlayerRecordV17, byte_1174) == 1189);
static_assert(offsetof(PlayerRecordV17, int32_1175) == 1190);
static_assert(offsetof(PlayerRecordV17, int32_1179) == 1194);
static_assert(offsetof(PlayerRecordV17, byte_1183) == 1198);
static_assert(offsetof(PlayerRecordV17, int32_1184) == 1199);
static_assert(offsetof(PlayerRecordV17, int32_1188) == 1203);
static_assert(offsetof(PlayerRecordV17, int32_1192) == 1207);
static_assert(offsetof(PlayerRecordV17, int32_1196) == 1211);
static_assert(offsetof(PlayerRecordV17, int32_1200) == 1215);
static_assert(offsetof(PlayerRecordV17, int32_1204) == 1219);
static_assert(offsetof(PlayerRecordV17, byte_1208) == 1223);
static_assert(offsetof(PlayerRecordV17, int16_1209) == 1224);
static_assert(offsetof(PlayerRecordV17, byte_1211) == 1226);
static_assert(offsetof(PlayerRecordV17, byte_1212) == 1227);
static_assert(offsetof(PlayerRecordV17, int16_1213) == 1228);
static_assert(offsetof(PlayerRecordV17, int16_1215) == 1230);
static_assert(offsetof(PlayerRecordV17, int16_1217) == 1232);
static_assert(offsetof(PlayerRecordV17, int16_1219) == 1234);
static_assert(offsetof(PlayerRecordV17, byte_1221) == 1236);
static_assert(offsetof(PlayerRecordV17, byte_1222) == 1237);
// Twenty bytes, 1238 to 1257. Unlike bytes_0272 they have no range to keep.
static_assert(offsetof(PlayerRecordV17, bytes_1223) == 1238);
static_assert(offsetof(PlayerRecordV17, byte_1243) == 1258);
static_assert(offsetof(PlayerRecordV17, int32_1244) == 1259);
static_assert(offsetof(PlayerRecordV17, byte_1248) == 1263);
static_assert(offsetof(PlayerRecordV17, byte_1249) == 1264);
static_assert(offsetof(PlayerRecordV17, int16_1250) == 1265);
static_assert(offsetof(PlayerRecordV17, byte_1252) == 1267);
static_assert(offsetof(PlayerRecordV17, int16_1253) == 1268);
static_assert(offsetof(PlayerRecordV17, byte_1255) == 1270);
static_assert(offsetof(PlayerRecordV17, text30_1256) == 1271);
static_assert(offsetof(PlayerRecordV17, int32_1287) == 1302);
static_assert(offsetof(PlayerRecordV17, int32_1291) == 1306);
static_assert(offsetof(PlayerRecordV17, byte_1295) == 1310);
static_assert(offsetof(PlayerRecordV17, byte_1296) == 1311);
// The last byte of the record: 1312 + 1 gives the 1313 checked above, so nothing trails behind
// this member.
static_assert(offsetof(PlayerRecordV17, byte_1297) == 1312);

}  // namespace quorvex
