// The window of the names form, UPDATE_NAMES$FORMWINDOW: its definition
// table, bound to the fields of the zorb record buffer and its comments
// memo, and the numbers of the controls the form works with.
#pragma once

#include "runtime/window_definition.h"

namespace forms::update_names {

enum Field : int {
  kLastName = 2,
  kComments = 24,
  kAddPicture = 26,
  kFramePicture = 27,
  kContactPicture = 28,
  kPictureName = 29,
  kOk = 30,
  kCancel = 31,
};

runtime::WindowDefinition windowDefinition();

}  // namespace forms::update_names
