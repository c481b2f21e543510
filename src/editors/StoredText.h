#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace kl {

// An editor writes back a text the user did not change byte for byte: a
// field shows a stored text with its line ends made "\n" (and a line field
// trims what the user typed), so the stored text is kept beside what the
// field showed of it.
void showStoredText(QPlainTextEdit* field, const QString& stored);
void showStoredText(QLineEdit* field, const QString& stored);

// The stored text while the field still shows it as loaded; else what the
// field holds (a line field's without blanks at its ends).
QString storedOrEdited(const QPlainTextEdit* field);
QString storedOrEdited(const QLineEdit* field);

} // namespace kl
