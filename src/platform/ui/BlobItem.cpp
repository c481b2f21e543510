/*
 * Edits a long value in a multi-line box and reduces it to a single line for a cell. A QByteArray
 * goes through displayText in both places, so its raw bytes are not put into the box.
 */
#include "platform/ui/BlobItem.h"

#include <QPlainTextEdit>

namespace kl::ui {

BlobItem::BlobItem(QObject* parent)
    : RepositoryItem(parent)
{
}

QWidget* BlobItem::createEditor(QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(readOnly());
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { Q_EMIT editValueChanged(edit); });
    return edit;
}

void BlobItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    auto* edit = qobject_cast<QPlainTextEdit*>(editor);
    if (!edit)
        return;
    const bool binary = value.typeId() == QMetaType::QByteArray;
    edit->setPlainText(binary ? displayText(value) : value.toString());
}

QVariant BlobItem::editorValue(const QWidget* editor) const
{
    const auto* edit = qobject_cast<const QPlainTextEdit*>(editor);
    return edit ? QVariant(edit->toPlainText()) : QVariant();
}

QString BlobItem::displayText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty() ? QString() : QStringLiteral("(BLOB)");
    const QString text = value.toString();
    // Only the part before the first line break is kept, then trimmed: " first\nsecond" shows as
    // "first", and a text that begins with a line break shows as empty.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return (end < 0 ? text : text.left(end)).trimmed();
}

} // namespace kl::ui
