/*
 * Gives the engine a lookup from a file declaration to its display label.
 */
#include "data/file_list.h"

#include "zdb/engine_error.h"

namespace data {

void installFileLabels() {
  zdb::setFileLabelResolver([](const zdb::FileDeclaration& declaration) {
    for (const DataFile* file : kDataFiles) {
      if (file == &declaration) return file->label;
    }
    // A declaration that is not one of the listed objects, compared by address, goes by its file
    // name.
    return declaration.fileName;
  });
}

}  // namespace data
