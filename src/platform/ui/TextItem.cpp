/*
 * Shows a text value in a QLineEdit: the item fills the editor, reports the user's edits through
 * editValueChanged and reads the text back.
 */
#include "platform/ui/TextItem.h"

#include <QLineEdit>

namespace kl::ui {

TextItem::TextItem(QObject* parent)
    : RepositoryItem(parent)
{
}

QWidget* TextItem::createEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(readOnly());
    // textEdited fires for the user's typing only, so setText in setEditorValue reports no edit.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { Q_EMIT editValueChanged(edit); });
    return edit;
}

void TextItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(displayText(value));
}

QVariant TextItem::editorValue(const QWidget* editor) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(editor);
    return edit ? QVariant(edit->text()) : QVariant();
}

} // namespace kl::ui
