// InFolder: the command-line tools work on the data files of a folder the way
// the program does, by their names in the working directory; this enters the
// folder and returns to the directory it came from, whatever happens.
#pragma once

#include <string>

namespace tools {

class InFolder {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

  bool entered() const { return entered_; }

 private:
  int previous_;
  bool entered_ = false;
};

}  // namespace tools
