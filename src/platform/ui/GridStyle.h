#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QVariant>

class QStyleOptionViewItem;

namespace kl::ui {

// The look a grid gives to a row or a cell: an optional font (family, weight,
// decoration, size), a text colour and a background. Colours are either fixed
// or taken from a palette role, so that they follow the desktop's colours.
struct GridStyle {
    bool hasFont = false;
    QString fontFamily;     // empty: the view's font family
    int fontPointSize = 0;  // 0: the view's font size
    bool bold = false;
    bool underline = false;
    bool strikeOut = false;

    QColor textColor;                               // used when valid
    QPalette::ColorRole textRole = QPalette::NoRole; // else this palette colour, when set
    QColor background;

    // The font over `base` (the view's font).
    QFont font(const QFont& base = QFont()) const;
    QColor foreground(const QPalette& palette = QPalette()) const;
    // The value a model returns for Qt::FontRole, Qt::ForegroundRole and
    // Qt::BackgroundRole; a null QVariant for what the style leaves alone.
    QVariant data(int role, const QFont& base = QFont(), const QPalette& palette = QPalette()) const;
    // Applies the style to a delegate's item option.
    void applyTo(QStyleOptionViewItem& option) const;
};

} // namespace kl::ui
