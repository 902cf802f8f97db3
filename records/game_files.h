// The names of the game's files, as the game names them: DOS paths relative to the game directory.
#pragma once

#include <array>
#include <string_view>

namespace quorvex {

// A data file and the temporary file beside it through which it is replaced.
struct DataFileNames {
  std::string_view data;
  std::string_view temporary;
};

inline constexpr DataFileNames kUsersFile{"DATA\\USERS.DAT", "DATA\\USERS.TMP"};
inline constexpr DataFileNames kNpcsFile{"DATA\\NPCS.DAT", "DATA\\NPCS.TMP"};
inline constexpr DataFileNames kKingFile{"DATA\\KING.DAT", "DATA\\KING.TMP"};
inline constexpr DataFileNames kMailFile{"DATA\\MAIL.DAT", "DATA\\MAIL.TMP"};
inline constexpr DataFileNames kQuestsFile{"DATA\\RQUESTS.DAT", "DATA\\RQUESTS.TMP"};
inline constexpr DataFileNames kDrinksFile{"DATA\\DRINKS.DAT", "DATA\\DRINKS.TMP"};
inline constexpr DataFileNames kMarketFile{"DATA\\PLMARKET.DAT", "DATA\\PLMARKET.TMP"};
inline constexpr DataFileNames kWantedFile{"DATA\\WANTED.DAT", "DATA\\WANTED.TMP"};

// The player file and the non-player-character file, in the order both programs convert them.
inline constexpr std::array<DataFileNames, 2> kPlayerFiles = {kUsersFile, kNpcsFile};
// The other data files, in the order the converter converts them.
inline constexpr std::array<DataFileNames, 6> kSectionFiles = {kKingFile,   kMailFile,   kQuestsFile,
                                                               kDrinksFile, kMarketFile, kWantedFile};

// The configuration file, one option a line, and its temporary file.
inline constexpr std::string_view kConfigFile = "QUORVEX.CFG";
inline constexpr std::string_view kTempConfigFile = "TEMP.CFG";

// The list of who is on which node, kept while the game runs.
inline constexpr std::string_view kOnlinersFile = "NODE\\ONLINERS.DAT";
// The intro screens of 0.17, in colour (.ANS) and plain (.ASC).
inline constexpr std::array<std::string_view, 6> kIntroFiles = {"DATA\\QXINTRO1.ANS", "DATA\\QXINTRO1.ASC",
                                                                "DATA\\QXINTRO2.ANS", "DATA\\QXINTRO2.ASC",
                                                                "DATA\\QXINTRO3.ANS", "DATA\\QXINTRO3.ASC"};

}  // namespace quorvex
