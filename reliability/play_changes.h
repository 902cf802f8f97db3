// The record layouts of every data file both programs read and write, written out here on their own
// as offsets, widths and kinds of field, with valid records made from them and the changes a game
// in play makes to records. Nothing here is taken from the programs' record structs, their checks or
// the sample maker: a sweep that decided what to change by the rules the programs recognise their
// records by would only find what those rules already know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::reliability::play {

using Bytes = std::vector<std::uint8_t>;

enum class FieldKind {
  Text,      // a length byte and as many characters as its capacity
  DateText,  // a text of capacity 8 that holds a date: eight digits, month, day and year
  CodeText,  // a text of capacity 15 that holds a code of the code alphabet
  Reserved,  // bytes no conversion writes, zero in the records the programs make
  Ranged,    // one byte of a range, low..high
  Raw,       // an integer of 1, 2 or 4 bytes that the programs only carry
};

struct Field {
  std::size_t offset = 0;
  std::size_t width = 0;
  FieldKind kind = FieldKind::Raw;
  std::uint8_t low = 0;   // Ranged
  std::uint8_t high = 0;  // Ranged

  std::size_t capacity() const { return width - 1; }  // Text, DateText, CodeText
};

struct Layout {
  std::string_view name;  // "mail 0.18"
  std::size_t recordSize = 0;
  std::vector<Field> fields;  // in record order, every byte in exactly one field

  bool has(FieldKind kind) const;
};

// What is wrong with a layout's table: a gap, an overlap, a field past the record's end, a field
// whose width does not suit its kind; empty when each byte of the record is in exactly one field.
std::string tableFault(const Layout& layout);

// A data file of a program: its name and its layouts before and after the program's run.
struct DataFile {
  std::string_view name;  // "DATA\\MAIL.DAT"
  const Layout* oldLayout;
  const Layout* newLayout;
  bool singleRecord = false;  // the King file, which holds one record
};

// The converter's eight data files in the order of its run, and the upgrader's two.
const std::vector<DataFile>& converterFiles();
const std::vector<DataFile>& upgraderFiles();
// Every layout of both lists, each once.
std::vector<const Layout*> allLayouts();

// A small generator of its own, the same sequence on every host.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from 0 to n-1; n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
  bool chance(unsigned inHundred) { return below(100) < inHundred; }

 private:
  std::uint64_t state_;
};

// The 65 characters a code is drawn from: the capital and small letters, "#$%" and the digits.
inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%0123456789";

// `count` valid records of a layout one after another, as a game of that version writes them:
// texts within capacity, of characters a player types, with what a longer text left behind them;
// dates of eight digits; codes of the code alphabet; reserved bytes zero; ranged bytes in range;
// every other byte any value.
Bytes validRecords(const Layout& layout, std::size_t count, Random& random);

// Whether every whole record of `bytes` reads as a valid record of the layout by what play leaves
// standing in a record: each text within its capacity and each ranged byte in its range.
bool readsAsValid(const Layout& layout, std::span<const std::uint8_t> bytes);

// What a game in play does to a record.
enum class Change {
  EmptiedRecord,        // every byte zero
  EmptyDate,            // a date text of length 0
  OtherDateForm,        // a date text of another length (1 to 8), with separators or letters
  TextWithinCapacity,   // a text of any length within its capacity, of any bytes, any bytes behind it
  RawValue,             // an integer of any value
  RangedAtEnd,          // a ranged byte at the bottom or the top of its range
  AlphabetCode,         // another code of 15 characters of the code alphabet
  OtherCharactersCode,  // a code of any bytes, some outside the alphabet
  ShortenedCode,        // a code of fewer than 15 characters, the old ones behind it
  ReservedByteSet,      // a reserved byte that the game has come to use
};

inline constexpr Change kEveryChange[] = {
    Change::EmptiedRecord, Change::EmptyDate,       Change::OtherDateForm, Change::TextWithinCapacity,
    Change::RawValue,      Change::RangedAtEnd,     Change::AlphabetCode,  Change::OtherCharactersCode,
    Change::ShortenedCode, Change::ReservedByteSet,
};

std::string_view changeName(Change change);

// Whether records of the layout have a field that the change applies to.
bool applies(Change change, const Layout& layout);

// A file of whole records of the layout with the change made to some of them, one record or
// several, in one field or several of each: never the same bytes as `file`.
Bytes changed(const Layout& layout, const Bytes& file, Change change, Random& random);

}  // namespace quorvex::reliability::play
