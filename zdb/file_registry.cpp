// The program's open ZDB files, one per path, counted by reference.

#include "zdb/file_registry.h"

#include <map>
#include <memory>

#include "zdb/error_codes.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

// Set outside the registry so it can still be read after the registry's destructor has run; it is
// also false until the first call of registry() builds the map.
constinit bool alive = false;

struct Registry {
  Registry() { alive = true; }
  ~Registry() { alive = false; }
  struct Entry {
    ZdbFilePtr file;
    int references = 1;
  };
  std::map<std::string, Entry> files;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

ZdbFile* attachFile(const std::string& path, OpenMode mode, int& error) {
  error = kOk;
  auto& files = registry().files;
  // A path already open keeps the mode of its first attach; `mode` is not looked at here.
  if (auto found = files.find(path); found != files.end()) {
    ++found->second.references;
    return found->second.file.get();
  }
  ZdbFilePtr file = openZdbFile(path, mode, error);
  if (file == nullptr) return nullptr;
  ZdbFile* raw = file.get();
  files.emplace(path, Registry::Entry{std::move(file)});
  return raw;
}

void detachFile(ZdbFile& file) {
  auto& files = registry().files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->second.file.get() != &file) continue;
    // After two attaches the count is 2: the first detach leaves 1 and returns, the second reaches
    // 0 and closes.
    if (--it->second.references > 0) return;
    // Ownership leaves the map before the entry is erased, so the file outlives its entry and is
    // no longer found by path while it closes.
    ZdbFilePtr owned = std::move(it->second.file);
    files.erase(it);
    closeZdbFile(std::move(owned));
    return;
  }
}

ZdbFile* openedFile(const std::string& path) {
  auto& files = registry().files;
  auto found = files.find(path);
  return found == files.end() ? nullptr : found->second.file.get();
}

void forEachOpenedFile(FunctionRef<void(const ZdbFile&)> visit) {
  // Tested before registry() is called, since the map must not be walked once destroyed.
  if (!alive) return;
  for (const auto& [path, entry] : registry().files) visit(*entry.file);
}

bool engineAlive() { return alive; }

}  // namespace zdb
