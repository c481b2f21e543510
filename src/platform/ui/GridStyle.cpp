/*
 * Turns an optional font, text colour and background into what Qt draws a cell with, either as
 * role values for a model or as changes to a delegate's item option. Both ways go through font()
 * and foreground(), and leave out what the style does not set.
 */
#include "platform/ui/GridStyle.h"

#include <QBrush>
#include <QStyleOptionViewItem>

namespace kl::ui {

QFont GridStyle::font(const QFont& base) const
{
    QFont f = base;
    if (!hasFont)
        return f;
    if (!fontFamily.isEmpty())
        f.setFamily(fontFamily);
    if (fontPointSize > 0)
        f.setPointSize(fontPointSize);
    // Set even when false: a style with a font takes away bold, underline or strikeout that the
    // base font had.
    f.setBold(bold);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

QColor GridStyle::foreground(const QPalette& palette) const
{
    if (textColor.isValid())
        return textColor;
    // A fixed colour has won by now; the role is looked up in the palette at each call.
    if (textRole != QPalette::NoRole)
        return palette.color(textRole);
    return {};
}

QVariant GridStyle::data(int role, const QFont& base, const QPalette& palette) const
{
    switch (role) {
    case Qt::FontRole: return hasFont ? QVariant(font(base)) : QVariant();
    case Qt::ForegroundRole: {
        const QColor c = foreground(palette);
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::BackgroundRole: return background.isValid() ? QVariant(QBrush(background)) : QVariant();
    default: return {};
    }
}

void GridStyle::applyTo(QStyleOptionViewItem& option) const
{
    if (hasFont)
        option.font = font(option.font);
    const QColor c = foreground(option.palette);
    if (c.isValid())
        option.palette.setColor(QPalette::Text, c);
    if (background.isValid())
        option.backgroundBrush = QBrush(background);
}

} // namespace kl::ui
