// zdbtool: looks into ZDB files from the command line.
//   zdbtool check FILE        prints every fault found; exits 1 when there is any
//   zdbtool dump FILE         lists the tables, definitions, rows and memos
//   zdbtool salvage FILE OUT  copies what FILE still holds into the new file
//                             OUT and prints the rows lost per table; exits 1
//                             when no copy could be written
#include <cstdio>
#include <iostream>
#include <string>

#include "zdb/internal_error.h"
#include "zdb/salvage.h"
#include "zdb/table_check.h"
#include "zdb/table_dump.h"

namespace {

int usage() {
  std::cerr << "usage: zdbtool check FILE | zdbtool dump FILE | zdbtool salvage FILE OUT\n";
  return 2;
}

int check(const std::string& path) {
  const auto findings = zdb::checkZdbFile(path);
  for (const std::string& finding : findings) std::cout << path << ": " << finding << "\n";
  if (findings.empty()) std::cout << path << ": no faults\n";
  return findings.empty() ? 0 : 1;
}

std::string countText(const std::optional<std::uint32_t>& count) { return count ? std::to_string(*count) : "?"; }

int salvage(const std::string& path, const std::string& outPath) {
  const zdb::SalvageResult result = zdb::salvageZdbFile(path, outPath);
  if (!result.written) {
    std::cerr << "zdbtool salvage: " << result.failure << "\n";
    return 1;
  }
  std::cout << path << ": " << result.pagesUnreadable << " of " << result.pagesPlaced
            << " pages could not be read; what the others hold is in " << outPath << "\n";
  std::printf("%-32s %10s %10s %10s\n", "table", "rows", "copied", "lost");
  for (const zdb::SalvagedTable& table : result.tables) {
    std::printf("%-32s %10s %10u %10u", table.name.c_str(), countText(table.rowsCounted).c_str(), table.rowsCopied,
                table.rowsLost());
    if (table.definitionLost) std::printf("  (its definition is lost: no row can be read)");
    if (table.memosWithGaps) std::printf("  (%u memos lost a piece)", table.memosWithGaps);
    if (table.duplicatesLeftOut) std::printf("  (%u rows left out: another row holds their unique key)", table.duplicatesLeftOut);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Internal errors are findings here, not message boxes.
  zdb::setRuntimeErrorHandler([](const std::string&, const std::string& message) { std::cerr << message << "\n"; });
  if (argc < 3) return usage();
  const std::string command = argv[1];
  if (command == "check" && argc == 3) return check(argv[2]);
  if (command == "dump" && argc == 3) return zdb::dumpZdbFile(argv[2], std::cout) == 0 ? 0 : 1;
  if (command == "salvage" && argc == 4) return salvage(argv[2], argv[3]);
  return usage();
}
