// A record conversion as the data-file pass runs it: from an old record to a new one, wherever the
// two lie, and what it hands back.
//
// A conversion first checks every ranged field of the record just read; a record with a value outside
// its new range is refused before anything is converted, so it draws no code, takes no date and leaves
// the output buffer as it was. The pass then stops and leaves the data file unchanged.
//
// Otherwise a conversion writes its fields into the output record; the other bytes (the bytes behind
// each text, the reserved fields) keep what an earlier record left there. So each record is converted
// from the output record that the record before it left, in file order, whichever thread converts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "records/generators.h"
#include "records/record_checks.h"

namespace quorvex {

// How many records a data file's pass writes: as many as the file holds, or (the King file) always
// one, converted from what the file holds of it.
enum class RecordsWritten { AsMany, One };

// What a conversion draws on besides the record it converts: the run's codes, and today's date.
struct ConversionContext {
  RandomGenerator& codes;
  DateSource& dates;
};

// A conversion from one record layout to the next that works on records wherever they lie: in the
// run's carried output record, or in a chunk of records read together, on whichever thread converts
// it.
struct RecordConversion {
  std::size_t oldSize = 0;
  std::size_t newSize = 0;
  // The code draws of every record it converts (a refused record draws none).
  std::uint64_t drawsPerRecord = 0;
  // Converts the old record at `in` into the output record at `out`, or refuses it.
  std::optional<RangeViolation> (*convert)(const std::uint8_t* in, std::uint8_t* out, ConversionContext& context) =
      nullptr;
};

template <typename Old, typename New>
using ConversionOf = std::optional<RangeViolation> (*)(const Old&, New&, ConversionContext&);

// The conversion between two record layouts that `Convert` makes. Records are structs of bytes only,
// with an alignment of 1 and no constructor of their own, so any run of bytes of their size holds
// one: in storage from operator new or from mapped pages such a record exists wherever it is used.
template <typename Old, typename New, ConversionOf<Old, New> Convert>
constexpr RecordConversion recordConversion(std::uint64_t drawsPerRecord = 0) {
  static_assert(alignof(Old) == 1 && alignof(New) == 1);
  static_assert(std::is_trivially_copyable_v<Old> && std::is_trivially_copyable_v<New>);
  return {sizeof(Old), sizeof(New), drawsPerRecord,
          [](const std::uint8_t* in, std::uint8_t* out, ConversionContext& context) {
            return Convert(*reinterpret_cast<const Old*>(in), *reinterpret_cast<New*>(out), context);
          }};
}

}  // namespace quorvex
