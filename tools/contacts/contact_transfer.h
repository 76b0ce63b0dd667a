// The two commands of zorbindex-contacts over a data folder: export writes
// every contact as vCard or CSV; import reads a file's contacts, reports what
// cannot be stored (each with its line or row, the contact left out), and
// adds the rest, or with a dry run only says what it would add.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "tools/contacts/contact_folder.h"

namespace contacts {

enum class Format { kVCard, kCsv };

// 0 when every contact was written, 1 when the folder could not be read.
int exportContacts(const std::string& folder, Format format, std::ostream& out, std::ostream& errors);

struct ImportRequest {
  Format format = Format::kVCard;
  std::string source;  // the file's name, as the reports begin
  bool dryRun = false;
  AddOptions add;
};

// 0 when all of the input was added (or would be), 1 when anything was left
// out or the adding failed.
int importContacts(std::string_view text, const std::string& folder, const ImportRequest& request, std::ostream& out,
                   std::ostream& errors);

}  // namespace contacts
