/*
 * Reads and adds the contacts of a data folder through the engine's statements, which work on the
 * shared file objects zorb and RELATIONS and their record fields. Reading first gathers the
 * relation dates in a map by name, then scans the names file and joins each contact to its dates.
 * Writing fills the record fields from each prepared contact and adds them, one transaction a
 * batch. Both enter the folder before opening files and report a failed statement through the
 * engine's last error, so that must be read before another statement runs.
 */
#include "tools/contacts/contact_folder.h"

#include <filesystem>
#include <map>
#include <utility>

#include "data/relations.h"
#include "data/zorb.h"
#include "runtime/stored_text.h"
#include "tools/contacts/contact_records.h"
#include "tools/folder/in_folder.h"
#include "zdb/charset.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/statements.h"

namespace contacts {

namespace {

using namespace data;
namespace fs = std::filesystem;

constexpr std::int32_t kReadShared = 0x40;       // read, deny none
constexpr std::int32_t kReadWriteShared = 0x42;  // the program's open mode

std::string failure(const DataFile& file, const std::string& what) {
  return what + " " + file.fileName + ": " + std::to_string(zdb::lastErrorCode()) + " " +
         std::string(zdb::lastErrorText());
}

bool failed() { return zdb::lastErrorCode() != 0; }

// Closes an open file on every way out.
class OpenFile {
 public:
  explicit OpenFile(DataFile& file) : file_(file) {}
  ~OpenFile() {
    if (open_) statements::Close(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool open(std::int32_t mode) {
    statements::Open(file_, mode);
    open_ = !failed();
    return open_;
  }
  // As the program opens its files: a missing one is created empty first.
  bool openOrCreate() {
    // Only a missing file leads to Create; any other error is left as it is for the caller to
    // report.
    if (open(kReadWriteShared) || zdb::lastErrorCode() != zdb::kFileNotFound) return open_;
    statements::Create(file_);
    return !failed() && open(kReadWriteShared);
  }

 private:
  DataFile& file_;
  bool open_ = false;
};

// A person as names identify one: both names trimmed and in capitals.
using PersonKey = std::pair<std::string, std::string>;

// The names of both files pass through here, so "Smith" and "SMITH " give the same key.
std::string keyText(std::string_view stored) {
  std::string text = runtime::trimmedText(stored);
  for (char& c : text) c = static_cast<char>(zdb::charset::toUpper(static_cast<std::uint8_t>(c), zdb::charset::CharSet::kAnsi));
  return text;
}

struct Dates {
  std::int32_t birthday = 0;
  std::int32_t anniversary = 0;
};

bool readRelationDates(std::map<PersonKey, Dates>& dates, std::string& error) {
  OpenFile relations(RELATIONS);
  if (!relations.open(kReadShared)) {
    if (zdb::lastErrorCode() == zdb::kFileNotFound) return true;  // no relations: no dates
    error = failure(RELATIONS, "cannot open");
    return false;
  }
  statements::SetFile(RELATIONS);
  for (;;) {
    statements::SkipMemos(RELATIONS);
    statements::Next(RELATIONS);
    if (zdb::lastErrorCode() == zdb::kRecordNotAvailable) return true;
    if (failed()) {
      error = failure(RELATIONS, "cannot read");
      return false;
    }
    const Dates d{REL_BIRTHDAY.get(), REL_ANNIVERSARY.get()};
    if (d.birthday == 0 && d.anniversary == 0) continue;
    // try_emplace keeps the entry already there, so the first dated record of a name wins, even if
    // it has only an anniversary and a later one the birthday.
    dates.try_emplace({keyText(REL_LAST_NAME.get()), keyText(REL_FIRST_NAME.get())}, d);
  }
}

// A relative folder is resolved against the current directory, so the result depends on being
// called before the folder is entered.
fs::path folderPath(const std::string& folder) { return fs::absolute(folder).lexically_normal(); }

}  // namespace

// For the folder /d/book, /d/book/pictures/1.jpg becomes pictures/1.jpg, while /d/x.jpg would need
// "../x.jpg" and so stays absolute. A path that is already relative is returned unchanged.
std::string storedPicturePath(const std::string& folder, const std::string& path) {
  const fs::path picture(path);
  if (!picture.is_absolute()) return path;
  const fs::path relative = picture.lexically_normal().lexically_relative(folderPath(folder));
  if (relative.empty() || *relative.begin() == "..") return path;
  return relative.string();
}

std::string absolutePicturePath(const std::string& folder, const std::string& stored) {
  if (stored.empty() || fs::path(stored).is_absolute()) return stored;
  return (folderPath(folder) / stored).lexically_normal().string();
}

// `take` runs inside the scan, so the reader lock lasts as long as its work does. After a read
// error the contacts already handed over stay counted, but `ok` remains false.
FolderOutcome forEachContact(const std::string& folder, const std::function<void(const Contact&)>& take) {
  FolderOutcome outcome;
  const std::string absoluteFolder = folderPath(folder).string();  // before entering it
  const tools::InFolder inFolder(folder);
  if (!inFolder.entered()) {
    outcome.error = "cannot enter the folder " + folder;
    return outcome;
  }
  std::map<PersonKey, Dates> dates;
  if (!readRelationDates(dates, outcome.error)) return outcome;

  // Declared after inFolder, so the file is closed before the folder is left.
  OpenFile names(zorb);
  if (!names.open(kReadShared)) {
    outcome.error = failure(zorb, "cannot open");
    return outcome;
  }
  // In stream mode the scan keeps its reader lock from the first read to the
  // end: it sees one state of the file, however other programs change it.
  statements::Stream(zorb);
  statements::SetKey(zorb, ZOR_KEY_LAST_NAME);
  for (;;) {
    statements::Next(zorb);
    if (zdb::lastErrorCode() == zdb::kRecordNotAvailable) break;
    if (failed()) {
      outcome.error = failure(zorb, "cannot read");
      return outcome;
    }
    Contact contact = contactOfRecord();
    // The key is built from the record's own fields with the same folding as the map's keys;
    // without a match the contact's dates are not touched.
    if (const auto d = dates.find({keyText(ZOR_LAST_NAME.get()), keyText(ZOR_FIRST_NAME.get())}); d != dates.end()) {
      contact.birthday = d->second.birthday;
      contact.anniversary = d->second.anniversary;
    }
    contact.picture = absolutePicturePath(absoluteFolder, contact.picture);
    take(contact);
    ++outcome.contacts;
  }
  statements::Flush(zorb);
  outcome.ok = true;
  return outcome;
}

struct ContactWriter::OpenFiles {
  explicit OpenFiles(const std::string& folder) : inFolder(folder) {}

  tools::InFolder inFolder;  // declared first, so left after the files are closed
  OpenFile names{zorb};
  OpenFile relations{RELATIONS};
};

ContactWriter::ContactWriter(std::string folder, AddOptions options)
    : folder_(std::move(folder)), options_(options) {
  outcome_.ok = true;
}

ContactWriter::~ContactWriter() = default;

bool ContactWriter::open() {
  std::error_code ignored;  // a folder that cannot be made cannot be entered either
  fs::create_directories(folder_, ignored);
  // Kept in files_ even when a check below fails; `ok` then turns false and stops add() from using
  // half-opened files.
  files_ = std::make_unique<OpenFiles>(folder_);
  if (!files_->inFolder.entered()) {
    outcome_.error = "cannot enter the folder " + folder_;
  } else if (!files_->names.openOrCreate()) {
    outcome_.error = failure(zorb, "cannot open");
  } else if (!files_->relations.openOrCreate()) {
    outcome_.error = failure(RELATIONS, "cannot open");
  } else {
    return true;
  }
  outcome_.ok = false;
  return false;
}

// Opens the files on the first call. Once a batch has failed, each later call returns false
// without touching them.
bool ContactWriter::add(std::span<const ContactRecords> batch) {
  if (!outcome_.ok || (!files_ && !open())) return false;
  // The error text is an argument and so is built before Rollback runs, while the engine's last
  // error is still that of the failed statement.
  const auto abandon = [&](const std::string& error) {
    statements::Rollback();
    outcome_.error = error;
    outcome_.ok = false;
    return false;
  };
  statements::Logout(options_.lockSeconds, zorb);
  if (failed()) return abandon(failure(zorb, "cannot lock"));
  statements::Logout(options_.lockSeconds, RELATIONS);
  if (failed()) return abandon(failure(RELATIONS, "cannot lock"));
  std::size_t relationsAdded = 0;
  for (const ContactRecords& contact : batch) {
    restoreRecords(contact);
    statements::Add(zorb);
    if (failed()) return abandon(failure(zorb, "cannot add to"));
    if (!contact.hasRelationDates()) continue;
    putRelationRecord(contact);
    statements::Add(RELATIONS);
    if (failed()) return abandon(failure(RELATIONS, "cannot add to"));
    ++relationsAdded;
  }
  statements::Commit();
  if (failed()) {
    outcome_.error = "cannot write the contacts: " + std::to_string(zdb::lastErrorCode()) + " " +
                     std::string(zdb::lastErrorText());
    outcome_.ok = false;
    return false;
  }
  // Counted only after the commit, so a rolled-back batch never shows in the totals.
  outcome_.contacts += batch.size();
  outcome_.relations += relationsAdded;
  return true;
}

}  // namespace contacts
