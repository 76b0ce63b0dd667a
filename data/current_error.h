// The error of the last file operation as the messages quote it: its code
// (0 when the operation succeeded) and the code's text.
#pragma once

#include <string>

namespace data {

struct CurrentError {
  int code = 0;
  std::string message;
};

CurrentError currentError();

}  // namespace data
