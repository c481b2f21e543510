#pragma once

#include <QIcon>
#include <QString>

namespace kl::datasets {

// The icon of a file type by its extension ("jpg", "PDF"), asked of the icon
// theme once per extension and kept; an unknown type gets the generic file icon.
QIcon fileTypeIcon(const QString& extension);

} // namespace kl::datasets
