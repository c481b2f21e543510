#pragma once

#include <QString>

namespace kl {

// The named texts that code shows, each with its built-in English text.
enum LocRes {
#define KL_STR(key, text) key,
#include "common/strings/UIStringTable.inc"
#undef KL_STR
    LocResCount
};

// The entry's text in the active language (its English text when untranslated).
QString GetUIString(LocRes key);
// The translation of the entry whose English text is `english`, else `english`.
QString GetUIStringByText(const QString& english);
// The key name of an entry ("sMother").
QString UIStringName(LocRes key);

// Formats the program's "%s" / "%d" / "%%" placeholders in order.
QString FormatUI(const QString& pattern, const QVariantList& args);

} // namespace kl
