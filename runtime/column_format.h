// The column format of a list control: one entry per column, for example
// "62L|M~Last Name~@S15@43L|M~First Name~@s10@52L|M~Telephone~@s15@".
//
// Each column is, in this order: its width in dialog units; the alignment
// letter (L left, R right, C centred); any of the flags "|" (a separator line
// at the column's right edge) and "M" (the user may resize the column; how is
// the list control's); the heading between tildes (optional); and the display
// picture between at-signs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/display_picture.h"

namespace runtime {

struct ListColumn {
  int width;        // dialog units
  char alignment;   // 'L', 'R' or 'C'
  bool separatorLine;
  bool resizable;
  std::string heading;  // ANSI bytes
  DisplayPicture picture;
};

struct ColumnFormat {
  std::vector<ListColumn> columns;
  std::string error;  // empty when the format was read completely
  bool ok() const { return error.empty(); }
};

// A malformed format gives no columns and an error naming the column and the
// position (counted from 1) where reading stopped.
ColumnFormat parseColumnFormat(std::string_view format);

}  // namespace runtime
