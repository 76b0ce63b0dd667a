#include "data/current_error.h"

#include "shell/runtime/file_error.h"

namespace data {

CurrentError currentError() { return {runtime::errorCode(), runtime::errorText()}; }

}  // namespace data
