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
// Sets `text` on a word-wrapped label so that it can wrap even where the data
// has no blanks ("Burzyn,Tarnow,Krakow,Poland", a long file name): invisible
// break opportunities go after punctuation and into long unbroken runs, so the
// label never asks for more width than its shortest piece. The data's own text
// stays readable through dataText.
void setWrappedDataText(QLabel* label, const QString& text);
// The data a label shows, without the break opportunities setWrappedDataText added.
QString dataText(const QLabel* label);
// `text` with invisible break opportunities (zero-width spaces) added after
// punctuation that no blank follows and into runs of more than `run` characters.
QString breakableText(const QString& text, int run = 24);
// Makes the label plain text for good; use once on labels that only ever show data.
void makePlainLabel(QLabel* label);
// A tooltip (or any rich-text-guessing place) showing `text` literally: its
// characters escaped inside an explicit rich-text frame, line breaks kept.
QString plainToolTip(const QString& text);

} // namespace kl::ui
