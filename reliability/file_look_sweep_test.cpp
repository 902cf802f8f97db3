// The look at a data file over files of every record count, for each data file of both programs,
// with the layouts its run uses: files of valid old records, the same with a part record behind them
// (the first bytes of another valid record), the same files converted by the program's own record
// conversions, and the converted files changed as a game changes them in play. Each must be told
// for what it is (old with its whole records and its part bytes, or new), or refused where its bytes
// cannot show it: never taken for what it is not.
//
// A size decides where it is a whole number of one layout's records only, so an old file with a part
// record that makes it a whole number of new records is refused (its records do not read as new
// ones), and so may be one whose size fits both layouts or neither when its records read as both or
// as neither; those are counted apart. A file shorter than any record is of every version.
//
// Every count from 0 to 2,000 records is looked at, as its whole old records and as those with the
// part that makes the size a whole number of new records, where the layouts are hardest to tell
// apart; so are a few large files. Many counts (all up to 250, every tenth beyond, and every one
// whose size fits two layouts) also get the part that makes a whole number of another version's
// records, their converted and their played files; and over the sweep every length of a part record
// occurs. Files of one to four records, whose few records read in another layout show its marks by
// chance far more often than many do, are taken from every record of the streams on.
//
// One kind of file is inherently ambiguous: one whole old record and a part record that make one new
// record in size. Its size says new, and the one record read in the new layout may show every mark
// that play leaves standing: always for one 0.19 player record and a part of 2 bytes, which reads
// exactly like one 0.20 record (the 0.20 layout is the 0.19 layout with a 16-bit field behind it);
// now and then for a section record whose short texts put no letter where the new layout has a
// length byte. Such files are counted apart from the files told wrong, and their part bytes are not
// chosen to hide them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "reliability/data_files_under_test.h"
#include "testsupport/prefix_disk.h"

namespace quorvex::reliability {
namespace {

constexpr std::size_t kEveryCountUpTo = 2000;

// The fewest old records whose bytes are a whole number of new records.
std::size_t countFittingBoth(const DataFileLayouts& layouts) {
  return layouts.newSize / std::gcd(layouts.oldSize, layouts.newSize);
}

// A few large files: whole numbers of records that fit both layouts, beyond the counts swept one by
// one, and one of no particular size.
std::vector<std::size_t> largeCounts(const DataFileLayouts& layouts) {
  const std::size_t bothFit = countFittingBoth(layouts);
  const std::size_t first = (kEveryCountUpTo / bothFit + 1) * bothFit;
  return {first, 2 * first, 7919};
}

// Layouts that another file of the program has already, as the player file's and the
// non-player-character file's are: the same sizes, checks, marks and other versions.
const DataFileUnderTest* sameLayoutsAs(const DataFileUnderTest& kind) {
  for (const DataFileUnderTest& other : dataFilesUnderTest()) {
    if (&other == &kind) return nullptr;
    const DataFileLayouts& a = other.layouts;
    const DataFileLayouts& b = kind.layouts;
    if (other.program == kind.program && a.oldSize == b.oldSize && a.newSize == b.newSize &&
        a.checkOld == b.checkOld && a.marksOfNew == b.marksOfNew && a.otherVersions.data() == b.otherVersions.data() &&
        a.otherVersions.size() == b.otherVersions.size()) {
      return &other;
    }
  }
  return nullptr;
}

std::string stateName(FileState state) {
  switch (state) {
    case FileState::Missing: return "missing";
    case FileState::Unreadable: return "unreadable";
    case FileState::Empty: return "empty";
    case FileState::Short: return "short";
    case FileState::Undecided: return "undecided";
    case FileState::Old: return "old";
    case FileState::New: return "new";
    case FileState::OtherVersion: return "of another version";
    case FileState::Refused: return "refused";
    case FileState::Failed: return "failed";
    case FileState::Hollow: return "hollow";
    case FileState::Oversized: return "oversized";
  }
  return "?";
}

// What a file is: empty, short, old with whole records and part bytes, or new; and whether the look
// may refuse it, its size not deciding its layout.
struct Truth {
  FileState state;
  std::uint64_t records = 0;
  std::uint64_t partBytes = 0;
  bool mayBeUndecided = false;
};

Truth oldFile(const DataFileLayouts& layouts, std::uint64_t records, std::uint64_t partBytes) {
  if (records == 0 && partBytes == 0) return {FileState::Empty};
  const std::uint64_t size = records * layouts.oldSize + partBytes;
  if (size < std::min(layouts.oldSize, layouts.newSize) && layouts.written == RecordsWritten::AsMany) {
    return {FileState::Short, 0, partBytes};
  }
  const bool fitsOld = size % layouts.oldSize == 0;
  const bool fitsNew = size % layouts.newSize == 0;
  // Whole new records by its size alone: its records do not read as new ones.
  if (fitsNew && !fitsOld) return {FileState::Undecided};
  return {FileState::Old, records, partBytes, !fitsOld || fitsNew};
}

Truth newFile(std::uint64_t records) { return records == 0 ? Truth{FileState::Empty} : Truth{FileState::New, records}; }

struct Tally {
  std::uint64_t files = 0;
  std::uint64_t neither = 0;    // valid, yet taken for another version's
  std::uint64_t wrong = 0;      // taken for what it is not
  std::uint64_t ambiguous = 0;  // the one 0.19 record with two bytes behind it
  std::uint64_t undecided = 0;  // old files refused where their size does not decide
  std::vector<std::string> examples;
};

// Up to this count, at every tenth count beyond it, and wherever a size fits two layouts, a count
// gets every kind of file. At the other counts it gets the two files where its size matters most:
// its whole old records, and those with the part that makes them a whole number of new records. (A
// valid record passes its checks at any count; every kind of file of every count would take minutes
// under the sanitizers, the player records above all.)
constexpr std::size_t kEveryFileUpTo = 250;

bool everyFileAt(std::size_t count, const DataFileLayouts& layouts) {
  if (count <= kEveryFileUpTo || count % 10 == 0) return true;
  std::vector<std::size_t> recordSizes{layouts.oldSize, layouts.newSize};
  for (const OtherVersion& other : layouts.otherVersions) recordSizes.push_back(other.recordSize);
  for (std::size_t size : recordSizes) {
    const bool oldFits = (count * layouts.oldSize) % size == 0 && size != layouts.oldSize;
    const bool newFits = (count * layouts.newSize) % size == 0 && size != layouts.newSize;
    if (oldFits || newFits) return true;
  }
  return false;
}

// The part records behind the whole ones that a count's files get: the part that makes the file a
// whole number of new records; where the count gets every kind of file, those that make it a whole
// number of another version's records; and, spread over the low counts, every other length that
// none of those gives.
class PartLengths {
 public:
  explicit PartLengths(const DataFileLayouts& layouts) : layouts_(layouts), extra_(kEveryFileUpTo + 1) {
    std::vector<bool> given(layouts.oldSize, false);
    for (std::size_t count = 0; count <= kEveryCountUpTo; ++count) {
      for (std::size_t part : of(count)) given[part] = true;
    }
    for (std::size_t part = 1; part < layouts.oldSize; ++part) {
      if (!given[part]) extra_[part % extra_.size()].push_back(part);
    }
  }

  std::vector<std::size_t> of(std::size_t count) const {
    std::vector<std::size_t> parts;
    addFitting(parts, count, layouts_.newSize);
    if (!everyFileAt(count, layouts_)) return parts;
    for (const OtherVersion& other : layouts_.otherVersions) addFitting(parts, count, other.recordSize);
    if (count < extra_.size()) parts.insert(parts.end(), extra_[count].begin(), extra_[count].end());
    return parts;
  }

 private:
  // The part that makes `count` old records a whole number of records of `size`, if there is one.
  void addFitting(std::vector<std::size_t>& parts, std::size_t count, std::size_t size) const {
    const std::size_t part = (size - count * layouts_.oldSize % size) % size;
    if (part != 0 && part < layouts_.oldSize && std::find(parts.begin(), parts.end(), part) == parts.end()) {
      parts.push_back(part);
    }
  }

  const DataFileLayouts& layouts_;
  std::vector<std::vector<std::size_t>> extra_;
};

class Sweep {
 public:
  explicit Sweep(const DataFileUnderTest& kind, std::size_t largest) : kind_(kind), parts_(kind.layouts) {
    old_ = kind.oldRecords(seedOf(kind), largest + 1);
    converted_ = kind.convert(old_);
    played_ = converted_;
    kind.play(played_, seedOf(kind) + 1);
  }

  // The files of `count` records, taken from the record `first` (from 0) of the streams on.
  void lookAtCount(std::size_t count, Tally& tally, std::size_t first = 0) {
    const std::size_t from = first * kind_.layouts.oldSize;
    const std::size_t whole = count * kind_.layouts.oldSize;
    lookAt(old_, from, whole, oldFile(kind_.layouts, count, 0), tally);
    for (std::size_t part : parts_.of(count)) {
      lookAt(old_, from, whole + part, oldFile(kind_.layouts, count, part), tally);
    }
    if (!everyFileAt(count, kind_.layouts)) return;
    const std::size_t newFrom = first * kind_.layouts.newSize;
    const std::size_t newBytes = count * kind_.layouts.newSize;
    lookAt(converted_, newFrom, newBytes, newFile(count), tally);
    lookAt(played_, newFrom, newBytes, newFile(count), tally);
  }

 private:
  // A stream of sample records of the kind's own.
  static std::uint64_t seedOf(const DataFileUnderTest& kind) {
    return 1000 + 10 * static_cast<std::uint64_t>(&kind - dataFilesUnderTest().data());
  }

  void lookAt(const Bytes& buffer, std::size_t from, std::size_t size, const Truth& truth, Tally& tally) {
    testsupport::PrefixDisk disk(std::string(kind_.file.data), buffer);
    disk.serve(size, from);
    const DataFileLook look = lookAtDataFile(disk, kind_.file.data, kind_.layouts);
    if (look.state == FileState::Undecided && (truth.mayBeUndecided || truth.state == FileState::Undecided)) {
      ++tally.files;
      ++tally.undecided;
      return;
    }
    bool right = look.state == truth.state;
    if (right && (truth.state == FileState::Old || truth.state == FileState::Short)) {
      right = look.records == truth.records && look.partBytes == truth.partBytes;
    }
    if (right && truth.state == FileState::New) {
      const std::size_t newSize = kind_.layouts.newSize;
      right = look.records == truth.records &&
              look.lastRecord == Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(from + size - newSize),
                                       buffer.begin() + static_cast<std::ptrdiff_t>(from + size));
    }
    if (right) {
      ++tally.files;
      return;
    }
    ++tally.files;
    if (look.state == FileState::OtherVersion) {
      ++tally.neither;
    } else if (inherentlyAmbiguous(size, look)) {
      ++tally.ambiguous;
      return;
    } else {
      ++tally.wrong;
    }
    if (tally.examples.size() < 10) {
      tally.examples.push_back(std::to_string(size) + " bytes from byte " + std::to_string(from) + " (" +
                               stateName(truth.state) + ", " +
                               std::to_string(truth.records) + " records and " + std::to_string(truth.partBytes) +
                               " part bytes) taken as " + stateName(look.state) + " with " +
                               std::to_string(look.records) + " records and " + std::to_string(look.partBytes) +
                               " part bytes");
    }
  }

  // One old record and a part that make one new record in size, taken for one new record.
  bool inherentlyAmbiguous(std::size_t size, const DataFileLook& look) const {
    return size == kind_.layouts.newSize && look.state == FileState::New;
  }

  const DataFileUnderTest& kind_;
  PartLengths parts_;
  Bytes old_;
  Bytes converted_;
  Bytes played_;
};

struct SweepCase {
  const DataFileUnderTest* kind;
  std::string label;  // which counts, for the test's name
  std::vector<std::size_t> counts;
  // Each count's files from every record of the streams on, not only from the first: the few
  // records of a short file read in another layout show its marks by chance more often than many.
  bool fromEveryRecord = false;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.kind->name << ", " << c.label; }

// The counts of a kind shared out among cases that ctest runs in parallel, each with about the same
// number of records to look at (the files of a count hold that many records, so a case of low counts
// takes more of them). A kind whose layouts another file has already gets a shorter sweep of its own
// records: it runs the same code.
std::vector<SweepCase> sweepCases() {
  std::vector<SweepCase> cases;
  for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
    const std::size_t casesBefore = cases.size();
    auto range = [&](std::size_t first, std::size_t last) {
      SweepCase c{&kind, "counts" + std::to_string(first) + "to" + std::to_string(last), {}};
      for (std::size_t count = first; count <= last; ++count) c.counts.push_back(count);
      return c;
    };
    if (sameLayoutsAs(kind) != nullptr) {
      SweepCase c = range(0, 300);
      c.counts.push_back(countFittingBoth(kind.layouts));
      cases.push_back(c);
      continue;
    }
    // The player records take far longer to check than the others. A count's files hold about
    // that many records each, five files where it gets every kind and two elsewhere.
    const bool players = kind.file.data == kUsersFile.data || kind.file.data == kNpcsFile.data;
    const int parts = players ? 12 : 3;
    auto work = [&](std::size_t count) {
      return static_cast<double>(count) * (everyFileAt(count, kind.layouts) ? 5 : 2);
    };
    double total = 0;
    for (std::size_t count = 0; count <= kEveryCountUpTo; ++count) total += work(count);
    std::size_t first = 0;
    double done = 0;
    for (std::size_t count = 0; count <= kEveryCountUpTo; ++count) {
      done += work(count);
      const bool partFull = done >= total * static_cast<double>(cases.size() - casesBefore + 1) / parts;
      if (partFull || count == kEveryCountUpTo) {
        cases.push_back(range(first, count));
        first = count + 1;
      }
    }
    cases.push_back({&kind, "large", largeCounts(kind.layouts)});
    cases.push_back({&kind, "short_from_every_record", {1, 2, 3, 4}, true});
  }
  return cases;
}

std::string sweepCaseName(const testing::TestParamInfo<SweepCase>& info) {
  return info.param.kind->name + "_" + info.param.label;
}

class FileLookSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(FileLookSweep, EveryFileIsToldForWhatItIs) {
  const DataFileUnderTest& kind = *GetParam().kind;
  if (const DataFileUnderTest* same = sameLayoutsAs(kind)) {
    std::cout << kind.name << " has the layouts of " << same->name << ", swept in full\n";
  }
  const std::vector<std::size_t>& counts = GetParam().counts;
  const std::size_t largest = *std::max_element(counts.begin(), counts.end());
  const std::size_t starts = GetParam().fromEveryRecord ? kEveryCountUpTo - largest : 0;
  Sweep sweep(kind, starts + largest);
  Tally tally;
  for (std::size_t count : counts) {
    for (std::size_t first = 0; first <= starts; ++first) sweep.lookAtCount(count, tally, first);
  }

  std::cout << kind.name << ", " << GetParam().label << ": " << tally.files << " files, " << tally.neither
            << " valid but counted as neither, " << tally.wrong << " told wrong, " << tally.ambiguous
            << " inherently ambiguous, " << tally.undecided << " old files refused under doubt\n";
  for (const std::string& example : tally.examples) std::cout << "  " << example << "\n";
  EXPECT_EQ(tally.wrong, 0u);
  EXPECT_EQ(tally.neither, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, FileLookSweep, testing::ValuesIn(sweepCases()), sweepCaseName);

}  // namespace
}  // namespace quorvex::reliability
