/*
 * Defines the bug_report file object that the BUG_ references point to.
 */
#include "data/bug_report.h"

namespace data {

namespace {

constexpr const Field* kFields[] = {
    &BUG_LAST_NAME, &BUG_AUTHORAZATION_NO, &BUG_BUG, &BUG_DESCRIPTION, &BUG_SUGGESTIONS, &BUG_ERR_MESSAGE, &BUG_DATE,
};

}  // namespace

// BUG:DATE ends the record at 120 + 20 = 140. BUG:KEY_AUTHORAZATION_NO is the one key here without
// the duplicates flag. BUG:DESC must stay the first memo, as BUG_DESC uses index 0.
DataFile bug_report(
    "bug_report", "BUG", "wzorb60.bug", zdb::kMayCreate, 140, kFields,
    {{"BUG:KEY_LAST_NAME", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&BUG_LAST_NAME}},
     {"BUG:KEY_AUTHORAZATION_NO", zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {&BUG_AUTHORAZATION_NO}},
     {"BUG:KEY_BUG", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&BUG_BUG}}},
    {{"BUG:DESC", 100}, {"BUG:SUG", 100}});

}  // namespace data
