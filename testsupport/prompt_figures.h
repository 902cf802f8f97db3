// What a question's prompt tells the operator, read from its text as the operator reads it: the
// default it names ("default is 5", "(2 is default)", "[Default is Sly]") and a number's range
// ("(0-9999, "). Tests hold the option tables and the screen against it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::testsupport {

struct PromptFigures {
  std::vector<std::string> defaults;  // every default named, as written
  std::optional<std::pair<std::int32_t, std::int32_t>> range;
};

inline PromptFigures figuresOfPrompt(const std::vector<std::string>& lines) {
  static const std::regex namedDefault(R"([Dd]efault is ([^\])]+)[\])])");
  static const std::regex figureIsDefault(R"(\((-?[0-9]+) is default\))");
  static const std::regex range(R"(\((-?[0-9]+)-([0-9]+),)");
  PromptFigures figures;
  for (const std::string& line : lines) {
    for (const std::regex* pattern : {&namedDefault, &figureIsDefault}) {
      for (std::sregex_iterator it(line.begin(), line.end(), *pattern), end; it != end; ++it) {
        figures.defaults.push_back((*it)[1]);
      }
    }
    std::smatch match;
    if (std::regex_search(line, match, range)) {
      figures.range = std::pair{static_cast<std::int32_t>(std::stol(match[1])),
                                static_cast<std::int32_t>(std::stol(match[2]))};
    }
  }
  return figures;
}

// The default that each question names on a screen of the configuration questions, by option: the
// lines from "Option N." up to the next question or the progress line are its prompt. A question
// that names no default (a yes/no one) is left out.
inline std::map<int, std::string> defaultsNamedOnScreen(const std::string& screen) {
  static const std::regex optionLine(R"(^Option ([0-9]+)\.$)");
  std::map<int, std::string> defaults;
  int option = 0;
  std::vector<std::string> prompt;
  const auto endQuestion = [&] {
    const PromptFigures figures = figuresOfPrompt(prompt);
    if (option != 0 && figures.defaults.size() == 1) defaults[option] = figures.defaults.front();
    option = 0;
    prompt.clear();
  };
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    const std::string line = screen.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (std::regex_match(line, match, optionLine)) {
      endQuestion();
      option = std::stoi(match[1]);
    } else if (line.starts_with("Updating ")) {
      endQuestion();
    } else if (option != 0) {
      prompt.push_back(line);
    }
  }
  endQuestion();
  return defaults;
}

}  // namespace quorvex::testsupport
