/*
 * Defines the RELATIONS file object that the REL_ references point to.
 */
#include "data/relations.h"

namespace data {

namespace {

// Listed in the order of the field numbers, 1 to 11, by which the key components refer to them.
constexpr const Field* kFields[] = {
    &REL_RELATION, &REL_ANNIVERSARY, &REL_BIRTHDAY, &REL_OTHER1,    &REL_OTHER2,     &REL_OTHER3,
    &REL_OTHERD1,  &REL_OTHERD2,     &REL_OTHERD3,  &REL_LAST_NAME, &REL_FIRST_NAME,
};

}  // namespace

// REL:FIRST_NAME ends the record at 120 + 20 = 140. REL:BY_RELATION orders equal relations by
// anniversary, then birthday. Moving a key in this list would break its KeyRef index.
DataFile RELATIONS(
    "RELATIONS", "REL", "REL.DAT", zdb::kMayCreate, 140, kFields,
    {{"REL:BY_RELATION",
      zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive,
      {&REL_RELATION, &REL_ANNIVERSARY, &REL_BIRTHDAY}},
     {"REL:BY_BIRTHDAY", zdb::kKeyDuplicates | zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&REL_BIRTHDAY}},
     {"REL:BY_LAST_NAME", zdb::kKeyDuplicates | zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&REL_LAST_NAME}}},
    {{"REL:COMMENTS", 100}});

}  // namespace data
