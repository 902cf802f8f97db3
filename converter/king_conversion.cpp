/*
 * Rebuilds a King record in the 0.18 layout by assigning its fields one at a time, with fixed
 * values for those 0.17 lacks. It needs no dates, so the pass adapter drops the context and calls
 * the converter directly.
 */
#include "converter/king_conversion.h"

namespace quorvex {

std::optional<RangeViolation> convertKingRecord(const KingRecordV17& in, KingRecordV18& out) {
  storeText(out.text30_0000, in.text30_0000);
  out.byte_0031 = in.byte_0031;
  out.byte_0032 = in.byte_0032;
  out.int32_0033 = in.int32_0033;
  out.byte_0037 = in.byte_0037;
  out.byte_0038 = in.byte_0038;
  out.int32_0039 = in.int32_0039;
  out.byte_0043 = in.byte_0043;
  out.byte_0044 = in.byte_0044;
  out.int16_0045 = in.int16_0045;
  // These three fields fill bytes 47 to 50 with 05 00 00 01, which moves old byte 47, the length
  // of the next text, to 51.
  out.int16_0047.set(5);
  out.byte_0049 = 0;
  out.byte_0050 = 1;
  storeText(out.text15_0051, in.text15_0051);
  out.int16_0067 = in.int16_0067;
  // Text by text, so each length is cut to its capacity: a stored 255 becomes 30.
  for (std::size_t k = 0; k < in.texts30_0069.size(); ++k) storeText(out.texts30_0069[k], in.texts30_0069[k]);
  out.int32s_0224 = in.int32s_0224;
  out.bytes_0244 = in.bytes_0244;
  out.bytes_0249 = in.bytes_0249;
  out.byte_0254 = in.byte_0254;
  out.byte_0255 = in.byte_0255;
  out.byte_0256 = in.byte_0256;
  out.byte_0257 = in.byte_0257;
  out.byte_0258 = in.byte_0258;
  out.byte_0259 = in.byte_0259;
  out.byte_0260 = in.byte_0260;
  out.byte_0261 = in.byte_0261;
  out.byte_0262 = in.byte_0262;
  out.byte_0263 = in.byte_0263;
  out.byte_0264 = in.byte_0264;
  out.byte_0265 = in.byte_0265;
  out.byte_0266 = in.byte_0266;
  return std::nullopt;
}

namespace {

std::optional<RangeViolation> kingInPass(const KingRecordV17& in, KingRecordV18& out, ConversionContext&) {
  return convertKingRecord(in, out);
}

}  // namespace

constinit const RecordConversion kKingConversion = recordConversion<KingRecordV17, KingRecordV18, kingInPass>();

}  // namespace quorvex
