/*
 * Holds one table of per-file settings and looks a file's entry up by identity.
 */
#include "data/checked_update_settings.h"

#include <array>

#include "data/file_list.h"
#include "zdb/internal_error.h"

namespace data {

namespace {

// Raised when a procedure asks for the checked routines of a file that has none.
constexpr int kNoCheckedFile = 9201;

const std::array<CheckedUpdateSettings, 5>& checkedFiles() {
  // A record that grows needs its length raised here too, or the new bytes escape the comparison:
  // ASSOC's 86 is its last field's offset 82 plus 4. An empty memo list means just the record
  // bytes are compared.
  static const std::array<CheckedUpdateSettings, 5> files = {{
      {&zorb, ZOR_KEY_LAST_NAME, 572, {ZOR_COMMENTS}, "zorb"},
      {&ASSOC, ASS_BY_LAST_NAME, 86, {ASS_COMMENTS}, "ASSOC"},
      {&RELATIONS, REL_BY_RELATION, 140, {REL_COMMENTS}, "RELATIONS"},
      {&Specials_Days, SPE_KEY_S_DAY, 52, {}, "Specials_Days"},
      {&bug_report, BUG_KEY_LAST_NAME, 140, {BUG_DESC, BUG_SUG}, "bug_report"},
  }};
  return files;
}

}  // namespace

const CheckedUpdateSettings& checkedUpdateSettings(const DataFile& file) {
  for (const CheckedUpdateSettings& settings : checkedFiles()) {
    // Matches by address, so a copy of a DataFile finds no settings and reaches the failure below.
    if (settings.file == &file) return settings;
  }
  zdb::failCheck(kNoCheckedFile);
}

}  // namespace data
