/*
 * Generated values pass from SampleContent through a put function into a file's shared record and
 * memo buffers, and the engine's Add then stores what those buffers hold. addAll takes one file
 * from Create to Close, and fillSampleFolder runs it for one file after another, stopping at the
 * first that fails. Errors travel through the engine's last error code, which has to be read right
 * after the statement it belongs to. The put functions store nothing themselves, so other callers
 * can fill the buffers and decide on their own how to add.
 */
#include "tools/sample/sample_fill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "data/file_list.h"
#include "tools/folder/in_folder.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace sample {

namespace {

using namespace data;
namespace fs = std::filesystem;

constexpr std::int32_t kSharedReadWrite = 0x42;  // the program's open mode
constexpr std::int32_t kLockSeconds = 2;          // as the program's transactions wait

// Reads the engine's current error, so call it before any other statement can replace the code.
std::string failure(const DataFile& file, const std::string& what) {
  return what + " " + file.fileName + ": " + std::to_string(zdb::lastErrorCode()) + " " +
         std::string(zdb::lastErrorText());
}

// Returns the name of the first data file found, or an empty string when the folder holds none.
std::string existingDataFile(const fs::path& folder) {
  for (const DataFile* file : kDataFiles) {
    std::error_code error;
    // A file whose presence cannot be determined counts as existing, so the fill is refused rather
    // than risking a Create over it. A file that is plainly absent sets no error.
    if (fs::exists(folder / file->fileName, error) || error) return file->fileName;
  }
  return {};
}

bool createAndOpen(DataFile& file, std::string& message) {
  statements::Create(file);
  if (zdb::lastErrorCode() != 0) {
    message = failure(file, "cannot create");
    return false;
  }
  statements::Open(file, kSharedReadWrite);
  if (zdb::lastErrorCode() == 0) return true;
  message = failure(file, "cannot open");
  return false;
}

// Adds items [from, to) in one transaction; on a failure none of them stays.
bool addInTransaction(DataFile& file, std::uint32_t from, std::uint32_t to,
                      const std::function<void(std::uint32_t)>& put, std::string& message) {
  // Logout begins the transaction, so the file must already be open. Each return after it succeeds
  // goes through Rollback or Commit.
  statements::Logout(kLockSeconds, file);
  if (zdb::lastErrorCode() != 0) {
    message = failure(file, "cannot begin a transaction on");
    return false;
  }
  for (std::uint32_t i = from; i < to; ++i) {
    // Add takes no values of its own: put has to load the buffers for item i first.
    put(i);
    statements::Add(file);
    if (zdb::lastErrorCode() != 0) {
      // The message is built before Rollback, which could replace the error code. Items count from
      // 0 but records are reported from 1, so a failure at i = 0 names record 1.
      message = failure(file, "cannot add record " + std::to_string(i + 1) + " to");
      statements::Rollback();
      return false;
    }
  }
  statements::Commit();
  if (zdb::lastErrorCode() == 0) return true;
  message = failure(file, "cannot write");
  return false;
}

// With a count of 0 the file is still created, and an empty transaction is committed.
bool addAll(DataFile& file, std::uint32_t count, const std::function<void(std::uint32_t)>& put,
            std::string& message) {
  if (!createAndOpen(file, message)) return false;
  // One transaction for the file: its commit makes four disk commits where
  // stream mode, flushing every 40 changed pages, makes thousands; the
  // engine keeps the changed pages within its memory budget meanwhile.
  bool ok = addInTransaction(file, 0, count, put, message);
  // Close runs after a failed transaction too. Its own error is reported only when the adding
  // succeeded, so the first message is kept.
  statements::Close(file);
  if (ok && zdb::lastErrorCode() != 0) {
    message = failure(file, "cannot close");
    ok = false;
  }
  return ok;
}

}  // namespace

void putContact(const Contact& c) {
  // The buffers still hold the item put before; clearing them keeps old values out of whatever is
  // not set below.
  clearRecord(zorb);
  clearMemos(zorb);
  ZOR_LAST_NAME.set(c.lastName);
  ZOR_FIRST_NAME.set(c.firstName);
  ZOR_ADDRESS.set(c.address);
  ZOR_APT.set(c.apt);
  ZOR_CITY.set(c.city);
  ZOR_STATE.set(c.state);
  ZOR_ZIP.set(c.zip);
  ZOR_TELEPHONE.set(c.telephone);
  ZOR_FAX.set(c.fax);
  ZOR_RELATIONSHIP.set(c.relationship);
  ZOR_COUNTRY.set(c.country);
  ZOR_COMMENTS.set(c.comments);
}

void putAppointment(const Appointment& a) {
  clearRecord(ASSOC);
  clearMemos(ASSOC);
  ASS_LAST_NAME.set(a.lastName);
  ASS_FIRST_NAME.set(a.firstName);
  ASS_MEETT.set(a.time);
  ASS_MEETD.set(a.date);
  ASS_COMMENTS.set(a.comments);
}

void putRelation(const Relation& r) {
  clearRecord(RELATIONS);
  clearMemos(RELATIONS);
  REL_RELATION.set(r.relation);
  REL_ANNIVERSARY.set(r.anniversary);
  REL_BIRTHDAY.set(r.birthday);
  // The special day's name is kept in REL_OTHER2.
  REL_OTHER2.set(r.specialDay);
  REL_LAST_NAME.set(r.lastName);
  REL_FIRST_NAME.set(r.firstName);
  REL_COMMENTS.set(r.comments);
}

void putSpecialDay(const SpecialDay& d) {
  clearRecord(Specials_Days);
  SPE_S_DAY.set(d.name);
  SPE_DATE_.set(d.date);
  SPE_LAST_NAME.set(d.lastName);
}

void putBugReport(const BugReport& b) {
  clearRecord(bug_report);
  clearMemos(bug_report);
  BUG_LAST_NAME.set(b.lastName);
  BUG_AUTHORAZATION_NO.set(b.authorizationNo);
  BUG_BUG.set(b.bug);
  // BUG_DESCRIPTION takes the operating system; the report's description goes into BUG_DESC.
  BUG_DESCRIPTION.set(b.operatingSystem);
  BUG_ERR_MESSAGE.set(b.errorMessage);
  BUG_DATE.set(b.date);
  BUG_DESC.set(b.description);
  BUG_SUG.set(b.suggestions);
}

FillResult fillSampleFolder(const std::string& folderName, std::uint32_t contacts, std::uint64_t seed) {
  FillResult result;
  const fs::path folder(folderName);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    result.message = "cannot make the folder " + folderName;
    return result;
  }
  if (const std::string existing = existingDataFile(folder); !existing.empty()) {
    result.message = folderName + " already holds " + existing + "; choose an empty folder";
    return result;
  }
  // addAll hands the engine no folder, so the folder must be entered before the first Create and
  // stay entered until the last Close.
  const tools::InFolder inFolder(folder);
  if (!inFolder.entered()) {
    result.message = "cannot enter the folder " + folderName;
    return result;
  }

  const SampleContent content(contacts, seed);
  const SampleCounts& n = content.counts();
  // The && chain skips the remaining files after a failure, leaving that file's message in the
  // result.
  result.ok = addAll(zorb, n.contacts, [&](std::uint32_t i) { putContact(content.contact(i)); }, result.message) &&
              addAll(ASSOC, n.appointments, [&](std::uint32_t i) { putAppointment(content.appointment(i)); },
                     result.message) &&
              addAll(RELATIONS, n.relations, [&](std::uint32_t i) { putRelation(content.relation(i)); },
                     result.message) &&
              addAll(Specials_Days, n.specialDays, [&](std::uint32_t i) { putSpecialDay(content.specialDay(i)); },
                     result.message) &&
              addAll(bug_report, n.bugReports, [&](std::uint32_t i) { putBugReport(content.bugReport(i)); },
                     result.message);
  if (result.ok) {
    result.message = std::to_string(n.contacts) + " contacts, " + std::to_string(n.appointments) +
                     " appointments, " + std::to_string(n.relations) + " relations, " +
                     std::to_string(n.specialDays) + " special days, " + std::to_string(n.bugReports) +
                     " bug reports in " + folderName;
  }
  return result;
}

}  // namespace sample
