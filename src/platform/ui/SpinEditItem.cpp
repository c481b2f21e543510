/*
 * Edits a whole number that may be null by using the value one below the range as the spin box's
 * null: setEditorValue writes it for null or unreadable input, and editorValue turns it back into
 * a null int. With the range 1900 to 2100 that value is 1899.
 */
#include "platform/ui/SpinEditItem.h"

#include <QSpinBox>

#include <algorithm>

namespace kl::ui {

SpinEditItem::SpinEditItem(int minimum, int maximum, QObject* parent)
    : RepositoryItem(parent)
    , min_(std::min(minimum, maximum))
    , max_(std::max(minimum, maximum))
{
}

QWidget* SpinEditItem::createEditor(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // One below the range stands for "no number" and reads as an empty box.
    box->setRange(min_ - 1, max_);
    // An empty special text would switch the feature off and show the number, hence the space.
    box->setSpecialValueText(QStringLiteral(" "));
    box->setAutoFillBackground(true);
    box->setReadOnly(readOnly());
    connect(box, &QSpinBox::valueChanged, this, [this, box] { Q_EMIT editValueChanged(box); });
    return box;
}

void SpinEditItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    auto* box = qobject_cast<QSpinBox*>(editor);
    if (!box)
        return;
    bool ok = false;
    const int n = value.isNull() ? 0 : value.toString().trimmed().toInt(&ok);
    // For 1900 to 2100, "2150" becomes 2100 and "abc" becomes 1899.
    box->setValue(ok ? std::clamp(n, min_, max_) : min_ - 1);
}

QVariant SpinEditItem::editorValue(const QWidget* editor) const
{
    const auto* box = qobject_cast<const QSpinBox*>(editor);
    if (!box || box->value() < min_)
        return QVariant(QMetaType::fromType<int>());
    return box->value();
}

QString SpinEditItem::displayText(const QVariant& value) const
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace kl::ui
