#include "zdb/zdb_table.h"

#include <new>

#include "zdb/driver_concurrency.h"
#include "zdb/error_codes.h"
#include "zdb/file_registry.h"

namespace zdb {

int ZdbTable::keyIndex(const KeyDeclaration* key) const {
  for (std::size_t i = 0; i < declaration.keys.size(); ++i) {
    if (&declaration.keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

int makeTable(FileDeclaration& declaration) {
  try {
    auto table = std::make_unique<ZdbTable>(declaration);
    const int error = buildTableSchema(declaration, table->schema);
    if (error != kOk) return error;
    table->fileName = declaration.fileName;
    declaration.table = ZdbTableSlot(table.release(), ZdbTableDeleter{&discardTable});
    return kOk;
  } catch (const std::bad_alloc&) {
    return kInsufficientMemory;
  }
}

void discardTable(ZdbTable* table) {
  leaveTransaction(*table);
  // At program exit the declarations (globals) may outlive the open files:
  // then the cursors' pages are gone and must not be touched.
  if (!engineAlive()) {
    (void)table->cursors.release();
  } else if (table->file != nullptr) {
    // A table discarded while open (its declaration went away) lets its file go.
    try {
      table->cursors->detachAll();
      if (table->held != 0) releaseRow(*table->file, table->held);
      detachFile(*table->file);
    } catch (...) {
      // Closing a file at exit: nothing is left to report it to.
    }
  }
  delete table;
}

}  // namespace zdb
