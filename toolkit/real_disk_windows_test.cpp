// The Windows host's disk on a real directory (under Wine in the tests): DOS names as they stand,
// the seam's error numbers, the read-only attribute, buffered reads and writes, and what a
// replacement keeps.
#include "toolkit/real_disk.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testsupport/bytes.h"
#include "testsupport/scratch_directory.h"
#include "toolkit/windows_text.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Each test gets a scratch directory and a RealDisk rooted there. Files are prepared and inspected
// through std streams and Win32 calls, never through the disk under test, so a mistake in RealDisk
// cannot hide itself. Names given to the disk use backslashes, names given to the helpers use
// forward slashes, and both are relative to root.
class RealDiskWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::makeScratchDirectory("real_disk_windows_test");
    disk = std::make_unique<RealDisk>(root.string());
  }
  void TearDown() override {
    // The disk is destroyed before the tree it works on is deleted.
    disk.reset();
    // Windows refuses to delete a read-only file, and some tests leave such files behind, so every
    // entry goes back to plain attributes before remove_all.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root);
  }

  void put(const std::string& relative, std::string_view contents) const {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
  }
  // A missing file reads as an empty string, so comparing with non-empty text also proves that the
  // file exists.
  std::string slurp(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // For a missing file this is INVALID_FILE_ATTRIBUTES, which has every bit set and would satisfy
  // a test for a set bit; establish that the file exists first.
  DWORD attributes(const std::string& relative) const { return GetFileAttributesW((root / relative).c_str()); }
  // Adds to the attributes already there. A failed assertion leaves only this helper, and the
  // calling test runs on.
  void addAttributes(const std::string& relative, DWORD more) const {
    ASSERT_TRUE(SetFileAttributesW((root / relative).c_str(), attributes(relative) | more));
  }
  // Takes one file through create, write and close and returns the first error, or 0. The result
  // of close counts too, because write() may still be holding bytes that only reach the host then.
  // An empty replacing means that no existing file is to be replaced.
  int writeWhole(std::string_view name, std::string_view replacing, std::string_view contents) {
    FileHandle handle = kNotOpen;
    if (int error = disk->create(name, replacing, handle); error != 0) return error;
    const Bytes bytes(contents.begin(), contents.end());
    if (int error = disk->write(handle, bytes); error != 0) return error;
    return disk->close(handle);
  }

  fs::path root;
  std::unique_ptr<RealDisk> disk;
};

TEST_F(RealDiskWindowsTest, NamesFindTheirFilesInAnyCaseAndFailuresGiveTheGamesNumbers) {
  put("Data/Users.dat", "players");
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->open("DATA\\USERS.DAT", OpenMode::Read, handle), 0);
  EXPECT_EQ(disk->close(handle), 0);
  struct Case {
    std::string name;
    int error;
  };
  // A missing last name gives 2, while a missing directory on the way, or a file used as one,
  // gives 3. A directory opened as though it were a file gives 5.
  for (const Case& c : std::vector<Case>{{"DATA\\NOPE.DAT", 2},
                                         {"NOWHERE\\USERS.DAT", 3},
                                         {"DATA\\USERS.DAT\\INSIDE", 3},
                                         {"DATA", 5},
                                         {"", 2}}) {
    EXPECT_EQ(disk->open(c.name, OpenMode::Read, handle), c.error) << c.name;
    // The successful open above had filled this variable, so a failed open has to leave kNotOpen
    // and not an old number.
    EXPECT_EQ(handle, kNotOpen);
  }
  EXPECT_EQ(disk->erase("DATA\\NOPE.DAT"), 2);
  EXPECT_EQ(disk->checkErasable("NOWHERE\\X"), 3);
  EXPECT_EQ(disk->checkCreatable("NOWHERE\\X.TMP", ""), 3);
  EXPECT_EQ(disk->checkCreatable("DATA\\NEW.TMP", "DATA\\USERS.DAT"), 0);
  DiskRoom room;
  // The name asked about does not exist yet. Only lower bounds are checked, since the real figures
  // depend on the host's volume.
  EXPECT_EQ(disk->room("DATA\\NEW.TMP", "DATA\\USERS.DAT", room), 0);
  EXPECT_GT(room.freeBytes, 0u);
  EXPECT_GE(room.blockSize, 512u);
  EXPECT_EQ(disk->checkWritable("DATA\\USERS.DAT"), 0);
  EXPECT_EQ(disk->checkWritable("DATA\\NOPE.DAT"), 2);
  EXPECT_EQ(disk->rename("DATA\\NOPE.DAT", "DATA\\OTHER.DAT", true), 2);
  // The kNotOpen value and a number this test never received from open must be refused alike.
  for (FileHandle notOpen : {kNotOpen, FileHandle{77}}) {
    std::size_t got = 0;
    std::uint8_t byte = 0;
    std::uint64_t size = 0;
    EXPECT_EQ(disk->read(notOpen, {&byte, 1}, got), 103);
    EXPECT_EQ(disk->write(notOpen, std::span<const std::uint8_t>(&byte, 1)), 103);
    EXPECT_EQ(disk->size(notOpen, size), 103);
    EXPECT_EQ(disk->close(notOpen), 103);
  }
}

TEST_F(RealDiskWindowsTest, BufferedWritesAndReadsGiveTheExactBytesAndAShortReadGives100) {
  // More than one buffer's worth, in pieces that do not divide it.
  std::string contents;
  // With i * 7 alone the low byte would repeat every 256 bytes, and a buffer taken from the wrong
  // offset could still match. Adding i / 1000 shifts the pattern: byte 0 is 0, but byte 1024 is 1.
  for (int i = 0; i < 700000; ++i) contents.push_back(static_cast<char>(i * 7 + i / 1000));
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("BIG.TMP", "", handle), 0);
  for (std::size_t at = 0; at < contents.size(); at += 1313) {
    // substr cuts the last piece short: 533 pieces of 1313 bytes leave 171.
    const std::string_view piece = std::string_view(contents).substr(at, 1313);
    ASSERT_EQ(disk->write(handle, {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()}), 0);
  }
  std::uint64_t size = 0;
  // The file is still open, so the size has to include bytes not yet handed to the host.
  EXPECT_EQ(disk->size(handle, size), 0);
  EXPECT_EQ(size, contents.size());
  // The same handle now reads back what it wrote, so pending writes must be visible after a seek.
  ASSERT_EQ(disk->seek(handle, 1000), 0);
  Bytes some(1355);
  std::size_t got = 0;
  ASSERT_EQ(disk->read(handle, some, got), 0);
  EXPECT_EQ(std::string(some.begin(), some.end()), contents.substr(1000, some.size()));
  ASSERT_EQ(disk->seek(handle, contents.size() - 10), 0);
  // 1355 bytes are asked for with 10 left: the call reports 100 but still delivers those 10 and
  // counts them in got.
  EXPECT_EQ(disk->read(handle, some, got), 100);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(disk->close(handle), 0);
  EXPECT_EQ(slurp("BIG.TMP"), contents);
}

// The operations the data-file pass moves its bytes with: a reservation that leaves the size alone
// (or sets nothing aside where the host cannot), a write at an offset behind what write() holds and
// a gap of zeros before it, and the writeback and drop-cache hints, which Windows takes as no more
// than handing over the pending bytes.
TEST_F(RealDiskWindowsTest, AWriteAtAnOffsetAndAReservationKeepTheFileAsWritten) {
  FileHandle out = kNotOpen;
  ASSERT_EQ(disk->create("USERS.TMP", "USERS.DAT", out), 0);
  ASSERT_EQ(disk->reserve(out, 1 << 20), 0);
  // Starts at a value other than 0, so the 0 expected below must come from the call.
  std::uint64_t size = 7;
  ASSERT_EQ(disk->size(out, size), 0);
  EXPECT_EQ(size, 0u);
  const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  // writeAt leaves the position of write() alone. "ab" moves it to 2, "XY" at 5 leaves zeros at 2
  // to 4, "Q" overwrites the b, and "c" then lands at 2, giving seven bytes.
  ASSERT_EQ(disk->write(out, bytes("ab")), 0);
  ASSERT_EQ(disk->writeAt(out, 5, bytes("XY")), 0);
  ASSERT_EQ(disk->writeAt(out, 1, bytes("Q")), 0);
  ASSERT_EQ(disk->write(out, bytes("c")), 0);
  ASSERT_EQ(disk->startWriteback(out, 0, 7), 0);
  ASSERT_EQ(disk->close(out), 0);
  // The explicit length is needed because the string would otherwise end at the first zero, after
  // "aQc".
  EXPECT_EQ(slurp("USERS.TMP"), std::string("aQc\0\0XY", 7));

  FileHandle in = kNotOpen;
  ASSERT_EQ(disk->open("USERS.TMP", OpenMode::Read, in), 0);
  // On a handle opened for reading, the calls that belong to writing give 5; dropping the cache is
  // still allowed.
  EXPECT_EQ(disk->writeAt(in, 0, bytes("x")), 5);
  EXPECT_EQ(disk->reserve(in, 10), 5);
  EXPECT_EQ(disk->startWriteback(in, 0, 1), 5);
  EXPECT_EQ(disk->dropCache(in, 0, 7), 0);
  EXPECT_EQ(disk->close(in), 0);
  for (FileHandle notOpen : {kNotOpen, FileHandle{77}}) {
    EXPECT_EQ(disk->writeAt(notOpen, 0, bytes("x")), 103);
    EXPECT_EQ(disk->reserve(notOpen, 10), 103);
    EXPECT_EQ(disk->startWriteback(notOpen, 0, 1), 103);
    EXPECT_EQ(disk->dropCache(notOpen, 0, 1), 103);
  }
}

TEST_F(RealDiskWindowsTest, TheReadOnlyAttributeKeepsAFileAsItIs) {
  put("DATA/KING.DAT", "king");
  addAttributes("DATA/KING.DAT", FILE_ATTRIBUTE_READONLY);
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk->open("DATA\\KING.DAT", OpenMode::ReadWrite, handle), 5);
  ASSERT_EQ(disk->open("DATA\\KING.DAT", OpenMode::Read, handle), 0);
  EXPECT_EQ(disk->close(handle), 0);
  EXPECT_EQ(disk->checkErasable("DATA\\KING.DAT"), 5);
  EXPECT_EQ(disk->erase("DATA\\KING.DAT"), 5);
  // Preparing a replacement for a read-only file succeeds; the refusal comes at the rename.
  ASSERT_EQ(writeWhole("DATA\\KING.TMP", "DATA\\KING.DAT", "new king"), 0);
  EXPECT_EQ(disk->rename("DATA\\KING.TMP", "DATA\\KING.DAT", true), 5);
  // The refused rename left KING.TMP in place, so the same source can be tried again without
  // replace.
  EXPECT_EQ(disk->rename("DATA\\KING.TMP", "DATA\\KING.DAT", false), 5);
  // A read-only leftover under a temporary name keeps the name taken.
  put("DATA/MAIL.TMP", "left");
  addAttributes("DATA/MAIL.TMP", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(disk->create("DATA\\MAIL.TMP", "", handle), 5);
  EXPECT_EQ(disk->checkCreatable("DATA\\MAIL.TMP", ""), 5);
  EXPECT_EQ(slurp("DATA/KING.DAT"), "king");
  EXPECT_EQ(slurp("DATA/MAIL.TMP"), "left");
}

// A file the running game holds open without sharing is in use, not read-only: it cannot be
// erased or opened, and the disk tells why. The read-only attribute is told with its command.
TEST_F(RealDiskWindowsTest, AFileHeldOpenIsInUseAndTheReadOnlyAttributeIsNamed) {
  put("DATA/USERS.DAT", "old");
  put("DATA/NPCS.DAT", "old");
  EXPECT_EQ(disk->whyDenied("DATA\\USERS.DAT").denial, Denial::Unknown);
  for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    const HANDLE held = CreateFileW((root / "DATA/USERS.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(disk->checkErasable("DATA\\USERS.DAT"), 0) << sharing;
    const DenialCause cause = disk->whyDenied("DATA\\USERS.DAT");
    CloseHandle(held);
    EXPECT_EQ(cause.denial, Denial::InUse) << sharing;
    EXPECT_EQ(cause.mend, "");
  }
  addAttributes("DATA/NPCS.DAT", FILE_ATTRIBUTE_READONLY);
  const DenialCause readOnly = disk->whyDenied("DATA\\NPCS.DAT");
  EXPECT_EQ(readOnly.denial, Denial::ReadOnlyFile);
  EXPECT_EQ(readOnly.mend, "attrib -r DATA\\NPCS.DAT");
}

TEST_F(RealDiskWindowsTest, AReplacementKeepsTheReplacedFilesAttributesAndAccessList) {
  put("DATA/USERS.DAT", "old players");
  addAttributes("DATA/USERS.DAT", FILE_ATTRIBUTE_HIDDEN);
  // A leftover under the temporary name is given up, not written through.
  put("DATA/USERS.TMP", "an interrupted run's");
  ASSERT_EQ(writeWhole("DATA\\USERS.TMP", "DATA\\USERS.DAT", "new players"), 0);
  const std::wstring users = (root / "DATA" / "USERS.DAT").wstring();
  DWORD needed = 0;
  // This first call has no buffer and only asks for the size, so its result is ignored. Where the
  // host describes no access list, describes stays false and the comparison is skipped.
  GetFileSecurityW(users.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<std::uint8_t> before(needed);
  const bool describes = needed > 0 &&
                         GetFileSecurityW(users.c_str(), DACL_SECURITY_INFORMATION, before.data(), needed, &needed);

  EXPECT_EQ(disk->checkErasable("DATA\\USERS.DAT"), 0);
  ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
  EXPECT_EQ(slurp("DATA/USERS.DAT"), "new players");
  EXPECT_FALSE(fs::exists(root / "DATA" / "USERS.TMP"));
  // Only the old USERS.DAT was hidden, so the bit on the new file must have been carried over.
  EXPECT_NE(attributes("DATA/USERS.DAT") & FILE_ATTRIBUTE_HIDDEN, 0u) << "the hidden attribute was lost";
  EXPECT_NE(attributes("DATA/USERS.DAT") & FILE_ATTRIBUTE_ARCHIVE, 0u) << "a changed file is marked for backup";
  if (describes) {
    // The spare 1024 bytes let a longer list show up as a difference instead of a failed call; the
    // buffer is then cut to the length reported, so that the vectors compare exactly.
    std::vector<std::uint8_t> after(before.size() + 1024);
    ASSERT_TRUE(GetFileSecurityW(users.c_str(), DACL_SECURITY_INFORMATION, after.data(),
                                 static_cast<DWORD>(after.size()), &needed));
    after.resize(needed);
    EXPECT_EQ(after, before) << "the access list changed";
  }
  // Without replace, a taken name fails and nothing changes.
  ASSERT_EQ(writeWhole("CFG.TMP", "", "config"), 0);
  put("QUORVEX.CFG", "taken");
  EXPECT_EQ(disk->rename("CFG.TMP", "QUORVEX.CFG", false), 5);
  EXPECT_EQ(slurp("QUORVEX.CFG"), "taken");
  // The refused rename kept CFG.TMP, which now moves to a free name.
  EXPECT_EQ(disk->rename("CFG.TMP", "NEW.CFG", false), 0);
  EXPECT_EQ(slurp("NEW.CFG"), "config");
}

// A symbolic link under a data file's name, as a user who may write the game folder could plant it:
// the file it leads to keeps every byte, nothing is made beside it, and the replacement takes the
// link's place in the game's own folder. The look at links finds none to follow.
TEST_F(RealDiskWindowsTest, ALinkUnderADataFilesNameIsReplacedNotFollowed) {
  put("ELSEWHERE/W.DAT", "someone else's");
  // Makes the DATA directory, without which the link could not be created.
  put("DATA/KEEP.DAT", "");
  const fs::path link = root / "DATA" / "WANTED.DAT";
  // Even with this flag the system may refuse to make links, and then the test is skipped, not
  // failed.
  if (!CreateSymbolicLinkW(link.c_str(), (root / "ELSEWHERE" / "W.DAT").c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system makes no symbolic link here (error " << GetLastError() << ")";
  }
  LinkLook look;
  ASSERT_EQ(disk->lookAtLink("DATA\\WANTED.DAT", look), 0);
  EXPECT_FALSE(look.isLink);
  ASSERT_EQ(writeWhole("DATA\\WANTED.TMP", "DATA\\WANTED.DAT", "converted"), 0);
  EXPECT_FALSE(fs::exists(root / "ELSEWHERE" / "WANTED.TMP")) << "the temporary file followed the link";
  ASSERT_EQ(disk->rename("DATA\\WANTED.TMP", "DATA\\WANTED.DAT", true), 0);
  EXPECT_EQ(slurp("ELSEWHERE/W.DAT"), "someone else's");
  // W.DAT must be the only entry, which also catches a stray file under a name not foreseen here.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "ELSEWHERE"), fs::directory_iterator()), 1);
  // GetFileAttributesW describes a link itself and not its target, whereas slurp reads through it,
  // so only this check shows that the name is now an ordinary file.
  EXPECT_EQ(attributes("DATA/WANTED.DAT") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the name is still a link";
  EXPECT_EQ(slurp("DATA/WANTED.DAT"), "converted");
}

// The game's directories the disk has looked at are held until it is gone: neither can be renamed
// or removed meanwhile, so nothing else is put under their names, and the work in them goes on.
TEST_F(RealDiskWindowsTest, TheGamesDirectoriesLookedAtCannotBeSwappedWhileTheDiskHoldsThem) {
  put("DATA/USERS.DAT", "players");
  put("NODE/ONLINERS.DAT", "nodes");
  FileFacts facts;
  ASSERT_EQ(disk->lookAtFile("DATA\\USERS.DAT", facts), 0);
  ASSERT_EQ(disk->lookAtFile("NODE\\ONLINERS.DAT", facts), 0);
  for (const char* directory : {"DATA", "NODE"}) {
    EXPECT_FALSE(MoveFileW((root / directory).c_str(), (root / "GONE").c_str())) << directory;
    EXPECT_FALSE(RemoveDirectoryW((root / directory).c_str())) << directory;
  }
  EXPECT_EQ(writeWhole("DATA\\USERS.TMP", "DATA\\USERS.DAT", "converted"), 0);
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
  EXPECT_EQ(disk->erase("NODE\\ONLINERS.DAT"), 0);
  EXPECT_EQ(slurp("DATA/USERS.DAT"), "converted");
  disk.reset();
  EXPECT_TRUE(MoveFileW((root / "DATA").c_str(), (root / "GONE").c_str()));
}

}  // namespace
}  // namespace quorvex
