/*
 * Turns a QVariant into one of the kinds SQLite stores, chosen by the variant's type. kind_ says
 * which member counts: integer_ and real_ share storage in a union, and bytes_ serves both text
 * and blobs.
 */
#include "platform/db/BoundValue.h"

#include <QDate>
#include <QDateTime>

namespace kl::db {

BoundValue::BoundValue(const QVariant& value)
{
    // Left as constructed, the kind is Null.
    if (!value.isValid() || value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Bool:
        kind_ = Kind::Integer;
        integer_ = value.toBool() ? 1 : 0;
        break;
    // The two kinds most rows hold, read without a conversion.
    case QMetaType::Int:
        kind_ = Kind::Integer;
        integer_ = *static_cast<const int*>(value.constData());
        break;
    case QMetaType::LongLong:
        kind_ = Kind::Integer;
        integer_ = *static_cast<const qlonglong*>(value.constData());
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::UChar:
        kind_ = Kind::Integer;
        integer_ = value.toLongLong();
        break;
    case QMetaType::ULongLong:
        kind_ = Kind::Integer;
        // SQLite integers are signed, so values above 9223372036854775807 wrap:
        // 18446744073709551615 becomes -1.
        integer_ = static_cast<qint64>(value.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        kind_ = Kind::Real;
        real_ = value.toDouble();
        break;
    case QMetaType::QByteArray:
        kind_ = Kind::Blob;
        bytes_ = value.toByteArray();
        break;
    case QMetaType::QDate:
        kind_ = Kind::Text;
        bytes_ = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        break;
    case QMetaType::QDateTime:
        kind_ = Kind::Text;
        // Whole seconds only: milliseconds and the time zone are dropped.
        bytes_ = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    default:
        // Strings come here too; a type without a string form gives empty text, not null.
        kind_ = Kind::Text;
        bytes_ = value.toString().toUtf8();
        break;
    }
}

} // namespace kl::db
