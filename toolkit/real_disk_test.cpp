#include "toolkit/real_disk.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "testsupport/bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::bytesOf;
using ::testing::ElementsAre;


// Each test gets a fresh game directory of its own.
class RealDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "real_disk_test.XXXXXX").string();
    // mkdtemp writes the chosen letters over the six X in place, so `pattern` is the directory's
    // name only after this call; `root` has to be taken from it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The root is handed over as a full path, so lookups do not depend on the current directory
    // the test was started in.
    disk = std::make_unique<RealDisk>(root.string());
  }

  void TearDown() override {
    // The disk goes before its directory does, so it never outlives the files it works on.
    disk.reset();
    fs::remove_all(root);
  }

  // Makes the parent directories as needed and cuts an existing file to the new contents. The
  // stream closes on return, so the bytes are in the file before the disk under test looks at it.
  void put(const std::string& relative, std::string_view contents) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
  }

  // Reads past RealDisk, straight from the host. A missing file gives empty bytes just as an empty
  // one does, so a comparison with nothing proves little unless `entries` shows that the name is
  // there.
  Bytes slurp(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void makeReadOnly(const std::string& relative) {
    ASSERT_EQ(::chmod((root / relative).c_str(), 0444), 0);
  }

  // The entries of a directory below the root, sorted.
  std::vector<std::string> entries(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / relative)) names.push_back(entry.path().filename());
    // directory_iterator gives names in no fixed order. Sorting is by byte value, capitals before
    // small letters, so expected lists have `USERS.TMP` ahead of `users.dat`.
    std::sort(names.begin(), names.end());
    return names;
  }

  // A failed open is recorded but does not stop the test, since an ASSERT cannot be used in a
  // function that returns a value. The test goes on with whatever handle the failed open left.
  FileHandle openOrFail(std::string_view name, OpenMode mode = OpenMode::ReadWrite) {
    FileHandle handle = kNotOpen;
    EXPECT_EQ(disk->open(name, mode, handle), 0) << name;
    return handle;
  }

  // Reads through RealDisk. The buffer is made exactly as long as the size told, so the read must
  // give 0; one byte more would give kReadPastEnd.
  Bytes readWhole(std::string_view name) {
    const FileHandle handle = openOrFail(name, OpenMode::Read);
    std::uint64_t size = 0;
    EXPECT_EQ(disk->size(handle, size), 0);
    Bytes contents(size);
    std::size_t got = 0;
    EXPECT_EQ(disk->read(handle, contents, got), 0);
    EXPECT_EQ(disk->close(handle), 0);
    return contents;
  }

  fs::path root;
  std::unique_ptr<RealDisk> disk;
};

TEST_F(RealDiskTest, NamesAreFoundWithoutRegardToCaseExactMatchFirst) {
  put("data/users.dat", "players");
  // Two names that differ only in case need a host file system that tells them apart.
  put("Data2/A.DAT", "upper");
  put("Data2/a.dat", "lower");

  std::string path;
  ASSERT_EQ(disk->hostPath("DATA\\USERS.DAT", path), 0);
  // The path has the letters found on disk, not those asked for: `DATA\USERS.DAT` comes back as
  // `data/users.dat`.
  EXPECT_EQ(path, (root / "data/users.dat").string());
  EXPECT_EQ(readWhole("DATA\\USERS.DAT"), bytesOf("players"));
  EXPECT_EQ(readWhole("Data\\Users.Dat"), bytesOf("players"));

  // The directory matches only without regard to case (`DATA2` finds `Data2`), yet within it the
  // exact match still decides: `A.DAT` and `a.dat` each give their own file, whichever the
  // directory lists first.
  EXPECT_EQ(readWhole("DATA2\\A.DAT"), bytesOf("upper"));
  EXPECT_EQ(readWhole("data2\\a.dat"), bytesOf("lower"));
  ASSERT_EQ(disk->hostPath("data2\\A.DAT", path), 0);
  EXPECT_EQ(path, (root / "Data2/A.DAT").string());
}

TEST_F(RealDiskTest, NewFilesAreCreatedAsWrittenInTheDirectoryFound) {
  put("data/users.dat", "players");
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("DATA\\Users.Tmp", "", handle), 0);
  ASSERT_EQ(disk->write(handle, bytesOf("new")), 0);
  ASSERT_EQ(disk->close(handle), 0);
  // A directory part taken as written would have put a second directory, `DATA`, beside `data`.
  EXPECT_THAT(entries(), ElementsAre("data"));
  EXPECT_THAT(entries("data"), ElementsAre("Users.Tmp", "users.dat"));
  EXPECT_EQ(slurp("data/Users.Tmp"), bytesOf("new"));

  // Created again under another case: the same file, cut to nothing.
  ASSERT_EQ(disk->create("data\\USERS.TMP", "", handle), 0);
  ASSERT_EQ(disk->close(handle), 0);
  EXPECT_THAT(entries("data"), ElementsAre("Users.Tmp", "users.dat"));
  EXPECT_EQ(slurp("data/Users.Tmp"), Bytes{});
}

// One call and the error number it must give. The call takes the disk as an argument and captures
// nothing, so the table can be built before the files exist.
struct ErrorCase {
  const char* what;
  std::function<int(RealDisk&)> call;
  int expected;
};

// Opens and closes again, so no case leaves a handle behind, and checks on the way that a handle
// is given exactly when there is no error.
int openAs(RealDisk& disk, std::string_view name, OpenMode mode) {
  FileHandle handle = kNotOpen;
  const int error = disk.open(name, mode, handle);
  EXPECT_EQ(error == 0, handle != kNotOpen) << name;
  if (error == 0) {
    EXPECT_EQ(disk.close(handle), 0);
  }
  return error;
}

// As openAs, for create. A create that succeeds would leave a new or emptied file behind, so the
// table below uses this for failing cases only.
int createAs(RealDisk& disk, std::string_view name) {
  FileHandle handle = kNotOpen;
  const int error = disk.create(name, "", handle);
  EXPECT_EQ(error == 0, handle != kNotOpen) << name;
  if (error == 0) {
    EXPECT_EQ(disk.close(handle), 0);
  }
  return error;
}

// The read-only cases hold for every user: these tests run as root here.
TEST_F(RealDiskTest, NameOperationsGiveTheirErrorNumbers) {
  // The numbers are those of DOS. A last name that is missing gives 2; a missing or unusable part
  // before it gives 3, as in `DATA\USERS.DAT\X`, where a file stands where a directory is needed.
  // What exists but may not be used so gives 5. A name that is empty altogether gives 2, but
  // `DATA\` names the directory itself and gives 5. Renaming `USERS.DAT` to `users.dat` without
  // replace finds the name taken by the file itself, hence 5.
  const std::vector<ErrorCase> cases = {
      {"open for reading", [](RealDisk& d) { return openAs(d, "DATA\\USERS.DAT", OpenMode::Read); }, 0},
      {"open missing file", [](RealDisk& d) { return openAs(d, "DATA\\NONE.DAT", OpenMode::Read); }, 2},
      {"open in missing dir", [](RealDisk& d) { return openAs(d, "NONE\\USERS.DAT", OpenMode::Read); }, 3},
      {"open below a file", [](RealDisk& d) { return openAs(d, "DATA\\USERS.DAT\\X", OpenMode::Read); }, 3},
      {"open past an empty name", [](RealDisk& d) { return openAs(d, "DATA\\\\USERS.DAT", OpenMode::Read); }, 3},
      {"open a directory", [](RealDisk& d) { return openAs(d, "data", OpenMode::Read); }, 5},
      {"open a directory for writing", [](RealDisk& d) { return openAs(d, "DATA", OpenMode::ReadWrite); }, 5},
      {"open the directory itself", [](RealDisk& d) { return openAs(d, "DATA\\", OpenMode::Read); }, 5},
      {"open empty name", [](RealDisk& d) { return openAs(d, "", OpenMode::Read); }, 2},
      {"open read-only for reading", [](RealDisk& d) { return openAs(d, "QUORVEX.CFG", OpenMode::Read); }, 0},
      {"open read-only for writing", [](RealDisk& d) { return openAs(d, "quorvex.cfg", OpenMode::ReadWrite); }, 5},
      {"create in missing dir", [](RealDisk& d) { return createAs(d, "NONE\\NEW.TMP"); }, 3},
      {"create over a directory", [](RealDisk& d) { return createAs(d, "DATA"); }, 5},
      {"create over read-only", [](RealDisk& d) { return createAs(d, "QUORVEX.CFG"); }, 5},
      {"checkErasable file", [](RealDisk& d) { return d.checkErasable("data\\users.dat"); }, 0},
      {"checkErasable read-only", [](RealDisk& d) { return d.checkErasable("QUORVEX.CFG"); }, 5},
      {"checkErasable missing", [](RealDisk& d) { return d.checkErasable("NONE.DAT"); }, 2},
      {"checkErasable missing dir", [](RealDisk& d) { return d.checkErasable("NONE\\A.DAT"); }, 3},
      {"checkErasable directory", [](RealDisk& d) { return d.checkErasable("DATA"); }, 5},
      {"checkCreatable new", [](RealDisk& d) { return d.checkCreatable("DATA\\NEW.TMP", ""); }, 0},
      {"checkCreatable over a file", [](RealDisk& d) { return d.checkCreatable("data\\users.dat", ""); }, 0},
      {"checkCreatable over read-only", [](RealDisk& d) { return d.checkCreatable("QUORVEX.CFG", ""); }, 5},
      {"checkCreatable over a directory", [](RealDisk& d) { return d.checkCreatable("DATA", ""); }, 5},
      {"checkCreatable in missing dir", [](RealDisk& d) { return d.checkCreatable("NONE\\NEW.TMP", ""); }, 3},
      {"room in missing dir", [](RealDisk& d) { DiskRoom r; return d.room("NONE\\A", "", r); }, 3},
      {"checkWritable file", [](RealDisk& d) { return d.checkWritable("DATA\\USERS.DAT"); }, 0},
      {"checkWritable missing", [](RealDisk& d) { return d.checkWritable("DATA\\NONE.DAT"); }, 2},
      {"checkWritable directory", [](RealDisk& d) { return d.checkWritable("DATA"); }, 5},
      {"erase read-only", [](RealDisk& d) { return d.erase("QUORVEX.CFG"); }, 5},
      {"erase missing", [](RealDisk& d) { return d.erase("DATA\\NONE.DAT"); }, 2},
      {"erase in missing dir", [](RealDisk& d) { return d.erase("NONE\\A.DAT"); }, 3},
      {"erase a directory", [](RealDisk& d) { return d.erase("DATA"); }, 5},
      {"rename missing", [](RealDisk& d) { return d.rename("NONE.DAT", "B.DAT", true); }, 2},
      {"rename into missing dir", [](RealDisk& d) { return d.rename("DATA\\USERS.DAT", "NONE\\B.DAT", true); }, 3},
      {"rename onto a directory", [](RealDisk& d) { return d.rename("DATA\\USERS.DAT", "DATA", true); }, 5},
      {"rename onto a taken name", [](RealDisk& d) { return d.rename("DATA\\USERS.DAT", "QUORVEX.CFG", false); }, 5},
      {"rename onto itself", [](RealDisk& d) { return d.rename("DATA\\USERS.DAT", "data\\users.dat", false); }, 5},
  };
  // Small letters on disk and mostly capitals in the table, so many of the cases go through the
  // lookup without regard to case as well.
  put("data/users.dat", "players");
  put("quorvex.cfg", "cfg");
  makeReadOnly("quorvex.cfg");
  // All cases share one tree, so each of them, those giving 0 included, must leave names and
  // contents as they were; otherwise a later case would be tested against a changed directory.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(c.call(*disk), c.expected) << c.what;
    EXPECT_THAT(entries(), ElementsAre("data", "quorvex.cfg")) << c.what;
    EXPECT_THAT(entries("data"), ElementsAre("users.dat")) << c.what;
    EXPECT_EQ(slurp("data/users.dat"), bytesOf("players")) << c.what;
    EXPECT_EQ(slurp("quorvex.cfg"), bytesOf("cfg")) << c.what;
  }
}

TEST_F(RealDiskTest, HandleOperationsOnAFileThatIsNotOpenGive103) {
  put("A.DAT", "abc");
  const FileHandle closed = openOrFail("A.DAT");
  ASSERT_EQ(disk->close(closed), 0);
  // A handle that never was one, one that has been closed, and a number not given out. Nothing is
  // opened inside the loop, so the closed handle's number cannot come back into use meanwhile.
  for (FileHandle handle : {kNotOpen, closed, FileHandle{999}}) {
    Bytes buffer(2);
    // Starts at 5 so that the 0 checked below shows that a failing read sets the count.
    std::size_t got = 5;
    std::uint64_t size = 5;
    EXPECT_EQ(disk->read(handle, buffer, got), kFileNotOpen);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(disk->write(handle, bytesOf("x")), kFileNotOpen);
    EXPECT_EQ(disk->writeAt(handle, 0, bytesOf("x")), kFileNotOpen);
    EXPECT_EQ(disk->reserve(handle, 10), kFileNotOpen);
    EXPECT_EQ(disk->startWriteback(handle, 0, 1), kFileNotOpen);
    EXPECT_EQ(disk->dropCache(handle, 0, 1), kFileNotOpen);
    EXPECT_EQ(disk->flush(handle), kFileNotOpen);
    EXPECT_EQ(disk->size(handle, size), kFileNotOpen);
    EXPECT_EQ(disk->seek(handle, 0), kFileNotOpen);
    EXPECT_EQ(disk->close(handle), kFileNotOpen);
  }
}

TEST_F(RealDiskTest, AShortReadGives100WithTheBytesFound) {
  put("A.DAT", "abcdef");
  const FileHandle handle = openOrFail("A.DAT", OpenMode::Read);
  Bytes buffer = bytesOf("....");
  std::size_t got = 0;
  ASSERT_EQ(disk->read(handle, buffer, got), 0);
  EXPECT_EQ(got, 4u);
  // The buffer is filled with dots again so that the next read shows what it leaves alone: of six
  // bytes four are gone, two are found, and the buffer becomes `ef..`.
  buffer = bytesOf("....");
  EXPECT_EQ(disk->read(handle, buffer, got), kReadPastEnd);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buffer, bytesOf("ef.."));
  // Seeking past the end is no error in itself; the read after it finds nothing and reports that.
  ASSERT_EQ(disk->seek(handle, 1000), 0);
  EXPECT_EQ(disk->read(handle, buffer, got), kReadPastEnd);
  EXPECT_EQ(got, 0u);
  // Read back from the start: the read-ahead serves any position it holds.
  ASSERT_EQ(disk->seek(handle, 1), 0);
  ASSERT_EQ(disk->read(handle, std::span(buffer).first(3), got), 0);
  // Three bytes from position 1 are `bcd`; the dot is left from the earlier fill, since the span
  // passed ends before it.
  EXPECT_EQ(buffer, bytesOf("bcd."));
  // A file opened for reading takes no writes.
  EXPECT_EQ(disk->write(handle, bytesOf("x")), kAccessDenied);
  EXPECT_EQ(disk->close(handle), 0);
  EXPECT_EQ(slurp("A.DAT"), bytesOf("abcdef"));
}

// How many of the pages of a file are in the page cache, and how many it has.
std::pair<std::size_t, std::size_t> pagesCached(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {0, 0};
  const std::size_t size = fs::file_size(path);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t pages = (size + page - 1) / page;
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  std::size_t cached = 0;
  if (map != MAP_FAILED) {
    std::vector<unsigned char> resident(pages);
    if (::mincore(map, size, resident.data()) == 0) {
      for (unsigned char r : resident) cached += r & 1;
    }
    ::munmap(map, size);
  }
  ::close(fd);
  return {cached, pages};
}

// A file read once by a look leaves the cache behind the reads where it was not in the cache when it
// was opened (a pass reads it again from the disk, at the disk's own pace), and stays where it was:
// every byte is read either way, and a file opened to be read as usual is kept.
TEST_F(RealDiskTest, AFileReadOnceLeavesTheCacheOnlyWhereItWasNotInIt) {
  const std::size_t bytes = 24u << 20;
  std::string contents(bytes, '\0');
  for (std::size_t k = 0; k < bytes; ++k) contents[k] = static_cast<char>(k * 131 + (k >> 12));
  put("BIG.DAT", contents);
  const fs::path path = root / "BIG.DAT";
  const auto dropFromTheCache = [&] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fsync(fd), 0);
    ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(fd);
  };
  const auto readInPieces = [&](OpenMode mode) {
    const FileHandle handle = openOrFail("BIG.DAT", mode);
    Bytes whole;
    Bytes piece(4u << 20);
    for (std::size_t got = piece.size(); got == piece.size();) {
      const int error = disk->read(handle, piece, got);
      EXPECT_TRUE(error == 0 || error == kReadPastEnd) << error;
      whole.insert(whole.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_EQ(disk->close(handle), 0);
    return whole;
  };
  dropFromTheCache();
  const auto [before, pages] = pagesCached(path);
  if (before > pages / 4) GTEST_SKIP() << "the file system of " << root << " keeps its files in memory";

  EXPECT_EQ(readInPieces(OpenMode::ReadOnce), bytesOf(contents));
  EXPECT_LT(pagesCached(path).first, pages / 4) << "a file read once from the disk stays out of the cache";

  EXPECT_EQ(readInPieces(OpenMode::Read), bytesOf(contents));
  EXPECT_GT(pagesCached(path).first, pages * 3 / 4) << "a file read as usual is kept in the cache";
  EXPECT_EQ(readInPieces(OpenMode::ReadOnce), bytesOf(contents));
  EXPECT_GT(pagesCached(path).first, pages * 3 / 4) << "a file in the cache stays there when read once";
}

// A pass of many records, larger than a buffer, with a seek back and overwrite and a gap, read back
// record by record through the same and through another handle.
TEST_F(RealDiskTest, BufferedWritesAndReadsGiveTheExactBytes) {
  // An odd length, so records do not keep in step with a buffer of even size and some lie across
  // its edge. 700 records of 1355 bytes make 948,500 bytes.
  constexpr std::size_t kRecord = 1355;
  constexpr std::size_t kRecords = 700;  // about 0.9 MiB
  Bytes expected;
  FileHandle out = kNotOpen;
  ASSERT_EQ(disk->create("USERS.TMP", "", out), 0);
  for (std::size_t r = 0; r < kRecords; ++r) {
    Bytes record(kRecord);
    // The value wraps at 256, and each record starts 7 higher than the one before, so a record
    // lost, repeated or swapped with its neighbour shows in the comparison.
    for (std::size_t i = 0; i < kRecord; ++i) record[i] = static_cast<std::uint8_t>(r * 7 + i);
    ASSERT_EQ(disk->write(out, record), 0) << r;
    expected.insert(expected.end(), record.begin(), record.end());
  }
  std::uint64_t size = 0;
  ASSERT_EQ(disk->size(out, size), 0);  // counts the bytes still in the buffer
  EXPECT_EQ(size, expected.size());

  // Goes back into the first record and overwrites bytes 10 to 14; the file must not get longer by
  // it.
  ASSERT_EQ(disk->seek(out, 10), 0);
  ASSERT_EQ(disk->write(out, bytesOf("HELLO")), 0);
  std::copy_n(bytesOf("HELLO").begin(), 5, expected.begin() + 10);
  // Position 948,503 is three past the end. The write there leaves a gap that must read as three
  // zeros, and the file ends at 948,506 bytes.
  ASSERT_EQ(disk->seek(out, expected.size() + 3), 0);
  ASSERT_EQ(disk->write(out, bytesOf("END")), 0);
  expected.insert(expected.end(), {0, 0, 0, 'E', 'N', 'D'});

  // Read back through the writing handle: the pending bytes are seen.
  ASSERT_EQ(disk->seek(out, 8), 0);
  // Nine bytes from position 8 take in `HELLO` with two old bytes on either side, so an overwrite
  // that is shifted or too long shows.
  Bytes some(9);
  std::size_t got = 0;
  ASSERT_EQ(disk->read(out, some, got), 0);
  EXPECT_EQ(some, Bytes(expected.begin() + 8, expected.begin() + 17));
  ASSERT_EQ(disk->close(out), 0);

  EXPECT_EQ(slurp("USERS.TMP"), expected);
  // Record by record, then one read larger than the buffer.
  const FileHandle in = openOrFail("USERS.TMP", OpenMode::Read);
  Bytes back;
  Bytes record(kRecord);
  while (disk->read(in, record, got) == 0) back.insert(back.end(), record.begin(), record.end());
  // The 701st read finds only the six bytes past the last full record and gives an error, which
  // ends the loop; those six are added here from the count it returned.
  back.insert(back.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(got));
  EXPECT_EQ(back, expected);
  ASSERT_EQ(disk->seek(in, 1), 0);
  // From position 1 to exactly the end, so this read must give 0 although it starts at an odd
  // place.
  Bytes large(expected.size() - 1);
  ASSERT_EQ(disk->read(in, large, got), 0);
  EXPECT_TRUE(std::equal(large.begin(), large.end(), expected.begin() + 1));
  EXPECT_EQ(disk->close(in), 0);
}

// A write at an offset lands after what write() still holds, leaves the position where it was, and
// a gap before it reads as zeros; a reservation sets room aside without making the file longer.
TEST_F(RealDiskTest, AWriteAtAnOffsetAndAReservationKeepTheFileAsWritten) {
  FileHandle out = kNotOpen;
  ASSERT_EQ(disk->create("USERS.TMP", "USERS.DAT", out), 0);
  constexpr std::uint64_t kReserved = 1 << 20;
  ASSERT_EQ(disk->reserve(out, kReserved), 0);
  struct stat info {};
  ASSERT_EQ(::stat((root / "USERS.TMP").c_str(), &info), 0);
  // The room is set aside, but the length stays 0: a reader must not see reserved bytes as
  // contents.
  EXPECT_EQ(info.st_size, 0);
  // `ab` may still be pending when the writes at offsets come. It has to reach the file before
  // them, or its `b` would later cover the `Q` at 1. The position stays at 2 throughout, so `c`
  // lands there, and the file begins a, Q, c, 0, 0, X, Y.
  ASSERT_EQ(disk->write(out, bytesOf("ab")), 0);
  ASSERT_EQ(disk->writeAt(out, 5, bytesOf("XY")), 0);
  ASSERT_EQ(disk->writeAt(out, 1, bytesOf("Q")), 0);
  ASSERT_EQ(disk->write(out, bytesOf("c")), 0);
  // A large write at an offset, across the buffer's size, straight from a buffer at any address.
  Bytes large(600 * 1024 + 3);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 13 + 1);
  // Neither the address, three bytes into the vector, nor the offset 4099 falls on a round
  // boundary. 614,400 bytes are written, so the file ends at 618,499.
  ASSERT_EQ(disk->writeAt(out, 4099, std::span<const std::uint8_t>(large).subspan(3)), 0);
  ASSERT_EQ(disk->startWriteback(out, 0, 4099 + large.size() - 3), 0);
  ASSERT_EQ(disk->close(out), 0);

  Bytes expected = {'a', 'Q', 'c', 0, 0, 'X', 'Y'};
  // Bytes 7 to 4098 were never written and must read as zeros.
  expected.resize(4099, 0);
  expected.insert(expected.end(), large.begin() + 3, large.end());
  EXPECT_EQ(slurp("USERS.TMP"), expected);

  // On a file opened for reading: no writes, no reservation, no writeback; its cache may go.
  const FileHandle in = openOrFail("USERS.TMP", OpenMode::Read);
  EXPECT_EQ(disk->writeAt(in, 0, bytesOf("x")), kAccessDenied);
  EXPECT_EQ(disk->reserve(in, 10), kAccessDenied);
  EXPECT_EQ(disk->startWriteback(in, 0, 1), kAccessDenied);
  EXPECT_EQ(disk->dropCache(in, 0, expected.size()), 0);
  EXPECT_EQ(disk->dropCache(in, 0, 0), 0);
  // Read after the cache was dropped: dropping it may cost time but must not change a byte.
  Bytes back(expected.size());
  std::size_t got = 0;
  EXPECT_EQ(disk->read(in, back, got), 0);
  EXPECT_EQ(back, expected);
  EXPECT_EQ(disk->close(in), 0);
}

TEST_F(RealDiskTest, RenameWithReplaceKeepsTheNameTheFileHasOnDisk) {
  put("data/users.dat", "old");
  put("data/USERS.TMP", "new");
  ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
  // The host tells `USERS.DAT` from `users.dat`, so a rename to the name as given would leave both
  // files. The target has to be looked up first and its own spelling used.
  EXPECT_THAT(entries("data"), ElementsAre("users.dat"));
  EXPECT_EQ(slurp("data/users.dat"), bytesOf("new"));
}

TEST_F(RealDiskTest, RenameWithoutReplaceFailsOnATakenNameOnly) {
  put("data/users.dat", "old");
  put("data/USERS.TMP", "new");
  // To the host `USERS.DAT` is a free name here, so its own refusal to replace would not help; the
  // name counts as taken because the lookup without regard to case finds `users.dat`.
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", false), kAccessDenied);
  EXPECT_THAT(entries("data"), ElementsAre("USERS.TMP", "users.dat"));
  EXPECT_EQ(slurp("data/users.dat"), bytesOf("old"));
  EXPECT_EQ(slurp("data/USERS.TMP"), bytesOf("new"));

  ASSERT_EQ(disk->erase("Data\\Users.Dat"), 0);
  ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\Users.Dat", false), 0);
  EXPECT_THAT(entries("data"), ElementsAre("Users.Dat"));
  EXPECT_EQ(slurp("data/Users.Dat"), bytesOf("new"));
}

TEST_F(RealDiskTest, ReadOnlyFilesStayUntouchedButCanBeRead) {
  put("DATA/KING.DAT", "king");
  makeReadOnly("DATA/KING.DAT");
  EXPECT_EQ(readWhole("DATA\\KING.DAT"), bytesOf("king"));
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk->open("DATA\\KING.DAT", OpenMode::ReadWrite, handle), kAccessDenied);
  EXPECT_EQ(handle, kNotOpen);
  // The host needs only a writable directory to remove a name, whatever the file's mode, so this
  // refusal has to come from looking at the file's own write bit.
  EXPECT_EQ(disk->erase("DATA\\KING.DAT"), kAccessDenied);
  EXPECT_EQ(disk->checkErasable("DATA\\KING.DAT"), kAccessDenied);
  EXPECT_EQ(slurp("DATA/KING.DAT"), bytesOf("king"));
  // A writable file checks as erasable and stays.
  put("DATA/KING.TMP", "tmp");
  EXPECT_EQ(disk->checkErasable("DATA\\KING.TMP"), 0);
  EXPECT_THAT(entries("DATA"), ElementsAre("KING.DAT", "KING.TMP"));
}

// Sets a small file-size limit, with the signal that a write past it raises ignored, and puts both
// back afterwards.
// A directory whose owner-write bit is clear takes no new name and gives up none, for every user, root
// included; the files in it can still be read and rewritten in place.
TEST_F(RealDiskTest, TheRoomIsThatOfTheFileSystemOfTheName) {
  put("DATA/USERS.DAT", "players");
  DiskRoom room;
  ASSERT_EQ(disk->room("DATA\\USERS.DAT", "", room), 0);
  struct statvfs space {};
  ASSERT_EQ(::statvfs(root.c_str(), &space), 0);
  // f_bavail is the count open to ordinary users, without the blocks kept for root, and it counts
  // in units of f_frsize, not f_bsize: 1000 such blocks of 4096 bytes are 4,096,000 bytes free.
  const std::uint64_t expected = std::uint64_t{space.f_bavail} * space.f_frsize;
  // Other processes write on the same disk meanwhile: the two readings are near, not equal.
  EXPECT_LT(room.freeBytes > expected ? room.freeBytes - expected : expected - room.freeBytes, std::uint64_t{1} << 30);
  EXPECT_EQ(room.blockSize, space.f_frsize);
  struct stat data {};
  ASSERT_EQ(::stat((root / "DATA").c_str(), &data), 0);
  EXPECT_EQ(room.fileSystem, static_cast<std::uint64_t>(data.st_dev));
}

TEST_F(RealDiskTest, AReadOnlyDirectoryKeepsItsNames) {
  put("DATA/USERS.DAT", "old");
  put("DATA/USERS.TMP", "new");
  // Up to the chmod that puts the mode back, the checks are EXPECTs, so a failing one does not
  // leave the test early. An ordinary user's TearDown could not empty the directory while it is
  // read-only.
  ASSERT_EQ(::chmod((root / "DATA").c_str(), 0555), 0);
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk->create("DATA\\MAIL.TMP", "", handle), kAccessDenied);
  EXPECT_EQ(disk->checkCreatable("DATA\\MAIL.TMP", ""), kAccessDenied);
  EXPECT_EQ(disk->checkCreatable("QUORVEX.CFG", ""), 0);  // the game directory itself still takes names
  // The file itself is writable; the directory's bit alone makes it impossible to erase.
  EXPECT_EQ(disk->checkErasable("DATA\\USERS.DAT"), kAccessDenied);
  EXPECT_EQ(disk->erase("DATA\\USERS.DAT"), kAccessDenied);
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), kAccessDenied);
  EXPECT_EQ(disk->open("DATA\\USERS.DAT", OpenMode::ReadWrite, handle), 0);
  EXPECT_EQ(disk->close(handle), 0);
  ::chmod((root / "DATA").c_str(), 0755);
  EXPECT_EQ(slurp("DATA/USERS.DAT"), bytesOf("old"));
  EXPECT_EQ(slurp("DATA/USERS.TMP"), bytesOf("new"));
  EXPECT_THAT(entries("DATA"), ElementsAre("USERS.DAT", "USERS.TMP"));
}

// What keeps a file from being changed is told as what it is, with the command that mends it as typed
// in the game's directory, in the letter case the names have on disk.
TEST_F(RealDiskTest, EachCauseOfADenialIsToldWithItsMend) {
  put("data/users.dat", "old");
  put("Quorvex.cfg", "1\r\n");
  put("DATA2/MAIL.DAT", "");
  EXPECT_EQ(disk->whyDenied("DATA\\USERS.DAT").denial, Denial::Unknown);
  EXPECT_EQ(disk->whyDenied("DATA\\NOTHERE.DAT").denial, Denial::Unknown);

  makeReadOnly("data/users.dat");
  DenialCause cause = disk->whyDenied("DATA\\USERS.DAT");
  EXPECT_EQ(cause.denial, Denial::ReadOnlyFile);
  EXPECT_EQ(cause.mend, "chmod u+w data/users.dat");
  makeReadOnly("Quorvex.cfg");
  EXPECT_EQ(disk->whyDenied("QUORVEX.CFG").mend, "chmod u+w Quorvex.cfg");
  ASSERT_EQ(::chmod((root / "data/users.dat").c_str(), 0644), 0);

  ASSERT_EQ(::chmod((root / "data").c_str(), 0555), 0);
  cause = disk->whyDenied("DATA\\USERS.DAT");
  ::chmod((root / "data").c_str(), 0755);
  EXPECT_EQ(cause.denial, Denial::ReadOnlyDirectory);
  EXPECT_EQ(cause.mend, "chmod u+w data");

  // An immutable file, which only root can make, where the file system keeps the attribute.
  if (::geteuid() == 0 &&
      std::system(("chattr +i " + (root / "DATA2/MAIL.DAT").string() + " 2>/dev/null").c_str()) == 0) {
    cause = disk->whyDenied("DATA2\\MAIL.DAT");
    EXPECT_EQ(std::system(("chattr -i " + (root / "DATA2/MAIL.DAT").string()).c_str()), 0);
    EXPECT_EQ(cause.denial, Denial::Immutable);
    EXPECT_EQ(cause.mend, "chattr -i -a DATA2/MAIL.DAT");
  }
}

// The immutable and append-only attributes keep even root from replacing or deleting a file (or any
// file of a directory that bears them): the checks say so, as the commit would find it, so that the
// check refuses what the commit could not do. Only root may set them, where the file system keeps them.
TEST_F(RealDiskTest, ImmutableAndAppendOnlyFilesAndDirectoriesAreNeitherErasableNorTakeNewNames) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may set the immutable and append-only attributes";
  put("DATA/USERS.DAT", "old");
  put("DATA/MAIL.DAT", "old");
  put("QUORVEX.CFG", "1\r\n");
  auto chattr = [&](const std::string& flags, const std::string& path) {
    return std::system(("chattr " + flags + " " + (root / path).string() + " 2>/dev/null").c_str()) == 0;
  };
  if (!chattr("+i", "DATA/MAIL.DAT")) GTEST_SKIP() << "this file system keeps no such attributes";
  EXPECT_EQ(disk->checkErasable("DATA\\MAIL.DAT"), kAccessDenied);
  EXPECT_EQ(disk->checkErasable("DATA\\USERS.DAT"), 0);
  ASSERT_TRUE(chattr("-i", "DATA/MAIL.DAT"));
  ASSERT_TRUE(chattr("+a", "QUORVEX.CFG"));
  EXPECT_EQ(disk->checkErasable("QUORVEX.CFG"), kAccessDenied);
  ASSERT_TRUE(chattr("-a", "QUORVEX.CFG"));
  for (const std::string flag : {"i", "a"}) {
    SCOPED_TRACE(flag);
    ASSERT_TRUE(chattr("+" + flag, "DATA"));
    const int erasable = disk->checkErasable("DATA\\USERS.DAT");
    const int creatable = disk->checkCreatable("DATA\\USERS.TMP", "DATA\\USERS.DAT");
    ASSERT_TRUE(chattr("-" + flag, "DATA"));
    EXPECT_EQ(erasable, kAccessDenied);
    EXPECT_EQ(creatable, kAccessDenied);
  }
  EXPECT_EQ(disk->checkErasable("DATA\\USERS.DAT"), 0);
  EXPECT_EQ(disk->checkCreatable("DATA\\USERS.TMP", "DATA\\USERS.DAT"), 0);
}

// A symbolic link left under a temporary file's name is replaced by the new file, never followed.
TEST_F(RealDiskTest, CreatingOverASymbolicLinkReplacesTheLink) {
  put("OUTSIDE.DAT", "keep me");
  fs::create_directories(root / "DATA");
  fs::create_symlink(root / "OUTSIDE.DAT", root / "DATA" / "USERS.TMP");
  fs::create_symlink(root / "NOWHERE.DAT", root / "DATA" / "NPCS.TMP");  // dangling
  for (const char* name : {"DATA\\USERS.TMP", "DATA\\NPCS.TMP"}) {
    FileHandle handle = kNotOpen;
    ASSERT_EQ(disk->create(name, "", handle), 0) << name;
    const Bytes written = bytesOf("converted");
    EXPECT_EQ(disk->write(handle, written), 0);
    EXPECT_EQ(disk->close(handle), 0);
  }
  EXPECT_EQ(slurp("OUTSIDE.DAT"), bytesOf("keep me"));
  // Creating through the dangling link would have made this file, so its absence shows that the
  // link was not followed.
  EXPECT_FALSE(fs::exists(root / "NOWHERE.DAT"));
  EXPECT_FALSE(fs::is_symlink(root / "DATA" / "USERS.TMP"));
  EXPECT_EQ(slurp("DATA/USERS.TMP"), bytesOf("converted"));
  EXPECT_EQ(slurp("DATA/NPCS.TMP"), bytesOf("converted"));
}

// The directories a run looks at are held from the first look on: a directory put under the name
// since, or a link, is never reached through it, and the name that looks at the directory itself
// ("DATA\\") tells that it is no longer the one held.
TEST_F(RealDiskTest, ADirectorySwappedAfterItsFirstLookIsNeverReachedThroughItsName) {
  put("DATA/USERS.DAT", "old players");
  put("DATA/STALE.TXT", "stale");
  put("ELSE/USERS.DAT", "someone else's");
  put("ELSE/STALE.TXT", "someone else's");
  FileFacts before;
  ASSERT_EQ(disk->lookAtFile("DATA\\USERS.DAT", before), 0);
  FileFacts directory;
  ASSERT_EQ(disk->lookAtFile("DATA\\", directory), 0);
  disk->placeOutside((root / "backup").string());
  ASSERT_EQ(disk->makeDirectory(std::string(kOutside)), 0);
  FileFacts backup;
  ASSERT_EQ(disk->lookAtFile(std::string(kOutside), backup), 0);

  fs::rename(root / "DATA", root / "GONE");
  fs::create_directory_symlink(root / "ELSE", root / "DATA");
  fs::rename(root / "backup", root / "backup.moved");
  fs::create_directory_symlink(root / "ELSE", root / "backup");
  const auto elseBefore = entries("ELSE");

  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), 0);
  EXPECT_EQ(disk->write(handle, bytesOf("new players")), 0);
  EXPECT_EQ(disk->close(handle), 0);
  Duplication made = Duplication::Copy;
  EXPECT_EQ(disk->duplicate("DATA\\USERS.DAT", outsideName("USERS.DAT"), "", true, made), 0);
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
  EXPECT_EQ(disk->erase("DATA\\STALE.TXT"), 0);

  EXPECT_EQ(slurp("GONE/USERS.DAT"), bytesOf("new players"));
  EXPECT_FALSE(fs::exists(root / "GONE" / "STALE.TXT"));
  EXPECT_EQ(slurp("backup.moved/USERS.DAT"), bytesOf("old players"));
  EXPECT_EQ(entries("ELSE"), elseBefore);
  EXPECT_EQ(slurp("ELSE/USERS.DAT"), bytesOf("someone else's"));
  EXPECT_EQ(slurp("ELSE/STALE.TXT"), bytesOf("someone else's"));
  // What the names lead to now is not what the run holds.
  FileFacts now;
  EXPECT_EQ(disk->lookAtFile("DATA\\", now), kPathNotFound);
  ASSERT_EQ(disk->lookAtFile(std::string(kOutside), now), 0);
  EXPECT_FALSE(now.sameAs(backup));
  // A directory is removed by its name, which here is a link: that is refused. One made again by
  // the run is held anew.
  EXPECT_EQ(disk->erase(outsideName("USERS.DAT")), 0);
  EXPECT_FALSE(fs::exists(root / "backup.moved" / "USERS.DAT"));
  EXPECT_EQ(disk->removeDirectory(std::string(kOutside)), kAccessDenied);
  EXPECT_TRUE(fs::is_symlink(root / "backup"));
  fs::remove(root / "backup");
  ASSERT_EQ(disk->makeDirectory(std::string(kOutside)), 0);
  EXPECT_EQ(disk->duplicate("DATA\\USERS.DAT", outsideName("USERS.DAT"), "", true, made), 0);
  EXPECT_EQ(slurp("backup/USERS.DAT"), bytesOf("new players"));
}

// A data file swapped between the look and the pass, for the game user's own link to a file they
// may read, for another file, or by an entry in the exact letter case that a lookup now finds first,
// is neither opened nor given a second name: the pass finds the file the look judged or refuses,
// and says why. Put back, the file opens again; the run's own replacement of it is followed.
TEST_F(RealDiskTest, AFileSwappedBetweenTheLookAndThePassIsNeitherOpenedNorGivenASecondName) {
  put("elsewhere.dat", "someone else's");
  const fs::path elsewhere = root / "elsewhere.dat";
  const fs::path data = root / "game" / "data";
  struct Swap {
    const char* what;
    std::function<void()> make, putBack;
  };
  const Swap swaps[] = {
      {"for the user's own link to a file they may read",
       [&] {
         fs::rename(data / "users.dat", data / "users.dat.w");
         fs::create_symlink(elsewhere, data / "users.dat");
       },
       [&] { fs::rename(data / "users.dat.w", data / "users.dat"); }},
      {"for another file",
       [&] {
         fs::rename(data / "users.dat", data / "users.dat.w");
         std::ofstream(data / "users.dat") << "planted";
       },
       [&] { fs::rename(data / "users.dat.w", data / "users.dat"); }},
      {"by an entry in the exact letter case", [&] { fs::create_symlink(elsewhere, data / "USERS.DAT"); },
       [&] { fs::remove(data / "USERS.DAT"); }},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    fs::remove_all(root / "game");
    put("game/data/users.dat", "players");
    RealDisk game((root / "game").string());
    FileHandle handle = kNotOpen;
    ASSERT_EQ(game.open("DATA\\USERS.DAT", OpenMode::Read, handle), 0);  // the look
    ASSERT_EQ(game.close(handle), 0);

    swap.make();
    EXPECT_EQ(game.open("DATA\\USERS.DAT", OpenMode::ReadWrite, handle), kAccessDenied);
    EXPECT_EQ(handle, kNotOpen);
    EXPECT_EQ(game.open("DATA\\USERS.DAT", OpenMode::Read, handle), kAccessDenied);
    EXPECT_EQ(game.whyDenied("DATA\\USERS.DAT").denial, Denial::Changed);
    Duplication made = Duplication::Copy;
    EXPECT_EQ(game.duplicate("DATA\\USERS.DAT", "DATA\\USERS.DA~", "DATA\\USERS.DAT", true, made), kAccessDenied);
    EXPECT_EQ(game.duplicate("DATA\\USERS.DAT", "DATA\\USERS.DA~", "DATA\\USERS.DAT", false, made), kAccessDenied);
    game.placeOutside((root / "backup").string());
    ASSERT_EQ(game.makeDirectory(std::string(kOutside)), 0);
    EXPECT_EQ(game.duplicate("DATA\\USERS.DAT", outsideName("USERS.DAT"), "", true, made), kAccessDenied);
    EXPECT_FALSE(fs::exists(data / "USERS.DA~"));
    EXPECT_TRUE(fs::is_empty(root / "backup"));
    EXPECT_EQ(slurp("elsewhere.dat"), bytesOf("someone else's"));
    EXPECT_EQ(fs::hard_link_count(elsewhere), 1u);

    swap.putBack();
    EXPECT_EQ(game.whyDenied("DATA\\USERS.DAT").denial, Denial::Unknown);
    EXPECT_EQ(game.duplicate("DATA\\USERS.DAT", "DATA\\USERS.DA~", "DATA\\USERS.DAT", true, made), 0);
    EXPECT_EQ(game.erase("DATA\\USERS.DA~"), 0);
    ASSERT_EQ(game.create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), 0);
    EXPECT_EQ(game.write(handle, bytesOf("converted")), 0);
    EXPECT_EQ(game.close(handle), 0);
    ASSERT_EQ(game.rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
    ASSERT_EQ(game.open("data\\users.dat", OpenMode::ReadWrite, handle), 0);
    EXPECT_EQ(game.close(handle), 0);
    EXPECT_EQ(game.duplicate("DATA\\USERS.DAT", "DATA\\USERS.DA~", "DATA\\USERS.DAT", true, made), 0);
    EXPECT_EQ(slurp("game/data/USERS.DA~"), bytesOf("converted"));
    fs::remove_all(root / "backup");
  }
}

// A game name is looked up part by part in its directories: no part reaches above them or is taken
// for a path of the host's.
TEST_F(RealDiskTest, ANamePartThatTheHostWouldTakeForAPathIsNoName) {
  put("SECRET", "not the game's");
  put("DATA/SECRET", "not the game's");
  for (const char* name : {"..\\SECRET", "DATA\\..\\SECRET", ".\\SECRET", "DATA/SECRET", "DATA\\../SECRET"}) {
    FileHandle handle = kNotOpen;
    EXPECT_EQ(disk->open(name, OpenMode::Read, handle), kPathNotFound) << name;
    EXPECT_EQ(disk->erase(name), kPathNotFound) << name;
  }
  EXPECT_EQ(slurp("DATA/SECRET"), bytesOf("not the game's"));
}

// The limit holds for the whole process and for any file it writes, so an object of this class
// should live only around the disk calls under test. With the signal ignored, a write past the
// limit fails with an error instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit goes down, and put back only after the limit is up again, so no
    // write meets the limit with the signal still in force.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered; the hard one stays, which lets a process without privileges
    // raise the soft limit again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(RealDiskTest, AWriteBeyondTheFileSizeLimitGives101) {
  constexpr rlim_t kLimit = 1000;
  struct Case {
    const char* what;
    std::size_t bytes;     // written in one call
    int atWrite, atFlush;  // what write and then flush give
    int atClose;           // what close gives, after that
  };
  // 1200 bytes fit in the buffer, so write gives 0 and flush meets the limit. 600 KiB do not, so
  // write itself fails. In both cases the failure is told once: the calls after it give 0, as
  // nothing is pending any more. Exactly 1000 bytes are still within the limit.
  const std::vector<Case> cases = {
      {"pending bytes fail at flush", 1200, 0, 101, 0},
      {"a flush inside write fails the write", 600 * 1024, 101, 0, 0},
      {"within the limit", 1000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FileHandle handle = kNotOpen;
    ASSERT_EQ(disk->create("BIG.TMP", "", handle), 0);
    const Bytes data(c.bytes, 'x');
    {
      FileSizeLimit limit(kLimit);
      EXPECT_EQ(disk->write(handle, data), c.atWrite) << c.what;
      EXPECT_EQ(disk->flush(handle), c.atFlush) << c.what;
      EXPECT_EQ(disk->close(handle), c.atClose) << c.what;
    }
    // The part that fits is written before the failure: of 1200 bytes, 1000 are in the file.
    EXPECT_EQ(fs::file_size(root / "BIG.TMP"), std::min<std::uintmax_t>(c.bytes, kLimit)) << c.what;
  }
  // Pending bytes that only close hands over: close gives 101 and frees the handle all the same.
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("BIG.TMP", "", handle), 0);
  {
    FileSizeLimit limit(kLimit);
    ASSERT_EQ(disk->write(handle, Bytes(900, 'a')), 0);
    // 900 and 900 bytes both wait in the buffer, so neither write notices the limit; close hands
    // over 1800 and gets 1000 of them into the file.
    ASSERT_EQ(disk->write(handle, Bytes(900, 'b')), 0);
    EXPECT_EQ(disk->close(handle), kDiskWriteFailed);
  }
  EXPECT_EQ(disk->close(handle), kFileNotOpen);
  EXPECT_EQ(fs::file_size(root / "BIG.TMP"), kLimit);
}

// A reservation beyond the limit on file sizes fails as a write beyond it would, before anything
// is written, and sets nothing aside; one within the limit goes through.
TEST_F(RealDiskTest, AReservationBeyondTheFileSizeLimitGives101) {
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("BIG.TMP", "", handle), 0);
  {
    FileSizeLimit limit(1000);
    // One byte over the limit fails and exactly the limit goes through, so the bound is inclusive,
    // as it is for writes.
    EXPECT_EQ(disk->reserve(handle, 1001), kDiskWriteFailed);
    EXPECT_EQ(disk->reserve(handle, 1000), 0);
  }
  EXPECT_EQ(disk->close(handle), 0);
  EXPECT_EQ(fs::file_size(root / "BIG.TMP"), 0u);
}

TEST(RealDiskRootTest, TheCurrentDirectoryIsTheDefaultRoot) {
  RealDisk disk;
  std::string path;
  EXPECT_EQ(disk.hostPath("NO_SUCH_DIR_HERE\\X.DAT", path), kPathNotFound);
  // The last name alone is missing, so the path is filled in despite the error: it is where a new
  // file would go, and it has no `./` in front although the root is the current directory.
  EXPECT_EQ(disk.hostPath("no-such-file-here.dat", path), kFileNotFound);
  EXPECT_EQ(path, "no-such-file-here.dat");
}

}  // namespace
}  // namespace quorvex
