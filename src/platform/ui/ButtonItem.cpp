/*
 * Keeps a list of buttons and turns each into a trailing action of a line edit, addressed by its
 * position in the list. Changes to the list emit changed(), but an editor copies hints and glyphs
 * when it is created, so one already open keeps its old ones.
 */
#include "platform/ui/ButtonItem.h"

#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>

namespace kl::ui {

namespace {

QIcon ellipsisIcon()
{
    static const QIcon icon = drawnIcon([](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        const qreal d = r.width() / 8;
        // The dots scale with the icon: at 16 by 16, d is 2, the centres lie at x 4, 8 and 12 on y
        // 9.6, and the radius is about 1.33.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(r.width() * (0.25 + 0.25 * i), r.height() * 0.6), d / 1.5, d / 1.5);
    });
    return icon;
}

} // namespace

ButtonItem::ButtonItem(QObject* parent)
    : RepositoryItem(parent)
{
}

void ButtonItem::addButton(const QString& hint, GlyphSource glyph)
{
    buttons_.append({hint, std::move(glyph)});
    Q_EMIT changed();
}

void ButtonItem::setHint(int index, const QString& hint)
{
    // An index outside the list is ignored, and changed() is not emitted for it.
    if (index < 0 || index >= buttons_.size())
        return;
    buttons_[index].hint = hint;
    Q_EMIT changed();
}

void ButtonItem::setGlyph(int index, GlyphSource glyph)
{
    if (index < 0 || index >= buttons_.size())
        return;
    buttons_[index].glyph = std::move(glyph);
    Q_EMIT changed();
}

QIcon ButtonItem::glyph(int index) const
{
    if (index < 0 || index >= buttons_.size())
        return {};
    const QIcon icon = buttons_[index].glyph ? buttons_[index].glyph() : QIcon();
    return icon.isNull() ? ellipsisIcon() : icon;
}

QWidget* ButtonItem::createEditor(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(readOnly());
    // A read-only field shows no text cursor; the pointer should not suggest typing either.
    if (hideCursor_)
        edit->setCursor(Qt::ArrowCursor);
    for (int i = 0; i < buttons_.size(); ++i) {
        QAction* action = edit->addAction(glyph(i), QLineEdit::TrailingPosition);
        action->setToolTip(buttons_[i].hint);
        action->setObjectName(QStringLiteral("button%1").arg(i));
        connect(action, &QAction::triggered, this, [this, edit, i] { Q_EMIT buttonClicked(edit, i); });
    }
    // textEdited fires for the user's typing only, so the setText in setEditorValue does not
    // report a change.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { Q_EMIT editValueChanged(edit); });
    return edit;
}

void ButtonItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(displayText(value));
}

QVariant ButtonItem::editorValue(const QWidget* editor) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(editor);
    return edit ? QVariant(edit->text()) : QVariant();
}

} // namespace kl::ui
