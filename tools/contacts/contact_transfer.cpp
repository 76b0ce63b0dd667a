#include "tools/contacts/contact_transfer.h"

#include <vector>

#include "tools/contacts/contact_csv.h"
#include "tools/contacts/contact_records.h"
#include "tools/contacts/vcard_read.h"
#include "tools/contacts/vcard_write.h"

namespace contacts {

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;

std::string where(const ImportRequest& request, const char* unit, std::size_t line) {
  return request.source + ": " + unit + " " + std::to_string(line) + ": ";
}

}  // namespace

std::string displayName(const Contact& contact) {
  if (contact.lastName.empty() || contact.firstName.empty()) {
    const std::string name = contact.lastName + contact.firstName;
    return name.empty() ? "(no name)" : name;
  }
  return contact.lastName + ", " + contact.firstName;
}

int exportContacts(const std::string& folder, Format format, std::ostream& out, std::ostream& errors) {
  std::string text;
  if (format == Format::kCsv) appendCsvHeader(text);
  const FolderOutcome outcome = forEachContact(folder, [&](const Contact& contact) {
    if (format == Format::kCsv) {
      appendCsvRow(text, contact);
    } else {
      appendVCard(text, contact);
    }
    if (text.size() >= kWriteChunk) {
      out << text;
      text.clear();
    }
  });
  out << text << std::flush;
  if (!outcome.ok) {
    errors << outcome.error << "\n";
    return 1;
  }
  if (!out) {
    errors << "cannot write the contacts\n";
    return 1;
  }
  return 0;
}

int importContacts(std::string_view text, const std::string& folder, const ImportRequest& request, std::ostream& out,
                   std::ostream& errors) {
  ReadResult read = request.format == Format::kCsv ? readCsv(text) : readVCards(text);
  for (const InputFault& fault : read.faults) errors << where(request, read.unit, fault.line) << fault.message << "\n";

  std::vector<Contact> accepted;
  std::vector<std::size_t> acceptedLines;
  std::size_t keptOut = 0;
  std::size_t withDates = 0;
  for (ReadContact& card : read.contacts) {
    Contact& contact = card.contact;
    contact.picture = storedPicturePath(folder, contact.picture);
    std::vector<std::string> problems = std::move(card.problems);
    for (std::string& problem : putContactRecord(contact)) problems.push_back(std::move(problem));
    const std::string at = where(request, read.unit, card.line) + displayName(contact);
    for (const std::string& problem : problems) errors << at << " is not imported: " << problem << "\n";
    if (!problems.empty()) {
      ++keptOut;
      continue;
    }
    for (const std::string& note : card.notes) errors << at << ": " << note << "\n";
    withDates += hasRelationDates(contact) ? 1 : 0;
    acceptedLines.push_back(card.line);
    accepted.push_back(std::move(contact));
  }
  const std::string leftOut = keptOut == 0 ? "" : "; " + std::to_string(keptOut) + " not imported (see above)";
  const bool complete = keptOut == 0 && read.faults.empty();

  if (request.dryRun) {
    for (std::size_t i = 0; i < accepted.size(); ++i) {
      out << "would add " << displayName(accepted[i]) << " (" << read.unit << " " << acceptedLines[i] << ")\n";
    }
    out << "would add " << accepted.size() << " contacts (" << withDates << " with a birthday or anniversary) to "
        << folder << leftOut << "\n";
    return complete ? 0 : 1;
  }
  const FolderOutcome outcome = addContacts(folder, accepted, request.add);
  if (!outcome.ok) {
    errors << outcome.error << "; " << outcome.contacts << " of the " << accepted.size()
           << " contacts were added before, the rest not\n";
    return 1;
  }
  out << "added " << outcome.contacts << " contacts (" << outcome.relations
      << " relation records with their dates) to " << folder << leftOut << "\n";
  return complete ? 0 : 1;
}

}  // namespace contacts
