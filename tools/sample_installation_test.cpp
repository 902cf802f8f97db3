/*
 * Makes sample installations in fresh temporary directories and checks them from three sides. The
 * first tests look at what the maker writes: names, sizes, line ends, field ranges and how the
 * bytes depend on the seed. The next ones run the converter and the upgrader in this process over
 * a sample, with a scripted console and a set clock but real files, and read the directory again
 * afterwards. The rest cover refusals: occupied targets, a path too long, a write that fails in a
 * child process, and bad command lines given to the built tool.
 */
#include "tools/sample_installation.h"
#include "tools/sample_records.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "converter/converter_run.h"
#include "records/generators.h"
#include "testsupport/pty_session.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/real_disk.h"
#include "upgrader/player_upgrade.h"
#include "upgrader/upgrader_run.h"

using namespace quorvex::testsupport;

namespace quorvex::sample {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes the name it chose over the six X's, so it needs the string's own writable
  // characters. The path is stored only on success; when the constructor throws, no destructor
  // runs and there is nothing to remove.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sample-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The owner's rights on the top directory are put back first, since remove_all cannot empty a
  // directory it may not read or write. Both calls take an error code so that the destructor does
  // not throw, which would end the process while a failed test unwinds.
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, not as an error, so callers notice a
// missing file only by its size or contents. Binary mode keeps CR LF pairs as they are on disk.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  // Directories leave no entry of their own, so an empty one goes unseen. Comparing two of these
  // maps compares names and bytes at once.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readFile(entry.path());
  }
  return files;
}

std::set<std::string> namesOf(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// The lines of a file written with CR LF only; any other line end fails the test.
std::vector<std::string> crLfLines(const std::string& bytes) {
  // "A\r\nB\r\n" gives the two lines A and B. A stray CR, LF or Ctrl-Z is reported but kept in its
  // line, and the walk goes on, so one call can report several faults.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      // Steps over the LF of the pair; the loop's own step passes the CR.
      ++i;
    } else {
      if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\x1A') ADD_FAILURE() << "stray byte at " << i;
      line.push_back(bytes[i]);
    }
  }
  if (!line.empty()) ADD_FAILURE() << "a last line without CR LF: " << line;
  return lines;
}

template <typename Record>
std::vector<Record> recordsOf(const std::string& bytes) {
  // A size that is no whole number of records fails the test but does not stop it: the division
  // drops the tail, so 2,711 bytes of 1,355-byte records still give two records.
  EXPECT_EQ(bytes.size() % sizeof(Record), 0u);
  std::vector<Record> records(bytes.size() / sizeof(Record));
  // The bytes are copied over the records as they stand, so Record must be trivially copyable. The
  // copy is skipped for an empty file, where the vector may have no storage to point at.
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

// Fields not set here keep the defaults of SampleOptions, such as 40 players and 12 quests; tests
// change single counts afterwards.
SampleOptions optionsOf(GameVersion version, std::uint64_t seed) {
  SampleOptions options;
  options.version = version;
  options.seed = seed;
  return options;
}

const std::set<std::string> kFiles017 = {
    "DATA/USERS.DAT",    "DATA/NPCS.DAT",     "DATA/KING.DAT",     "DATA/MAIL.DAT",     "DATA/RQUESTS.DAT",
    "DATA/DRINKS.DAT",   "DATA/PLMARKET.DAT", "DATA/WANTED.DAT",   "DATA/QXINTRO1.ANS", "DATA/QXINTRO1.ASC",
    "DATA/QXINTRO2.ANS", "DATA/QXINTRO2.ASC", "DATA/QXINTRO3.ANS", "DATA/QXINTRO3.ASC", "NODE/ONLINERS.DAT",
    "QUORVEX.CFG"};
// The same list without the six intro screens, which the maker writes for 0.17 alone.
const std::set<std::string> kFiles019 = {"DATA/USERS.DAT",   "DATA/NPCS.DAT",     "DATA/KING.DAT",
                                         "DATA/MAIL.DAT",    "DATA/RQUESTS.DAT",  "DATA/DRINKS.DAT",
                                         "DATA/PLMARKET.DAT", "DATA/WANTED.DAT",  "NODE/ONLINERS.DAT",
                                         "QUORVEX.CFG"};

TEST(SampleInstallation, HoldsEveryFileOfItsVersionWithTheAskedNumberOfRecords) {
  struct Case {
    GameVersion version;
    // A reference is enough, as both sets live as long as the program.
    const std::set<std::string>& files;
    std::map<std::string, std::size_t> recordSizes;
  };
  // The record sizes are written out as numbers, not taken with sizeof, so a change to a record's
  // layout shows up here as a wrong file size.
  const Case cases[] = {
      {GameVersion::V017,
       kFiles017,
       {{"DATA/USERS.DAT", 1313}, {"DATA/NPCS.DAT", 1313}, {"DATA/KING.DAT", 263}, {"DATA/MAIL.DAT", 1436},
        {"DATA/RQUESTS.DAT", 300}, {"DATA/DRINKS.DAT", 212}, {"DATA/PLMARKET.DAT", 149}, {"DATA/WANTED.DAT", 79}}},
      {GameVersion::V019,
       kFiles019,
       {{"DATA/USERS.DAT", 1355}, {"DATA/NPCS.DAT", 1355}, {"DATA/KING.DAT", 267}, {"DATA/MAIL.DAT", 1590},
        {"DATA/RQUESTS.DAT", 302}, {"DATA/DRINKS.DAT", 223}, {"DATA/PLMARKET.DAT", 151}, {"DATA/WANTED.DAT", 81}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version == GameVersion::V017 ? "0.17" : "0.19");
    SampleOptions options = optionsOf(c.version, 3);
    options.players = 7;
    options.npcs = 0;  // an empty file is still there
    options.mail = 5;
    TempDir dir;
    writeSampleInstallation(dir.path(), options);
    auto files = filesBelow(dir.path());
    EXPECT_EQ(namesOf(files), c.files);
    // KING.DAT holds one record whatever the options say, because its pass writes just one. The
    // last four files but one keep their default counts or the ones set above: 7 players of 0.17
    // make 7 * 1313 = 9,191 bytes.
    const std::map<std::string, std::size_t> counts = {
        {"DATA/USERS.DAT", 7},           {"DATA/NPCS.DAT", 0},           {"DATA/KING.DAT", 1},
        {"DATA/MAIL.DAT", 5},            {"DATA/RQUESTS.DAT", options.quests}, {"DATA/DRINKS.DAT", options.drinks},
        {"DATA/PLMARKET.DAT", options.market}, {"DATA/WANTED.DAT", options.wanted}};
    for (const auto& [name, size] : c.recordSizes) {
      // Indexing the map adds an empty entry for a missing name, so a missing NPCS.DAT, with its
      // expected size of 0, would pass here; the comparison of names above is what catches it.
      EXPECT_EQ(files[name].size(), counts.at(name) * size) << name;
    }
  }
}

TEST(SampleInstallation, TheSameSeedGivesTheSameBytesAndAnotherSeedOtherRecords) {
  for (GameVersion version : {GameVersion::V017, GameVersion::V019}) {
    SCOPED_TRACE(version == GameVersion::V017 ? "0.17" : "0.19");
    // Two samples of one seed, one of the next seed, and one of the first seed with 45 players in
    // place of 40.
    TempDir first, second, other, morePlayers;
    writeSampleInstallation(first.path(), optionsOf(version, 42));
    writeSampleInstallation(second.path(), optionsOf(version, 42));
    writeSampleInstallation(other.path(), optionsOf(version, 43));
    SampleOptions more = optionsOf(version, 42);
    more.players += 5;
    writeSampleInstallation(morePlayers.path(), more);

    const auto a = filesBelow(first.path()), b = filesBelow(second.path()), c = filesBelow(other.path()),
               d = filesBelow(morePlayers.path());
    EXPECT_EQ(a, b);
    // Must stop the test on a difference, since at() below throws for a name that one of the maps
    // lacks.
    ASSERT_EQ(namesOf(a), namesOf(c));
    // The intro screens are left out because no seed goes into them, and ONLINERS.DAT because its
    // four names may all be empty under both seeds.
    for (const char* name : {"DATA/USERS.DAT", "DATA/NPCS.DAT", "DATA/KING.DAT", "DATA/MAIL.DAT", "DATA/RQUESTS.DAT",
                             "DATA/DRINKS.DAT", "DATA/PLMARKET.DAT", "DATA/WANTED.DAT", "QUORVEX.CFG"}) {
      EXPECT_NE(a.at(name), c.at(name)) << name;
    }
    // Each file draws from its own stream: more players change the player file alone, and only
    // behind the records it had.
    for (const auto& [name, bytes] : a) {
      if (name == "DATA/USERS.DAT") {
        // Records are drawn one after another from the file's stream, so the first 40 must be the
        // same bytes when 45 are asked for.
        EXPECT_EQ(d.at(name).substr(0, bytes.size()), bytes);
        EXPECT_GT(d.at(name).size(), bytes.size());
      } else {
        EXPECT_EQ(d.at(name), bytes) << name;
      }
    }
  }
}

TEST(SampleInstallation, TheConfigurationHasTheLinesOfItsVersionWithCrLfEnds) {
  // The 0.19 count is the 150 lines of 0.17 plus the 46 that the 0.18 options add.
  for (auto [version, count] : {std::pair{GameVersion::V017, 150}, std::pair{GameVersion::V019, 196}}) {
    TempDir dir;
    writeSampleInstallation(dir.path(), optionsOf(version, 9));
    auto lines = crLfLines(readFile(dir.path() / "QUORVEX.CFG"));
    // Stops the test on a wrong count, as the fixed indexes below would otherwise read past the
    // end.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
    for (const std::string& line : lines) {
      EXPECT_FALSE(line.empty());
      EXPECT_LE(line.size(), 40u) << line;  // what an answer to the game's editor could be
    }
    if (version == GameVersion::V019) {
      EXPECT_EQ(lines[159], "gold");
      EXPECT_EQ(lines[160], "coin");
      EXPECT_EQ(lines[161], "coins");
    }
  }
}

// Over a few hundred records every ranged field reaches both ends of its range, and texts come both
// empty and full, so a sample exercises the edges of every conversion without holding a bad value.
TEST(SampleInstallation, RecordsReachTheEndsOfTheirRangesAndNeverLeaveThem) {
  // The fixed seed makes the 400 rounds the same in each run, so a value that never turns up is a
  // lasting failure and not a matter of luck.
  SampleRandom random(5);
  std::map<std::string, std::set<int>> seen;
  std::set<std::size_t> nameLengths;
  for (int i = 0; i < 400; ++i) {
    PlayerRecordV17 p = sampleRecord<PlayerRecordV17>(random);
    seen["byte_0063"].insert(p.byte_0063);
    // All elements of the array share one set, so the range is checked for the array as a whole
    // and not for each position.
    for (Byte b : p.bytes_0272) seen["bytes_0272"].insert(b);
    seen["byte_0714"].insert(p.byte_0714);
    nameLengths.insert(p.text30_0000.length);
    QuestRecordV17 q = sampleRecord<QuestRecordV17>(random);
    seen["quest byte_0061"].insert(q.byte_0061);
    seen["quest byte_0062"].insert(q.byte_0062);
    seen["quest byte_0187"].insert(q.byte_0187);
    seen["quest byte_0231"].insert(q.byte_0231);
    seen["quest byte_0233"].insert(q.byte_0233);
    seen["drink byte_0177"].insert(sampleRecord<DrinkRecordV17>(random).byte_0177);
    seen["market byte_0002"].insert(sampleRecord<MarketRecordV17>(random).byte_0002);
    MailRecordV17 m = sampleRecord<MailRecordV17>(random);
    for (const auto& line : m.texts100_0075) EXPECT_LE(line.length, 90);
  }
  const std::map<std::string, int> maxima = {
      {"byte_0063", 9},       {"bytes_0272", 14},      {"byte_0714", 10},      {"quest byte_0061", 1},
      {"quest byte_0062", 4}, {"quest byte_0187", 9},  {"quest byte_0231", 5}, {"quest byte_0233", 5},
      {"drink byte_0177", 9}, {"market byte_0002", 14}};
  // Comparing whole sets checks both directions. With a maximum of 4 the set must be 0, 1, 2, 3,
  // 4: a 5 fails it, and so does a 3 that was never drawn.
  for (const auto& [field, max] : maxima) {
    std::set<int> all;
    for (int v = 0; v <= max; ++v) all.insert(v);
    EXPECT_EQ(seen[field], all) << field;
  }
  EXPECT_TRUE(nameLengths.count(0));
  EXPECT_TRUE(nameLengths.count(30));
  // The set is ordered, so its last element is the longest name seen.
  EXPECT_EQ(*nameLengths.rbegin(), 30u);
}

// The answers of an operator who presses Enter at every question, which takes each one's default.
std::vector<std::string> converterAnswers() {
  // One explicit Y, then 60 empty answers, 61 in all.
  std::vector<std::string> answers = {"Y"};
  answers.resize(answers.size() + 60, "");
  return answers;
}

// The run is judged by its screen text. The last check matters as much as the others: a run that
// stops early without an alert shows none of the four unwanted texts, but no DONE! either.
void expectCleanRun(const std::string& text) {
  EXPECT_EQ(text.find("File-Alert!"), std::string::npos) << text;
  EXPECT_EQ(text.find("Record "), std::string::npos) << text;
  EXPECT_EQ(text.find("left unchanged"), std::string::npos) << text;
  EXPECT_EQ(text.find("not found"), std::string::npos) << text;
  EXPECT_NE(text.find("DONE!"), std::string::npos) << text;
}

TEST(SampleInstallation, AWhole017SampleConvertsWithoutARefusalOrAnAlert) {
  TempDir dir;
  SampleOptions options = optionsOf(GameVersion::V017, 2024);
  options.players = 300;
  options.npcs = 120;
  options.mail = 150;
  writeSampleInstallation(dir.path(), options);

  ScriptedConsole console(converterAnswers());
  RealDisk disk(dir.path().string());
  SetClock clock(CalendarDate{1999, 3, 5});
  Host host{console, disk, clock};
  EXPECT_EQ(runConverter(host), 0);
  expectCleanRun(console.text());

  auto files = filesBelow(dir.path());
  // An exact set, so it proves removals as well: the intro screens and ONLINERS.DAT are gone,
  // QUORVEX.VER is new, and no temporary file is left behind.
  EXPECT_EQ(namesOf(files), (std::set<std::string>{"DATA/USERS.DAT", "DATA/NPCS.DAT", "DATA/KING.DAT",
                                                   "DATA/MAIL.DAT", "DATA/RQUESTS.DAT", "DATA/DRINKS.DAT",
                                                   "DATA/PLMARKET.DAT", "DATA/WANTED.DAT", "QUORVEX.CFG",
                                                   "QUORVEX.VER"}));
  // The record count stays and each record grows from 1,313 to 1,355 bytes, so 300 players take
  // 406,500 bytes.
  EXPECT_EQ(files["DATA/USERS.DAT"].size(), 300u * 1355);
  EXPECT_EQ(files["DATA/NPCS.DAT"].size(), 120u * 1355);
  EXPECT_EQ(files["DATA/KING.DAT"].size(), 267u);
  EXPECT_EQ(files["DATA/MAIL.DAT"].size(), 150u * 1590);
  EXPECT_EQ(files["DATA/RQUESTS.DAT"].size(), options.quests * 302u);
  EXPECT_EQ(files["DATA/DRINKS.DAT"].size(), options.drinks * 223u);
  EXPECT_EQ(files["DATA/PLMARKET.DAT"].size(), options.market * 151u);
  EXPECT_EQ(files["DATA/WANTED.DAT"].size(), options.wanted * 81u);
  EXPECT_EQ(crLfLines(files["QUORVEX.CFG"]).size(), 196u);
}

TEST(SampleInstallation, Every019PlayerRecordUpgradesAndTheWholeSampleToo) {
  TempDir dir;
  SampleOptions options = optionsOf(GameVersion::V019, 77);
  options.players = 300;
  options.npcs = 120;
  writeSampleInstallation(dir.path(), options);

  std::set<char> codeCharacters;
  // The records are first upgraded one by one in memory, which leaves the files alone and lets a
  // failure name the file, record and field. The whole program then runs over the same directory.
  for (const char* name : {"DATA/USERS.DAT", "DATA/NPCS.DAT"}) {
    auto records = recordsOf<PlayerRecordV18>(readFile(dir.path() / name));
    ASSERT_FALSE(records.empty());
    auto out = std::make_unique<PlayerRecordV20>();
    for (std::size_t k = 0; k < records.size(); ++k) {
      const PlayerRecordV18& in = records[k];
      auto refusal = upgradePlayerRecord(in, *out);
      // The message is built only when the expectation fails, so the refusal is not dereferenced
      // when there is none. Records are numbered from 1 in it.
      EXPECT_FALSE(refusal) << name << " record " << k + 1 << ": " << refusal->field;
      // What the 0.18 converter leaves in every record.
      EXPECT_EQ(in.code15_1330.length, 15);
      // 420 records of 15 characters give 6,300 draws, plenty for the comparison below, which
      // needs each character of the alphabet to have come up at least once.
      for (char c : in.code15_1330.text()) codeCharacters.insert(c);
      EXPECT_EQ(in.reserved16_1313, (std::array<Byte, 16>{}));
      EXPECT_EQ(in.reserved2_1351, (std::array<Byte, 2>{}));
      EXPECT_EQ(in.int16_1353.get(), 5);
    }
  }

  // The codes come from the programs' own alphabet, signs included, and from nothing else.
  EXPECT_EQ(codeCharacters, std::set<char>(kCodeAlphabet.begin(), kCodeAlphabet.end()));

  // Enter everywhere: option 195 takes 0, option 196 its default.
  ScriptedConsole console({"Y", "", "", ""});
  RealDisk disk(dir.path().string());
  SetClock clock(CalendarDate{2001, 1, 2});
  Host host{console, disk, clock};
  EXPECT_EQ(runUpgrader(host), 0);
  expectCleanRun(console.text());
  // Two bytes more per record than the 1,355 of the sample; the configuration below likewise gains
  // two lines, from 196 to 198.
  EXPECT_EQ(readFile(dir.path() / "DATA/USERS.DAT").size(), 300u * 1357);
  EXPECT_EQ(readFile(dir.path() / "DATA/NPCS.DAT").size(), 120u * 1357);
  EXPECT_EQ(crLfLines(readFile(dir.path() / "QUORVEX.CFG")).size(), 198u);
}

TEST(SampleInstallation, NeverWritesIntoAnOccupiedPlace) {
  TempDir dir;
  const fs::path game = dir.path() / "game";
  fs::create_directories(game / "DATA");
  std::ofstream(game / "DATA" / "USERS.DAT") << "a real player file";
  const fs::path file = dir.path() / "plain-file";
  std::ofstream(file) << "not a directory";

  struct Case {
    fs::path target;
    std::string message;
  };
  // The three targets fail at different steps: a directory with something in it, a plain file, and
  // a path below a plain file, which counts as missing until creating it fails.
  const Case cases[] = {
      {game, "is not empty"},
      {file, "is not a directory"},
      {file / "below", "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    try {
      writeSampleInstallation(c.target, optionsOf(GameVersion::V017, 1));
      ADD_FAILURE() << "no error";
    } catch (const SampleError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // The refused calls must have left both places as they were; the map comparison would also show
  // a file added beside the old one.
  EXPECT_EQ(filesBelow(game), (std::map<std::string, std::string>{{"DATA/USERS.DAT", "a real player file"}}));
  EXPECT_EQ(readFile(file), "not a directory");
}

TEST(SampleInstallation, AFileThatCannotBeCreatedIsNamedInTheError) {
  TempDir dir;
  // A directory whose path leaves room for DATA but not for the files in it: the host refuses the
  // first data file's name as too long.
  fs::path game = dir.path();
  while (game.string().size() < 4085 - 200) game /= std::string(200, 'd');
  // Fills the path up to 4,085 characters, with 1 taken off for the separator. From a 23-character
  // temporary path, 20 parts of 200 give 4,043, and this last part gets 41 letters.
  game /= std::string(4085 - game.string().size() - 1, 'g');
  // Linux takes paths of up to 4,095 characters. DATA brings this one to 4,090 and can be created;
  // USERS.DAT would bring it to 4,100 and is refused.
  ASSERT_EQ(game.string().size(), 4085u);
  try {
    writeSampleInstallation(game, optionsOf(GameVersion::V017, 1));
    ADD_FAILURE() << "no error";
  } catch (const SampleError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot create DATA/USERS.DAT: File name too long");
  }
}

// Writes a sample under a file size limit, which stands in for a full disk, and ends the process
// with 3 and the error on standard error, or with 0 when no error came.
[[noreturn]] void writeUnderASizeLimit(const fs::path& directory) {
  rlimit limit{};
  // The hard limit goes down too, and an ordinary process cannot raise it again, so this must run
  // only in a child process.
  limit.rlim_cur = limit.rlim_max = 200000;
  setrlimit(RLIMIT_FSIZE, &limit);
  // By default this signal ends a process that writes past the limit. With it ignored, the write
  // fails with an error that the maker can report.
  std::signal(SIGXFSZ, SIG_IGN);
  SampleOptions options = optionsOf(GameVersion::V017, 1);
  // 1,313,000 bytes of players are more than the limit and more than the maker's 1 MiB buffer, so
  // the first write to the disk comes while records are still being added.
  options.players = 1000;
  try {
    writeSampleInstallation(directory, options);
  } catch (const SampleError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    // Leaves at once, without the exit handlers and static destructors that belong to the test
    // program.
    std::_Exit(3);
  }
  std::_Exit(0);
}

TEST(SampleInstallation, AWriteTheDiskDoesNotTakeIsNamedInTheError) {
  TempDir dir;
  // The death test runs the call in a child process and matches its exit status and standard
  // error. Either wording will do, since a stream may report the failure at a write or only on
  // closing.
  EXPECT_EXIT(writeUnderASizeLimit(dir.path() / "game"), ::testing::ExitedWithCode(3),
              "cannot (write|finish writing) DATA/USERS.DAT: File too large");
}

// make-sample's command line, through the built tool: a good one writes the installation it asks
// for, a bad one is refused with exit status 2 and the reason, and nothing is written.
TEST(SampleCommand, ParsesTheOptionsAndRefusesWhatIsWrong) {
  using Args = std::vector<std::string>;
  {
    TempDir dir;
    // Neither out nor dir exists yet, so the tool has to create both.
    const std::string game = (dir.path() / "out" / "dir").string();
    // The seed is the largest 64-bit number, 2^64 - 1, which must be accepted and printed back
    // unchanged.
    Args args = {"--version", "0.19", "--seed", "18446744073709551615", "--players", "3",
                 "--mail",    "2",    "--npcs", "0",                    game};
    testsupport::PipedRun run = testsupport::runPiped(MAKE_SAMPLE_PATH, args, "");
    // file_size throws for a missing file, so a failed run has to end the test here.
    ASSERT_EQ(run.status, testsupport::ExitStatus::exited(0)) << run.errors;
    EXPECT_EQ(run.output, "make-sample: a 0.19 installation in " + game +
                              " (seed 18446744073709551615, 3 players, 0 NPCs, 2 mail records)\n");
    // Files of 0.19 hold records of the 0.18 layouts, hence the V18 types.
    EXPECT_EQ(fs::file_size(fs::path(game) / "DATA/USERS.DAT"), 3 * sizeof(PlayerRecordV18));
    EXPECT_EQ(fs::file_size(fs::path(game) / "DATA/NPCS.DAT"), 0u);
    EXPECT_EQ(fs::file_size(fs::path(game) / "DATA/MAIL.DAT"), 2 * sizeof(MailRecordV18));
  }
  struct Case {
    Args args;
    std::string error;
  };
  // The number cases sit just past the limits: 18446744073709551616 is one more than 64 bits hold
  // and 4294967296 one more than 32 bits hold. "1x" checks that digits followed by something else
  // are refused.
  const Case cases[] = {
      {{"--seed", "1", "--players", "2", "d"}, "--version is missing"},
      {{"--version", "0.17", "--players", "2", "d"}, "--seed is missing"},
      {{"--version", "0.17", "--seed", "1", "d"}, "--players is missing"},
      {{"--version", "0.17", "--seed", "1", "--players", "2"}, "the directory is missing"},
      {{"--version", "0.18", "--seed", "1", "--players", "2", "d"}, "--version is 0.17 or 0.19, not \"0.18\""},
      {{"--version", "0.17", "--seed", "1x", "--players", "2", "d"}, "--seed takes a number, not \"1x\""},
      {{"--version", "0.17", "--seed", "18446744073709551616", "--players", "2", "d"},
       "--seed takes a number, not \"18446744073709551616\""},
      {{"--version", "0.17", "--seed", "1", "--players", "-3", "d"},
       "--players takes a number of records, not \"-3\""},
      {{"--version", "0.17", "--seed", "1", "--players", "4294967296", "d"},
       "--players takes a number of records, not \"4294967296\""},
      {{"--version", "0.17", "--seed", "1", "--players", "2", "--mail", "", "d"},
       "--mail takes a number of records, not \"\""},
      {{"--version", "0.17", "--seed", "1", "--players", "2", "--kings", "2", "d"}, "unknown option --kings"},
      {{"--version", "0.17", "--seed", "1", "--players", "2", "d", "e"}, "one directory only, not also \"e\""},
      {{"--version", "0.17", "--seed", "1", "--players"}, "--players needs a value"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testsupport::ProcessOptions options;
    // The directory argument d is relative, so the tool runs inside the empty temporary directory;
    // anything it wrote by mistake would land there and fail the last check.
    options.workingDirectory = dir.path().string();
    testsupport::PipedRun run = testsupport::runPiped(MAKE_SAMPLE_PATH, c.args, "", options);
    EXPECT_EQ(run.status, testsupport::ExitStatus::exited(2)) << c.error;
    EXPECT_EQ(run.errors, "make-sample: " + c.error + "\n" +
                              "usage: make-sample --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR\n");
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.error;
  }
}

}  // namespace
}  // namespace quorvex::sample
