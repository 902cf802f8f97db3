// What the programs' main function asks of the host it runs on.
#pragma once

#include <string>
#include <vector>

namespace quorvex {

// Readies the standard streams and gives the arguments behind the program's name, in UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

// The path the program was started under (argv[0]), in UTF-8; empty where the system gave none.
std::string programStartedAs(int argc, char** argv);

// Makes `directory` the current directory: "" when it is, otherwise the system's reason why not.
std::string enterDirectory(const std::string& directory);

}  // namespace quorvex
