/*
 * Defines the ASSOC file object from its fields, three keys and one memo.
 */
#include "data/assoc.h"

namespace data {

namespace {

constexpr const Field* kFields[] = {
    &ASS_LAST_NAME, &ASS_SPECIALD, &ASS_SPECIAL, &ASS_FIRST_NAME, &ASS_MEETT, &ASS_MEETD,
};

}  // namespace

// The record ends with ASS:MEETD at 82 + 4 = 86. Key order must match the KeyRef indexes, so
// ASS:BY_DATE stays second, at index 1.
DataFile ASSOC("ASSOC", "ASS", "assoc.dat", zdb::kMayCreate, 86, kFields,
               {{"ASS:BY_LAST_NAME", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&ASS_LAST_NAME}},
                {"ASS:BY_DATE", zdb::kKeyDuplicates | zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&ASS_MEETD}},
                {"ASS:BY_TIME", zdb::kKeyDuplicates | zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&ASS_MEETT}}},
               {{"ASS:COMMENTS", 100}});

}  // namespace data
