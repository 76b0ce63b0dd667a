// zdbtool: looks into ZDB files from the command line.
//   zdbtool check FILE   prints every fault found; exits 1 when there is any
//   zdbtool dump FILE    lists the tables, definitions, rows and memos
#include <iostream>
#include <string>

#include "zdb/internal_error.h"
#include "zdb/table_check.h"
#include "zdb/table_dump.h"

namespace {

int usage() {
  std::cerr << "usage: zdbtool check FILE | zdbtool dump FILE\n";
  return 2;
}

int check(const std::string& path) {
  const auto findings = zdb::checkZdbFile(path);
  for (const std::string& finding : findings) std::cout << path << ": " << finding << "\n";
  if (findings.empty()) std::cout << path << ": no faults\n";
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Internal errors are findings here, not message boxes.
  zdb::setRuntimeErrorHandler([](const std::string&, const std::string& message) { std::cerr << message << "\n"; });
  if (argc != 3) return usage();
  const std::string command = argv[1];
  if (command == "check") return check(argv[2]);
  if (command == "dump") return zdb::dumpZdbFile(argv[2], std::cout) == 0 ? 0 : 1;
  return usage();
}
