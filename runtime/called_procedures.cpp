/*
 * Creates the one slot table on first use.
 */
#include "runtime/called_procedures.h"

namespace runtime {

CalledProcedures& calledProcedures() {
  static CalledProcedures procedures;
  return procedures;
}

}  // namespace runtime
