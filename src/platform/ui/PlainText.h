#pragma once

#include <QString>

class QLabel;

namespace kl::ui {

// Text that comes from a project, a file or the network is shown as plain text.
// Qt guesses rich text in labels, message boxes and tooltips, and rich text can
// load local files ("<img src=...>") or offer links ("<a href=...>"); every
// widget that shows data goes through these helpers instead.

// Sets `text` on the label as plain text (the label never guesses rich text).
void setDataText(QLabel* label, const QString& text);
// Makes the label plain text for good; use once on labels that only ever show data.
void makePlainLabel(QLabel* label);
// A tooltip (or any rich-text-guessing place) showing `text` literally: its
// characters escaped inside an explicit rich-text frame, line breaks kept.
QString plainToolTip(const QString& text);

} // namespace kl::ui
