/*
 * Builds the text shown for a damaged data file, including two commands that can be pasted into a
 * shell, and remembers in a process-wide set which pairs of path and fault were already reported.
 */
#include "runtime/damaged_file_report.h"

#include <set>
#include <utility>

namespace runtime {

namespace {

// The path as a shell word, so that the commands can be copied as they are.
std::string shellWord(const std::string& path) {
  if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") == std::string::npos)
    return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string damagedFileMessage(const std::string& fault, const std::string& path) {
  const std::string file = shellWord(path);
  return fault + "\n\nThe data file " + path +
         " is damaged or cannot be read. What can still be read of it is shown; the rest is left out.\n\n"
         "zdbtool check " + file + " lists the damage.\n"
         "zdbtool salvage " + file + " NEWFILE copies what can still be read into a new file.";
}

bool firstReportOf(const std::string& fault, const std::string& path) {
  static std::set<std::pair<std::string, std::string>> reported;
  return reported.emplace(path, fault).second;
}

}  // namespace runtime
