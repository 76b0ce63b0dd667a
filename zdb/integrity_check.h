// A structural check of a ZDB file as it stands on disk (through the
// relocation list of a pending area): the header and its regions, every
// placed page's frame, key order within and across pages, separators,
// levels, and that every placed page is reachable from the root exactly
// once. Findings are plain sentences; an empty list means the file is sound.
#pragma once

#include <string>
#include <vector>

namespace zdb {

struct ZdbFile;

// Checks the file's flushed state; unflushed changes are a finding.
std::vector<std::string> checkFileStructure(ZdbFile& file);
// Opens the file read-only (deny none) and checks it; an open failure is a finding.
std::vector<std::string> checkFileStructure(const std::string& path);

}  // namespace zdb
