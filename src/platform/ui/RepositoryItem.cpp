/*
 * Supplies the defaults a concrete item can override (the value as text, no icon, no styling,
 * clicks ignored) and the helpers that compare and read loosely typed values. An item reaches a
 * grid through createDelegate(), whose delegate calls back into these virtual methods.
 */
#include "platform/ui/RepositoryItem.h"

#include "platform/ui/RepositoryDelegate.h"

#include <QStyleOptionViewItem>

namespace kl::ui {

namespace {

// Gives the value as an integer if its type allows it without loss; on false, the content of out
// is not to be used.
bool asInteger(const QVariant& v, qint64* out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = v.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // 2.0 passes as 2, while 2.5 does not survive the round trip and is refused.
        if (d != static_cast<double>(static_cast<qint64>(d)))
            return false;
        *out = static_cast<qint64>(d);
        return true;
    }
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().trimmed().toLongLong(&ok);
        // Blanks around the digits are accepted, so " 7 " gives 7, but "7.0" is refused.
        return ok;
    }
    default:
        return false;
    }
}

} // namespace

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // An invalid variant and a typed null count as the same; a null never equals 0 or an empty
    // non-null text.
    if (an || bn)
        return an == bn;
    qint64 x = 0, y = 0;
    // Both sides must be integral, otherwise texts decide: 1 equals 1.0, but 1 and "1.0" differ.
    if (asInteger(a, &x) && asInteger(b, &y))
        return x == y;
    return a.toString() == b.toString();
}

bool toBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        // "0.5" reads as true; "0", blank text and words such as "yes" read as false.
        return ok && d != 0.0;
    }
    // Tested as a fraction, because 0.2 turned into an integer would become 0 and read as false.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toLongLong() != 0;
}

RepositoryItem::RepositoryItem(QObject* parent)
    : QObject(parent)
{
}

RepositoryItem::~RepositoryItem() = default;

void RepositoryItem::setReadOnly(bool on)
{
    // Without a real change no signal is sent, which spares the views a repaint.
    if (readOnly_ == on)
        return;
    readOnly_ = on;
    Q_EMIT changed();
}

QString RepositoryItem::displayText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

QIcon RepositoryItem::displayIcon(const QVariant&) const
{
    return {};
}

void RepositoryItem::styleCell(QStyleOptionViewItem&, const QVariant&) const
{
}

void RepositoryItem::paintCell(QPainter*, const QStyleOptionViewItem&, const QVariant&) const
{
}

bool RepositoryItem::cellClicked(const QVariant&)
{
    return false;
}

QStyledItemDelegate* RepositoryItem::createDelegate(QObject* parent)
{
    // Each call makes a new delegate, owned by the given parent, so several views can share this
    // item.
    return new RepositoryDelegate(this, parent);
}

} // namespace kl::ui
