// Fills the five data files of a folder with a sample phone book: creates
// each file through the engine's statements as the program does, then adds
// the sample's contacts, appointments, relations, special days and bug
// reports (one transaction per file). A folder that already holds
// any of the five files is refused, so that nothing of a user's is touched.
#pragma once

#include <cstdint>
#include <string>

#include "tools/sample/sample_content.h"

namespace sample {

struct FillResult {
  bool ok = false;
  std::string message;  // what went wrong, or what was written
};

FillResult fillSampleFolder(const std::string& folder, std::uint32_t contacts, std::uint64_t seed);

// One item into its file's record and memo buffers (the rest cleared).
void putContact(const Contact& contact);
void putAppointment(const Appointment& appointment);
void putRelation(const Relation& relation);
void putSpecialDay(const SpecialDay& day);
void putBugReport(const BugReport& bug);

}  // namespace sample
