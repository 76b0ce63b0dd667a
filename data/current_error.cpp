/*
 * Copies the engine's last error, text included, so later operations cannot change the result.
 */
#include "data/current_error.h"

#include "zdb/engine_error.h"

namespace data {

CurrentError currentError() { return {zdb::lastErrorCode(), std::string(zdb::lastErrorText())}; }

}  // namespace data
