// The report of a damaged data file: the engine's own text of the fault,
// which file it is, and how to list and rescue what it still holds. Each file
// and cause is reported once a run: a browse that keeps reading the damaged
// part does not stack the same box again and again.
#pragma once

#include <string>

namespace runtime {

// The message: the fault's text, then the file and the two commands.
std::string damagedFileMessage(const std::string& fault, const std::string& path);

// True the first time this file and fault are reported in this run.
bool firstReportOf(const std::string& fault, const std::string& path);

}  // namespace runtime
