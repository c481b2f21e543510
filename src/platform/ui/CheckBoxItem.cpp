/*
 * Shows a value as a check mark, drawn straight into the cell by paintCell or held by a QCheckBox
 * while editing. Both read it through toBool, so cell and editor agree; the editor hands back a
 * plain bool.
 */
#include "platform/ui/CheckBoxItem.h"

#include "platform/text/CheckWords.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

namespace kl::ui {

CheckBoxItem::CheckBoxItem(QObject* parent)
    : RepositoryItem(parent)
{
}

QWidget* CheckBoxItem::createEditor(QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setAutoFillBackground(true);
    box->setEnabled(!readOnly());
    // toggled also fires when setChecked changes the state, so loading a different value through
    // setEditorValue emits editValueChanged too.
    connect(box, &QCheckBox::toggled, this, [this, box] { Q_EMIT editValueChanged(box); });
    return box;
}

void CheckBoxItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(toBool(value));
}

QVariant CheckBoxItem::editorValue(const QWidget* editor) const
{
    const auto* box = qobject_cast<const QCheckBox*>(editor);
    return box ? QVariant(box->isChecked()) : QVariant();
}

QString CheckBoxItem::displayText(const QVariant&) const
{
    return {};
}

// The cell's text is empty, so an export gets a word for the state instead.
QVariant CheckBoxItem::exportValue(const QVariant& value) const
{
    return text::checkWord(toBool(value));
}

void CheckBoxItem::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& value) const
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (toBool(value) ? QStyle::State_On : QStyle::State_Off);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
    // Centres the mark: a 16 by 16 indicator in a 100 by 20 cell at the origin lands at x 42, y 2.
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

} // namespace kl::ui
