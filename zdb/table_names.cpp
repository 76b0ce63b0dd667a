/*
 * Turns a declared name into an absolute path and a table name. locateTable cuts off the table
 * part, checks the rest, adds the extension and then the working directory, and fills the location
 * only when every check has passed. No file is opened or looked for.
 */
#include "zdb/table_names.h"

#include <limits.h>
#include <unistd.h>

#include "zdb/error_codes.h"
#include "zdb/record_kinds.h"

namespace zdb {
namespace {

constexpr std::string_view kTableSeparator = "\\!";

std::string workingDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

// Measures each stretch between slashes; empty stretches pass.
bool componentTooLong(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end - start > NAME_MAX) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string_view filePartOf(std::string_view declaredName) {
  // Without a separator find gives npos, and substr then returns the whole name.
  return declaredName.substr(0, declaredName.find(kTableSeparator));
}

bool namesTable(std::string_view declaredName) { return declaredName.find(kTableSeparator) != std::string_view::npos; }

int locateTable(std::string_view declaredName, TableLocation& location) {
  std::string_view filePart = filePartOf(declaredName);
  while (!filePart.empty() && filePart.back() == ' ') filePart.remove_suffix(1);
  if (filePart.empty() || filePart.find('\0') != std::string_view::npos) return kInvalidFilename;
  if (componentTooLong(filePart)) return kInvalidFilename;

  std::string path(filePart);
  const std::size_t lastSlash = path.rfind('/');
  const std::string_view lastComponent = std::string_view(path).substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
  if (lastComponent.empty()) return kInvalidFilename;
  // Only the last component counts: "data.d/ORDERS" still becomes "data.d/ORDERS.ZDB".
  if (lastComponent.find('.') == std::string_view::npos) path += ".ZDB";
  if (path.front() != '/') path = workingDirectory() + "/" + path;
  if (path.size() >= PATH_MAX) return kPathNotFound;
  // Checked again because the added extension can push a component over NAME_MAX.
  if (componentTooLong(path)) return kInvalidFilename;

  location.path = std::move(path);
  location.tableName = std::string(tableNameOf(declaredName));
  return kOk;
}

}  // namespace zdb
