// What makes one list of a browse differ from another: its file and key, the
// fields a row keeps, its controls in the window, its record check and range,
// its locator, its form. Each browse gives one table of these per list; the
// one engine (page_list.h) runs every list from its table.
#pragma once

#include <functional>
#include <vector>

#include "data/field.h"
#include "runtime/thread.h"

namespace browse {

// Whether the record just read belongs in the list.
enum class RowCheck : int {
  kKeep = 0,        // add a row
  kOutOfRange = 1,  // stop reading in this direction
  kSkip = 2,        // read the next one
};

enum class ReadingMode { kKey, kView };

enum class Locator {
  kNone,
  kIncremental,      // key mode: typed characters accumulate into a search text
  kSingleCharacter,  // view mode: each character starts a search of its own
};

struct ListSettings {
  data::KeyRef key;
  // Copied from the record buffer into each row, in order: the shown columns
  // first, then the key fields needed to rebuild the buffer from the row.
  std::vector<const data::Field*> rowFields;

  // Field numbers in the window.
  int list = 0;
  int insertButton = 0;
  int changeButton = 0;
  int deleteButton = 0;
  // Controls enabled and disabled together with the list (the names entry).
  std::vector<int> followers;

  // Null: every record belongs.
  std::function<RowCheck()> rowCheck;
  // Null: the list starts at the beginning of the order. Otherwise it sets the
  // key field(s) of the record buffer to the start of the list's range.
  std::function<void()> setRangeStart;
  // Run after the record buffer was cleared for an insert (a dependent list
  // fills in the person it belongs to).
  std::function<void()> prepareInsert;

  Locator locator = Locator::kNone;
  const data::StringField* locatorField = nullptr;

  // The list shows the thumb and reacts to its drags.
  bool keepsThumb = true;
  // A double-click selects when the browse was called for selection.
  bool selectsOnDoubleClick = true;
  bool popupMenu = false;
  std::vector<int> registeredKeys;

  // The update form, looked up when it is called.
  const runtime::Procedure* form = nullptr;
};

}  // namespace browse
