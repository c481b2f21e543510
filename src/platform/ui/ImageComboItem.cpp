/*
 * Turns a stored value into an entry's text or icon, and edits it through a combo box with one row
 * per entry. Display, export and selection search the entries by value, while reading the editor
 * goes back from row number to entry, so combo rows and entries must keep the same order. An
 * editor is created with nothing selected and gets its value through setEditorValue.
 */
#include "platform/ui/ImageComboItem.h"

#include "platform/ui/ImageList.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QTimer>

namespace kl::ui {

ImageComboItem::ImageComboItem(QObject* parent)
    : RepositoryItem(parent)
{
}

void ImageComboItem::clear()
{
    items_.clear();
    Q_EMIT changed();
}

void ImageComboItem::addItem(const QVariant& value, const QString& description, int imageIndex)
{
    items_.append({value, description, imageIndex});
    Q_EMIT changed();
}

int ImageComboItem::indexOfValue(const QVariant& value) const
{
    // With duplicate values the first entry wins; a later one is never found by value.
    for (int i = 0; i < items_.size(); ++i)
        if (sameValue(items_[i].value, value))
            return i;
    return -1;
}

void ImageComboItem::setDescription(int index, const QString& description)
{
    if (index < 0 || index >= items_.size())
        return;
    items_[index].description = description;
    Q_EMIT changed();
}

QIcon ImageComboItem::entryIcon(int index) const
{
    if (!images_ || index < 0 || index >= items_.size())
        return {};
    return images_->icon(items_[index].imageIndex);
}

QWidget* ImageComboItem::createEditor(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    if (images_)
        combo->setIconSize(images_->size());
    for (int i = 0; i < items_.size(); ++i)
        combo->addItem(entryIcon(i), showDescriptions_ ? items_[i].description : QString(), items_[i].value);
    // A filled combo box selects its first row by itself; -1 keeps that row from passing for the
    // stored value.
    combo->setCurrentIndex(-1);
    combo->setEnabled(!readOnly());
    // Qt emits activated only for a choice by the user, so setEditorValue does not report an edit.
    connect(combo, &QComboBox::activated, this, [this, combo] { Q_EMIT editValueChanged(combo); });
    // The zero timer waits for the event loop, letting the caller place and fill the editor first;
    // with combo as context, nothing runs if it is deleted before.
    if (immediateDropDown_ && !readOnly())
        QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
}

void ImageComboItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(indexOfValue(value));
}

QVariant ImageComboItem::editorValue(const QWidget* editor) const
{
    const auto* combo = qobject_cast<const QComboBox*>(editor);
    if (!combo || combo->currentIndex() < 0 || combo->currentIndex() >= items_.size())
        return {};
    return items_[combo->currentIndex()].value;
}

QString ImageComboItem::displayText(const QVariant& value) const
{
    if (!showDescriptions_)
        return {};
    const int i = indexOfValue(value);
    return i >= 0 ? items_[i].description : QString();
}

QVariant ImageComboItem::exportValue(const QVariant& value) const
{
    const int i = indexOfValue(value);
    return i >= 0 ? QVariant(items_[i].description) : QVariant();
}

QIcon ImageComboItem::displayIcon(const QVariant& value) const
{
    const int i = indexOfValue(value);
    // A matching entry without a picture returns a null icon here, not the error icon.
    if (i >= 0)
        return entryIcon(i);
    const bool isNull = !value.isValid() || value.isNull();
    if (showErrorIcon_ && !isNull)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    return {};
}

} // namespace kl::ui
