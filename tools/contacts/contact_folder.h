// The contacts of a data folder, through the engine's statements as the
// program makes them, while copies of the program may have the files open.
//
// Reading takes every contact in last-name order, as the names file stood
// when the reading began, with the dates of its relation record. The
// relations file has no record that stands for a contact itself; a relation
// belongs to a contact by its names, as the relation form fills them from the
// contact: the contact's relation record is the first (in record order)
// whose last and first names equal the contact's, regardless of case, and
// that carries a birthday or an anniversary.
//
// Adding writes each batch of contacts (and the relation records of those
// with dates) under one transaction over both files, with the files' writer
// lock: a running program sees a whole batch on its next refresh or none of
// it, and a crash leaves only whole batches behind.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "tools/contacts/contact.h"
#include "tools/contacts/contact_records.h"

namespace contacts {

struct FolderOutcome {
  bool ok = false;
  std::string error;  // what failed, when not ok
  std::size_t contacts = 0;   // read, or added
  std::size_t relations = 0;  // relation records added
};

// Every contact, its picture as an absolute path.
FolderOutcome forEachContact(const std::string& folder, const std::function<void(const Contact&)>& take);

struct AddOptions {
  std::size_t batchSize = 20000;
  int lockSeconds = 10;  // how long a batch waits for another program's lock
};

// Adds batches of contacts, as putContactRecord made their records (see
// contact_records.h; the picture as storedPicturePath gives it), to a
// folder's files, creating the folder and the files that are missing; they
// are opened on the first batch and closed at the end. A batch that fails is
// rolled back and ends the adding; the batches before it stay.
class ContactWriter {
 public:
  ContactWriter(std::string folder, AddOptions options);
  ~ContactWriter();
  ContactWriter(const ContactWriter&) = delete;
  ContactWriter& operator=(const ContactWriter&) = delete;

  const AddOptions& options() const { return options_; }
  bool add(std::span<const ContactRecords> batch);
  // What was added so far; `ok` until a batch failed.
  const FolderOutcome& outcome() const { return outcome_; }

 private:
  struct OpenFiles;
  bool open();

  std::string folder_;
  AddOptions options_;
  FolderOutcome outcome_;
  std::unique_ptr<OpenFiles> files_;
};

// A picture's path as the names file keeps it: relative to the data folder
// when inside it (the program runs there), else absolute; and back.
std::string storedPicturePath(const std::string& folder, const std::string& path);
std::string absolutePicturePath(const std::string& folder, const std::string& stored);

}  // namespace contacts
