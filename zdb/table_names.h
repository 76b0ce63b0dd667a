// Where a declared file name points: the file's absolute path and the name of
// the table inside it. "NAME\!TABLE" names a table of a file; without "\!" the
// table is "UNNAMED". A name without an extension gets ".ZDB"; a relative
// name is taken in the working directory.
#pragma once

#include <string>
#include <string_view>

namespace zdb {

struct TableLocation {
  std::string path;
  std::string tableName;
};

// 0, 45 for an empty name or a component longer than the platform allows,
// 3 for an absolute path longer than the platform allows.
int locateTable(std::string_view declaredName, TableLocation& location);

// The file part and the table part of a declared name.
std::string_view filePartOf(std::string_view declaredName);
bool namesTable(std::string_view declaredName);  // holds "\!"

}  // namespace zdb
