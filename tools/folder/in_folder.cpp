#include "tools/folder/in_folder.h"

#include <fcntl.h>
#include <unistd.h>

namespace tools {

InFolder::InFolder(const std::string& folder) : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
  entered_ = previous_ >= 0 && ::chdir(folder.c_str()) == 0;
}

InFolder::~InFolder() {
  if (previous_ < 0) return;
  if (::fchdir(previous_) != 0) { /* the process keeps working in the folder */ }
  ::close(previous_);
}

}  // namespace tools
