/*
 * Decides which stored texts count as openable links, and shows, edits and opens them. styleCell
 * and cellClicked put the same displayed text to openableLink, so a cell is underlined exactly
 * when a click on it opens something. The editor is a line edit holding that text, read-only
 * unless the item's setting is changed.
 */
#include "platform/ui/HyperLinkItem.h"

#include "platform/shell/WebLinks.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QStyleOptionViewItem>

namespace kl::ui {

HyperLinkItem::HyperLinkItem(QObject* parent)
    : RepositoryItem(parent)
{
    setReadOnly(true);
}

QUrl HyperLinkItem::openableLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // A mail link needs something after the scheme: "mailto:" alone ends as an empty URL.
    if (scheme == QStringLiteral("mailto") && !url.path().isEmpty())
        return shell::mailAddressOnly(url);
    // A text without a scheme matches neither test and gets the empty URL, as does a web link
    // without a host.
    if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty())
        return url;
    return {};
}

QWidget* HyperLinkItem::createEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(readOnly());
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { Q_EMIT editValueChanged(edit); });
    return edit;
}

void HyperLinkItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(displayText(value));
}

QVariant HyperLinkItem::editorValue(const QWidget* editor) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(editor);
    return edit ? QVariant(edit->text()) : QVariant();
}

void HyperLinkItem::styleCell(QStyleOptionViewItem& option, const QVariant& value) const
{
    if (openableLink(displayText(value)).isEmpty())
        return;
    option.font.setUnderline(true);
    option.palette.setColor(QPalette::Text, option.palette.color(QPalette::Link));
}

bool HyperLinkItem::cellClicked(const QVariant& value)
{
    const QUrl url = openableLink(displayText(value));
    // False tells the caller that nothing was opened.
    if (url.isEmpty())
        return false;
    if (opener_)
        opener_(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

} // namespace kl::ui
