#pragma once

#include <QString>
#include <QVariant>

namespace kl::text {

// A stored value of a number column as a page shows it: an integer in decimal,
// a real with up to 15 significant digits (C locale); anything else, text
// SQLite kept in the column included, as nothing.
QString pageNumber(const QVariant& stored);

} // namespace kl::text
