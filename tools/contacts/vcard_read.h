// Reads the cards of a vCard file (2.1, 3.0 or 4.0) into contacts:
// N (or FN) the names, the first ADR the address, the first voice TEL and the
// first fax TEL the numbers, NOTE the comments, CATEGORIES the relationship,
// PHOTO the picture (a file's URI, or the picture itself, base64: see
// contact_pictures.h), BDAY and ANNIVERSARY (or X-ANNIVERSARY) the dates. What
// else a card holds of a person's reach (further TEL and ADR, EMAIL, further
// categories) is added to the comments, one line each. A card with a line
// that cannot be read, or without END:VCARD, is reported with its line
// numbers and not imported; the other cards are.
#pragma once

#include <string_view>

#include "tools/contacts/contact.h"

namespace contacts {

void readVCards(std::string_view text, const ReadSink& sink);
ReadResult readVCards(std::string_view text);

}  // namespace contacts
