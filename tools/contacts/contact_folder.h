// The contacts of a data folder, through the engine's statements as the
// program makes them, while copies of the program may have the files open.
//
// Reading takes every contact in last-name order with the dates of its
// relation record. The relations file has no record that stands for a
// contact itself; a relation belongs to a contact by its names, as the
// relation form fills them from the contact: the contact's relation record is
// the first (in record order) whose last and first names equal the contact's,
// regardless of case, and that carries a birthday or an anniversary.
//
// Adding writes each batch of contacts (and the relation records of those
// with dates) under one transaction over both files, with the files' writer
// lock: a running program sees a whole batch on its next refresh or none of
// it, and a crash leaves only whole batches behind.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "tools/contacts/contact.h"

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
  std::size_t batchSize = 1000;
  int lockSeconds = 10;  // how long a batch waits for another program's lock
};

// Adds the contacts in their order, creating the files that are missing.
// Each contact must have passed putContactRecord (see contact_records.h) and
// have its picture as storedPicturePath gives it. A failed batch is rolled
// back and ends the adding; the batches before it stay.
FolderOutcome addContacts(const std::string& folder, std::span<const Contact> contacts,
                          const AddOptions& options = {});

// A picture's path as the names file keeps it: relative to the data folder
// when inside it (the program runs there), else absolute; and back.
std::string storedPicturePath(const std::string& folder, const std::string& path);
std::string absolutePicturePath(const std::string& folder, const std::string& stored);

}  // namespace contacts
