/*
 * Keeps one map from name to procedure for the whole program; registering a name again replaces
 * its entry, and erasing an unknown name does nothing.
 */
#include "shell/procedures.h"

#include <map>

namespace {
std::map<std::string, runtime::Procedure>& registry() {
  static std::map<std::string, runtime::Procedure> procedures;
  return procedures;
}
}  // namespace

void registerProcedure(const std::string& name, runtime::Procedure procedure) {
  registry()[name] = std::move(procedure);
}

void unregisterProcedure(const std::string& name) { registry().erase(name); }

runtime::Procedure findProcedure(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? runtime::Procedure() : it->second;
}
