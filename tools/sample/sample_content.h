// The sample phone book: what N made-up contacts and their appointments,
// relatives, special days and bug reports say, as plain values (text in the
// Windows (ANSI) character set the record buffers hold, dates and times in
// the standard encodings). Nothing here touches a file: the sample filler
// writes these values through the engine, the benchmarks also into SQLite.
//
// The content is reproducible: the same seed and count give the same values,
// and any item can be made on its own (contact(i) needs no contact before it).
// Many contacts share a last name, names come in mixed letter case and some
// carry accented letters; appointments, relatives and special days belong to
// contacts picked at random, so each last name has them in proportion to
// its contacts.
#pragma once

#include <cstdint>
#include <string>

namespace sample {

struct Contact {
  std::string lastName;   // up to 15
  std::string firstName;  // up to 10
  std::string address;    // up to 20
  std::string apt;        // up to 5
  std::string city;       // up to 20
  std::string state;      // 2 or blank
  std::string zip;        // up to 10
  std::string telephone;  // up to 15
  std::string fax;        // up to 15
  std::string relationship;
  std::string country;
  std::string comments;   // up to 200
};

struct Appointment {
  std::string lastName;
  std::string firstName;
  std::int32_t time = 0;  // standard time, 0 for none
  std::int32_t date = 0;  // standard date, 0 for none
  std::string comments;   // up to 100
};

struct Relation {
  std::string relation;   // "Mother", "Cousin", ...
  std::int32_t anniversary = 0;
  std::int32_t birthday = 0;
  std::string specialDay; // name of a special day, or blank
  std::string lastName;
  std::string firstName;
  std::string comments;   // up to 100
};

struct SpecialDay {
  std::string name;
  std::string date;  // as text, "6/14/2026"
  std::string lastName;
};

struct BugReport {
  std::string lastName;
  std::string authorizationNo;  // unique within a sample
  std::string bug;
  std::string operatingSystem;
  std::string errorMessage;
  std::string date;  // as text, the short date form
  std::string description;  // up to 100
  std::string suggestions;  // up to 100
};

struct SampleCounts {
  std::uint32_t contacts = 0;
  std::uint32_t appointments = 0;  // 3 for every 2 contacts
  std::uint32_t relations = 0;     // 1 for every contact
  std::uint32_t specialDays = 0;   // 1 for every 2 contacts
  std::uint32_t bugReports = 0;    // a few: 3, one more for every 2000 contacts, at most 10

  static SampleCounts forContacts(std::uint32_t contacts);
};

class SampleContent {
 public:
  SampleContent(std::uint32_t contacts, std::uint64_t seed);

  const SampleCounts& counts() const { return counts_; }
  std::uint64_t seed() const { return seed_; }

  Contact contact(std::uint32_t index) const;
  // The same contact as changed later by its user: new telephone, address,
  // relationship and comments; the names stay.
  Contact changedContact(std::uint32_t index, std::uint32_t change) const;
  // Only the last name of contact(index), without making the rest.
  std::string contactLastName(std::uint32_t index) const;

  Appointment appointment(std::uint32_t index) const;
  Relation relation(std::uint32_t index) const;
  SpecialDay specialDay(std::uint32_t index) const;
  BugReport bugReport(std::uint32_t index) const;

 private:
  std::uint32_t contactOf(std::uint32_t stream, std::uint32_t index) const;

  SampleCounts counts_;
  std::uint64_t seed_;
};

}  // namespace sample
