#pragma once

#include <QLocale>
#include <QString>

namespace kl {

// Windows locale identifiers as the translation file names its sections,
// mapped to Qt locales and to their ANSI code pages.
class LocaleTable {
public:
    // The Qt locale of an identifier; C when the identifier is unknown.
    static QLocale locale(int localeId);
    static bool isKnown(int localeId);
    // The Windows ANSI code page of the identifier (1251 for 1049); 1252 when unknown.
    static int ansiCodePage(int localeId);
    // The language's own name for itself and its territory ("Русский (Россия)"), or
    // "<unknown>" for an identifier the table does not know.
    static QString displayName(int localeId);
    // The identifier of a Qt locale: its language and territory when listed,
    // else the first identifier of its language, else 1033.
    static int localeId(const QLocale& locale);
    // The identifier of the system's language (QLocale::system()).
    static int systemLocaleId();
};

} // namespace kl
