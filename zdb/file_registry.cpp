#include "zdb/file_registry.h"

#include <map>
#include <memory>

#include "zdb/zdb_file.h"

namespace zdb {
namespace {

constinit bool alive = false;

struct Registry {
  Registry() { alive = true; }
  ~Registry() { alive = false; }
  std::map<std::string, std::unique_ptr<ZdbFile>> files;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

ZdbFile* attachFile(const std::string& path, OpenMode mode, int& error) {
  error = 0;
  auto& files = registry().files;
  if (auto found = files.find(path); found != files.end()) {
    ++found->second->referenceCount;
    return found->second.get();
  }
  auto file = openZdbFile(path, mode, error);
  if (file == nullptr) return nullptr;
  file->referenceCount = 1;
  ZdbFile* raw = file.get();
  files.emplace(path, std::move(file));
  return raw;
}

void detachFile(ZdbFile& file) {
  if (--file.referenceCount > 0) return;
  auto& files = registry().files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->second.get() != &file) continue;
    auto owned = std::move(it->second);
    files.erase(it);
    closeZdbFile(std::move(owned));
    return;
  }
}

ZdbFile* openedFile(const std::string& path) {
  auto& files = registry().files;
  auto found = files.find(path);
  return found == files.end() ? nullptr : found->second.get();
}

void forEachOpenedFile(FunctionRef<void(const ZdbFile&)> visit) {
  if (!alive) return;
  for (const auto& [path, file] : registry().files) visit(*file);
}

bool engineAlive() { return alive; }

}  // namespace zdb
