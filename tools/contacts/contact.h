// A contact as the import and export formats see it: the names file's fields
// as UTF-8 text (trailing blanks gone), the comments memo, the picture's path,
// and the two dates of the contact's relation record (standard dates, 0 for
// none). A contact read from a file also carries where it stood and what of
// it cannot be stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contacts {

struct Contact {
  std::string lastName;
  std::string firstName;
  std::string address;
  std::string apt;
  std::string city;
  std::string state;
  std::string postalCode;
  std::string country;
  std::string telephone;
  std::string fax;
  std::string relationship;
  std::string picture;   // a file's path
  std::string comments;  // lines end in CR LF, as the program stores them
  std::int32_t birthday = 0;
  std::int32_t anniversary = 0;

  bool operator==(const Contact&) const = default;
};

struct ReadContact {
  Contact contact;
  std::string heldPicture;            // a picture the card holds itself, to be kept as a file
  std::size_t line = 0;               // the card's first line, or the CSV row
  std::vector<std::string> problems;  // any of these keeps the contact out
  std::vector<std::string> notes;     // imported without what these name
};

// A fault of the input that belongs to no contact (a stray line, a missing
// header), with its line or row.
struct InputFault {
  std::size_t line = 0;
  std::string message;
};

// Where a reader hands what it reads, in the order of the file.
struct ReadSink {
  std::function<void(ReadContact&)> contact;
  std::function<void(const InputFault&)> fault;
};

// All that a reader read, at once.
struct ReadResult {
  const char* unit = "line";  // what `line` counts: "line" (vCard) or "row" (CSV)
  std::vector<ReadContact> contacts;
  std::vector<InputFault> faults;
};

// "Smith, John", or whichever of the two names there is.
std::string displayName(const Contact& contact);

}  // namespace contacts
