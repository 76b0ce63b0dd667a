// A check of the tables of a ZDB file, on top of the structure check: every
// record is of a known kind and belongs to a named table, every definition is
// readable, the statistics counts match the rows and entries, every row has
// its entry in every complete maintained key and no entry lacks its row, and
// every memo chunk belongs to a row. Findings are plain sentences.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zdb {

struct ZdbFile;

std::vector<std::string> checkTables(ZdbFile& file);
// The structure check and the table check of a file opened read-only; an
// open failure, a damaged page or an empty file is a finding.
std::vector<std::string> checkZdbFile(const std::string& path);
// "the file is empty (0 bytes)" for a file without a byte, which the engine
// would take for a new file; none otherwise.
std::optional<std::string> emptyFileFinding(const std::string& path);

}  // namespace zdb
