// The settings that tell the five update forms apart for the form engine:
// the procedure, its window's label and title, the files it uses (the first
// is the form's own: its record and memos make the entry image), the unique
// key checked when an add fails on a duplicate, and the captions of its OK
// and Cancel buttons.
#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "data/field.h"

namespace forms {

struct UniqueKeyCheck {
  data::KeyRef key;
  std::string_view shownName;  // the key's name in warning 24
};

struct FormSettings {
  std::string_view procedure;    // "UPDATE_NAMES"
  std::string_view windowLabel;  // "UPDATE_NAMES$FORMWINDOW"
  QString title;
  std::vector<data::DataFile*> files;  // in the order they are opened
  std::optional<UniqueKeyCheck> uniqueKey;
  QString okText;
  QString cancelText;

  data::DataFile& file() const { return *files.front(); }
};

extern const FormSettings kUpdateNamesSettings;
extern const FormSettings kUpdateTmSettings;
extern const FormSettings kUpdateRelSettings;
extern const FormSettings kSdaySettings;
extern const FormSettings kBugsUpdateSettings;

}  // namespace forms
