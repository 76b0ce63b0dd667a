/*
 * Hands out the one shared table of form slots, constructed on first use.
 */
#include "browse/update_forms.h"

namespace browse {

UpdateForms& updateForms() {
  static UpdateForms forms;
  return forms;
}

}  // namespace browse
