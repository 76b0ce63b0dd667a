/*
 * Defines the 52-byte record of the file by joining the typed fields from the header to three
 * keys, each allowing duplicates.
 */
#include "data/specials_days.h"

namespace data {

namespace {

constexpr const Field* kFields[] = {
    &SPE_S_DAY,
    &SPE_DATE_,
    &SPE_LAST_NAME,
};

}  // namespace

// Key order must match the KeyRef indexes 0, 1 and 2.
DataFile Specials_Days(
    "Specials_Days", "SPE", "sdays.dat", zdb::kMayCreate, 52, kFields,
    {{"SPE:KEY_S_DAY", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&SPE_S_DAY}},
     {"SPE:KEY_DATE:", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&SPE_DATE_}},
     {"SPE:NAME", zdb::kKeyDuplicates | zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&SPE_LAST_NAME}}},
    {});

}  // namespace data
