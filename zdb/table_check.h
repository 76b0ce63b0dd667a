// A check of the tables of a ZDB file, on top of the structure check: every
// record is of a known kind and belongs to a named table, every definition is
// readable, the statistics counts match the rows and entries, every row has
// its entry in every complete maintained key and no entry lacks its row, and
// every memo chunk belongs to a row. Findings are plain sentences.
#pragma once

#include <string>
#include <vector>

namespace zdb {

struct ZdbFile;

std::vector<std::string> checkTables(ZdbFile& file);
// The structure check and the table check of a file opened read-only; an
// open failure or a damaged page is a finding.
std::vector<std::string> checkZdbFile(const std::string& path);

}  // namespace zdb
