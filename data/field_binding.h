// The one way a window control is bound to a data file's field or memo:
// window definitions write `.use = data::bound(data::ZOR_LAST_NAME)`.
#pragma once

#include "data/field.h"
#include "runtime/binding.h"

namespace data {

runtime::Binding bound(const StringField& field);
runtime::Binding bound(const LongField& field);
runtime::Binding bound(const MemoRef& memo);

}  // namespace data
