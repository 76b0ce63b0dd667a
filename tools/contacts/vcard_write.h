// Writes contacts as vCard 4.0 cards: N and FN, ADR (the apartment as the
// extended address), TEL of type voice and fax, CATEGORIES the relationship,
// NOTE the comments, PHOTO a file URI of the picture, BDAY and ANNIVERSARY.
// Lines end in CR LF and are folded at 75 octets, never inside a character.
#pragma once

#include <string>

#include "tools/contacts/contact.h"

namespace contacts {

// The picture, if any, must be an absolute path already.
void appendVCard(std::string& out, const Contact& contact);

}  // namespace contacts
