/*
 * Binds controls to the buffers' own bytes, not to copies, so the buffers must keep their storage
 * while a window uses them.
 */
#include "data/field_binding.h"

namespace data {

runtime::Binding bound(const StringField& field) {
  return runtime::Binding::text(reinterpret_cast<char*>(field.bytes().data()), field.length);
}

runtime::Binding bound(const LongField& field) { return runtime::Binding::number(field.bytes().data()); }

runtime::Binding bound(const MemoRef& memo) {
  // A MemoRef carries no length, so the size comes from the buffer itself.
  zdb::Bytes& buffer = memo.declaration().buffer;
  return runtime::Binding::text(reinterpret_cast<char*>(buffer.data()), buffer.size());
}

}  // namespace data
