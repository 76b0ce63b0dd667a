// The pictures a button shows instead of its text: the runtime's own arrow
// icons, named in a control definition's icon, or a resource path.
#pragma once

#include <QIcon>
#include <QString>

namespace runtime {

inline constexpr char kBackwardArrowIcon[] = "runtime:backward-arrow";
inline constexpr char kForwardArrowIcon[] = "runtime:forward-arrow";

QIcon controlIcon(const QString& name);

}  // namespace runtime
