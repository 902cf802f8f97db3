// What the player conversions of both programs share: the carrying of fields from one player layout
// to another.
//
// A field keeps its name in every layout, so these work on any pair of player records that have the
// fields, wherever each layout puts them; the fields themselves come from the one list of them.
#pragma once

#include <array>
#include <cstddef>

#include "engine/record_conversion.h"
#include "records/player_checks.h"
#include "records/player_fields.h"
#include "records/record_types.h"

namespace quorvex {

// Integers and characters are carried bit for bit.
inline void carryField(Byte& to, Byte from) { to = from; }

template <typename Value>
void carryField(LittleEndian<Value>& to, const LittleEndian<Value>& from) {
  to = from;
}

// A text is carried as its length byte and that many characters; the bytes behind stay as they are.
template <std::size_t Capacity>
void carryField(CountedString<Capacity>& to, const CountedString<Capacity>& from) {
  storeText(to, from);
}

// An array is carried element by element, and an element that is itself an array (a pair) member by
// member.
template <typename Element, std::size_t N>
void carryField(std::array<Element, N>& to, const std::array<Element, N>& from) {
  for (std::size_t k = 0; k < N; ++k) carryField(to[k], from[k]);
}

// Carries text30_0000 to byte_1297, in layout order.
template <typename From, typename To>
void carryPlayerFieldsUpTo1297(const From& in, To& out) {
  visitPlayerFieldsUpTo1297([](const PlayerField&, auto& to, const auto& from) { carryField(to, from); }, out, in);
}

// Carries the fields that 0.18 added, byte_1298 to int16_1353, but the reserved bytes.
template <typename From, typename To>
void carryPlayerFieldsFrom1298(const From& in, To& out) {
  visitPlayerFieldsFrom1298([](const PlayerField&, auto& to, const auto& from) { carryField(to, from); }, out, in);
}

}  // namespace quorvex
