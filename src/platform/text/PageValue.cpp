/*
 * Picks the format by the type the variant holds, not by what it could convert to: a text "12"
 * gives an empty string.
 */
#include "platform/text/PageValue.h"

namespace kl::text {

QString pageNumber(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(stored.toLongLong());
    case QMetaType::Double:
        return QString::number(stored.toDouble(), 'g', 15);
    default:
        return {};
    }
}

} // namespace kl::text
