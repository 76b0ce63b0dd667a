// A contact to and from the record buffers: the names file's record and
// comments memo, and the relation record that carries the contact's birthday
// and anniversary. Putting a contact checks every text against its field's
// length and the names file's character set first; a contact with any
// problem leaves the buffers as they were.
#pragma once

#include <string>
#include <vector>

#include "tools/contacts/contact.h"
#include "zdb/record.h"

namespace contacts {

// Fills the names record and memo (every other field cleared), or returns
// what does not fit ("Address \"...\" has 27 characters; the field holds 20").
std::vector<std::string> putContactRecord(const Contact& contact);

// The contact in the names record and memo (no dates: they live in the
// relations file).
Contact contactOfRecord();

// A contact as putContactRecord left it in the buffers, kept to be added
// later without converting its text again.
struct ContactRecords {
  zdb::Bytes names;
  zdb::Bytes comments;
  std::int32_t birthday = 0;
  std::int32_t anniversary = 0;

  bool hasRelationDates() const { return birthday != 0 || anniversary != 0; }
};

ContactRecords keptRecords(const Contact& contact);
void restoreRecords(const ContactRecords& records);

// Fills the relation record for the contact now in the names record: its
// names and relationship (as the relation form copies them) and its dates.
void putRelationRecord(const ContactRecords& records);

}  // namespace contacts
