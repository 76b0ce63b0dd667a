// zorbindex-contacts export --vcard|--csv [DIR]
// zorbindex-contacts import --vcard|--csv [--dry-run] FILE [DIR]
// Brings contacts out of and into the data files of folder DIR (by default
// the program's data folder: $ZORBINDEX_DATA, else ~/Zorbindex), safely while
// copies of the program have them open. FILE "-" reads standard input.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/contacts/contact_transfer.h"

namespace {

using contacts::Format;

// Gives exit status 2, so that main() can return the call directly.
int usage() {
  std::cerr << "usage: zorbindex-contacts export --vcard|--csv [DIR]\n"
               "       zorbindex-contacts import --vcard|--csv [--dry-run] FILE [DIR]\n"
               "DIR is the data folder, by default $ZORBINDEX_DATA or ~/Zorbindex; FILE - is standard input.\n";
  return 2;
}

std::optional<std::string> defaultFolder() {
  // A variable that is set but empty counts as unset and leaves the choice to the next one.
  if (const char* data = std::getenv("ZORBINDEX_DATA"); data != nullptr && *data != '\0') return data;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home) + "/Zorbindex";
  return std::nullopt;
}

std::optional<std::string> readInput(const std::string& name) {
  if (name == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  // Opened at its end so that tellg() gives the size, then rewound and read in one go. Binary mode
  // keeps the line ends as the file has them.
  std::ifstream file(name, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  std::string text(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return text;
}

}  // namespace

// The exit status is 2 for a wrong command line or when no folder is known, 1 for input that
// cannot be read, and otherwise what the export or import returns.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command != "export" && command != "import") return usage();
  std::optional<Format> format;
  bool dryRun = false;
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--vcard" || arg == "--csv") {
      // A second format is refused, even when it repeats the first.
      if (format) return usage();
      format = arg == "--csv" ? Format::kCsv : Format::kVCard;
    } else if (arg == "--dry-run" && command == "import") {
      dryRun = true;
    } else if (arg.starts_with("--")) {
      // This also refuses --dry-run with export. A lone "-" has one dash only, so it goes on to
      // the positional arguments as the name for standard input.
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  // Import needs FILE before the optional DIR, export has DIR alone. So "import --csv a.csv" uses
  // the default folder, and a second argument would name the folder.
  const std::size_t inputs = command == "import" ? 1 : 0;
  if (!format || positional.size() < inputs || positional.size() > inputs + 1) return usage();
  const std::optional<std::string> folder = positional.size() > inputs ? positional.back() : defaultFolder();
  if (!folder) {
    std::cerr << "zorbindex-contacts: no data folder given, and neither ZORBINDEX_DATA nor HOME is set\n";
    return 2;
  }
  if (command == "export") return contacts::exportContacts(*folder, *format, std::cout, std::cerr);

  const std::string& input = positional.front();
  const std::optional<std::string> text = readInput(input);
  if (!text) {
    std::cerr << "zorbindex-contacts: cannot read " << input << "\n";
    return 1;
  }
  contacts::ImportRequest request;
  request.format = *format;
  request.source = input == "-" ? "standard input" : input;
  request.dryRun = dryRun;
  return contacts::importContacts(*text, *folder, request, std::cout, std::cerr);
}
