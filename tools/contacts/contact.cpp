/*
 * Builds the name a contact is shown by, with a placeholder when both names are empty.
 */
#include "tools/contacts/contact.h"

namespace contacts {

std::string displayName(const Contact& contact) {
  if (contact.lastName.empty() || contact.firstName.empty()) {
    const std::string name = contact.lastName + contact.firstName;
    return name.empty() ? "(no name)" : name;
  }
  return contact.lastName + ", " + contact.firstName;
}

}  // namespace contacts
