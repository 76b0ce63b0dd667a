// Bug reports and special days put into and read back from their files
// straight through the engine, as the browses leave them in the buffers
// before they call their forms.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "data/bug_report.h"
#include "data/specials_days.h"
#include "tests/forms/form_test_support.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace formtest {

struct BugReport {
  std::string lastName;
  std::string authorization;
  std::string bug;
  std::string errorMessage;
  std::string operatingSystem;
  std::string date;
  std::string description;
  std::string suggestions;

  bool operator==(const BugReport&) const = default;
};

inline void PrintTo(const BugReport& b, std::ostream* out) {
  *out << "{" << b.lastName << "|" << b.authorization << "|" << b.bug << "|" << b.errorMessage << "|"
       << b.operatingSystem << "|" << b.date << "|" << b.description << "|" << b.suggestions << "}";
}

inline BugReport reportOf(const std::string& lastName, const std::string& authorization) {
  BugReport report;
  report.lastName = lastName;
  report.authorization = authorization;
  return report;
}

inline void putBugInBuffers(const BugReport& report) {
  data::clearRecord(data::bug_report);
  data::clearMemos(data::bug_report);
  data::BUG_LAST_NAME.set(report.lastName);
  data::BUG_AUTHORAZATION_NO.set(report.authorization);
  data::BUG_BUG.set(report.bug);
  data::BUG_ERR_MESSAGE.set(report.errorMessage);
  data::BUG_DESCRIPTION.set(report.operatingSystem);
  data::BUG_DATE.set(report.date);
  data::BUG_DESC.set(report.description);
  data::BUG_SUG.set(report.suggestions);
}

inline BugReport bugInBuffers() {
  return {trimmed(data::BUG_LAST_NAME.get()),   trimmed(data::BUG_AUTHORAZATION_NO.get()),
          trimmed(data::BUG_BUG.get()),         trimmed(data::BUG_ERR_MESSAGE.get()),
          trimmed(data::BUG_DESCRIPTION.get()), trimmed(data::BUG_DATE.get()),
          trimmed(data::BUG_DESC.get()),        trimmed(data::BUG_SUG.get())};
}

inline int addBug(const BugReport& report) {
  OpenFile use(data::bug_report);
  putBugInBuffers(report);
  statements::Add(data::bug_report);
  return zdb::lastErrorCode();
}

// Reads the report into the buffers, as the bug browse does before Change or
// Delete; the file must be open.
inline bool readBug(const std::string& lastName) {
  data::clearRecord(data::bug_report);
  data::BUG_LAST_NAME.set(lastName);
  statements::GetByKey(data::bug_report, data::BUG_KEY_LAST_NAME);
  return zdb::lastErrorCode() == 0;
}

// Every record of a file in record order, through the buffers: what the bug
// report's scan does to them.
template <typename Visit>
void scanInRecordOrder(data::DataFile& file, Visit visit) {
  statements::SetFile(file);
  for (;;) {
    statements::Next(file);
    if (zdb::lastErrorCode() != 0) return;
    visit();
  }
}

inline std::vector<BugReport> storedBugs() {
  OpenFile use(data::bug_report);
  std::vector<BugReport> reports;
  scanInRecordOrder(data::bug_report, [&] { reports.push_back(bugInBuffers()); });
  return reports;
}

inline int addSpecialDay(const std::string& name) {
  OpenFile use(data::Specials_Days);
  data::clearRecord(data::Specials_Days);
  data::SPE_S_DAY.set(name);
  statements::Add(data::Specials_Days);
  return zdb::lastErrorCode();
}

// Reads the first special day of that name into the buffer; the file must be open.
inline bool readSpecialDay(const std::string& name) {
  data::clearRecord(data::Specials_Days);
  data::SPE_S_DAY.set(name);
  statements::GetByKey(data::Specials_Days, data::SPE_KEY_S_DAY);
  return zdb::lastErrorCode() == 0;
}

// The names in the order of the special-day list's key.
inline std::vector<std::string> storedSpecialDays() {
  OpenFile use(data::Specials_Days);
  std::vector<std::string> names;
  statements::SetKey(data::Specials_Days, data::SPE_KEY_S_DAY);
  for (;;) {
    statements::Next(data::Specials_Days);
    if (zdb::lastErrorCode() != 0) break;
    names.push_back(trimmed(data::SPE_S_DAY.get()));
  }
  return names;
}

}  // namespace formtest
