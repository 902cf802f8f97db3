// What the player records' own bytes tell: the first ranged field outside its range, and whether a
// record shows the marks that every player record since 0.18 shows, whoever wrote it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "records/player_fields.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "records/player_record_v20.h"
#include "records/record_checks.h"

namespace quorvex {

namespace player_checks {

template <typename Field>
inline constexpr bool kIsByteArray = false;
template <std::size_t N>
inline constexpr bool kIsByteArray<std::array<Byte, N>> = true;

template <typename Field>
inline constexpr bool kIsText = false;
template <std::size_t N>
inline constexpr bool kIsText<CountedString<N>> = true;
template <std::size_t N, std::size_t K>
inline constexpr bool kIsText<std::array<CountedString<N>, K>> = true;

// Whether every text of the record lies within its capacity: the fields up to byte_1297, and for a
// layout of 0.18 or later the fields that 0.18 added.
template <typename Record>
bool textsHold(const Record& record) {
  bool holds = true;
  auto check = [&holds](const PlayerField&, const auto& value) {
    if constexpr (kIsText<std::remove_cvref_t<decltype(value)>>) holds = holds && holdsText(value);
  };
  visitPlayerFieldsUpTo1297(check, record);
  if constexpr (!std::is_same_v<Record, PlayerRecordV17>) visitPlayerFieldsFrom1298(check, record);
  return holds;
}

}  // namespace player_checks

// The refusal of element k (from 0) of a ranged array. Built out of line: the walk below then stays
// small enough to be compiled into the caller, where the fields without a range drop out of it.
RangeViolation elementRangeViolation(std::string_view field, std::size_t k, Byte value, const ByteRange& range);

// The first ranged field, in layout order, whose value lies outside its range; for an array, its
// first element that does, named with its number ("bytes_0272[4]"). Every ranged field lies up to
// byte_1297, where every player layout bears the same names, so this one walk serves the check of a
// record before its conversion and the marks of every layout.
template <typename Record>
std::optional<RangeViolation> findPlayerRangeViolation(const Record& record) {
  std::optional<RangeViolation> violation;
  visitPlayerFieldsUpTo1297(
      [&violation](const PlayerField& field, const auto& value) {
        if (field.range == nullptr || violation) return;
        using Field = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, Byte>) {
          if (!field.range->holds(value)) violation = checkRange(field.name, value, *field.range);
        } else if constexpr (player_checks::kIsByteArray<Field>) {
          for (std::size_t k = 0; k < value.size() && !violation; ++k) {
            if (!field.range->holds(value[k])) violation = elementRangeViolation(field.name, k, value[k], *field.range);
          }
        }
      },
      record);
  return violation;
}

// The marks of a player record of any layout: every text (the code text of 0.18 and later among
// them) within its capacity and every ranged field within its range. The game keeps them as it
// plays, whatever it writes into the other fields, the reserved bytes and the code, so a converted
// file that has been played since still shows them; a record of another layout read in this one
// seldom does.
template <typename Record>
bool playerMarksHold(const Record& record) {
  return player_checks::textsHold(record) && !findPlayerRangeViolation(record);
}

// The checks by layout, as the look at a file before the run calls them: a 0.17 record is checked
// before the converter takes it, a 0.19 record (the 0.18 layout) before the upgrader takes it; 0.18
// and 0.20 records are told by their marks.
inline std::optional<RangeViolation> findRangeViolation(const PlayerRecordV17& record) {
  return findPlayerRangeViolation(record);
}
inline std::optional<RangeViolation> findRangeViolation(const PlayerRecordV18& record) {
  return findPlayerRangeViolation(record);
}
inline bool marksHold(const PlayerRecordV17& record) { return playerMarksHold(record); }
inline bool marksHold(const PlayerRecordV18& record) { return playerMarksHold(record); }
inline bool marksHold(const PlayerRecordV20& record) { return playerMarksHold(record); }

}  // namespace quorvex
