/*
 * Shows a stored key as the text of the matching row in a list dataset, and edits it through a
 * combo box filled from that dataset. Each combo row carries its key as item data, so selecting
 * and reading work on the combo alone, without asking the dataset again. Changes in the dataset
 * are passed on as this item's own changed signal.
 */
#include "platform/ui/LookupItem.h"

#include "platform/db/Dataset.h"

#include <QComboBox>

namespace kl::ui {

LookupItem::LookupItem(QObject* parent)
    : RepositoryItem(parent)
{
}

void LookupItem::setListDataset(db::Dataset* dataset)
{
    // Without this, the former dataset would go on triggering changed after being replaced.
    if (list_)
        disconnect(list_, nullptr, this, nullptr);
    list_ = dataset;
    if (dataset) {
        connect(dataset, &db::Dataset::rowsReset, this, &RepositoryItem::changed);
        connect(dataset, &db::Dataset::rowUpdated, this, &RepositoryItem::changed);
    }
    Q_EMIT changed();
}

QWidget* LookupItem::createEditor(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    if (list_) {
        const int key = list_->fieldIndex(keyField_);
        const int text = list_->fieldIndex(listField_);
        // An unknown key or text field leaves the drop-down empty.
        if (key >= 0 && text >= 0) {
            for (int v = 0; v < list_->recordCount(); ++v) {
                // v counts the dataset's visible records; valueAt and displayTextAt take the
                // stored row, hence the translation.
                const int r = list_->storedRow(v);
                combo->addItem(list_->displayTextAt(r, text), list_->valueAt(r, key));
            }
        }
    }
    combo->setCurrentIndex(-1);
    combo->setEnabled(!readOnly());
    connect(combo, &QComboBox::activated, this, [this, combo] { Q_EMIT editValueChanged(combo); });
    return combo;
}

void LookupItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (sameValue(combo->itemData(i), value)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // A key that is not in the list clears the selection, and editorValue then returns an invalid
    // value.
    combo->setCurrentIndex(-1);
}

QVariant LookupItem::editorValue(const QWidget* editor) const
{
    const auto* combo = qobject_cast<const QComboBox*>(editor);
    return combo && combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
}

QString LookupItem::displayText(const QVariant& value) const
{
    if (!list_ || !value.isValid() || value.isNull())
        return {};
    const int key = list_->fieldIndex(keyField_);
    const int text = list_->fieldIndex(listField_);
    if (key < 0 || text < 0)
        return {};
    // Through the dataset's hash index: a grid asks once per painted cell.
    const int v = list_->find(keyField_, value);
    // find returns a record position like v in createEditor, negative when no row has the key.
    if (v >= 0)
        return list_->displayTextAt(list_->storedRow(v), text);
    return {};
}

} // namespace kl::ui
