/*
 * Builds a game as a map from file name to bytes, filling the program's own data files first, then
 * any section files. Both draw on the caller's one random stream, so a seed repeats a game only
 * while table order and counts stay the same.
 */
#include "reliability/old_games.h"

#include <string>

namespace quorvex::reliability {

const std::vector<play::DataFile>& tableFilesOf(const ProgramUnderTest& program) {
  // Compares addresses, so a copy of the converter's description would get the upgrader's tables.
  return &program == &theConverter() ? play::converterFiles() : play::upgraderFiles();
}

Bytes configOfLines(int lines) {
  std::string text;
  // Zero or fewer lines give an empty file.
  for (int line = 1; line <= lines; ++line) text += "value of option " + std::to_string(line) + "\r\n";
  return Bytes(text.begin(), text.end());
}

GameFiles tableOldGame(const ProgramUnderTest& program, std::size_t count, play::Random& random, int configLines,
                       bool sectionFiles) {
  GameFiles game;
  for (const play::DataFile& file : tableFilesOf(program)) {
    game[std::string(file.name)] = play::validRecords(*file.oldLayout, file.singleRecord ? 1 : count, random);
  }
  if (sectionFiles && &program != &theConverter()) {
    for (const play::DataFile& file : play::converterFiles()) {
      // Keeps the USERS.DAT and NPCS.DAT made above from the upgrader's own table.
      if (game.count(std::string(file.name)) != 0) continue;
      // The new layout is what a conversion leaves: mail records of 1590 bytes, not 1436.
      game[std::string(file.name)] = play::validRecords(*file.newLayout, file.singleRecord ? 1 : count, random);
    }
  }
  game["QUORVEX.CFG"] = configOfLines(configLines);
  return game;
}

}  // namespace quorvex::reliability
