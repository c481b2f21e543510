#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kl::text {

// Code-page conversion through iconv. Code pages are named as iconv names them
// ("windows-1251", "CP1252", "UTF-16LE").

// Decodes bytes; nullopt when the code page is unknown or the bytes are not
// valid in it.
std::optional<QString> decodeCodePage(const QByteArray& bytes, const char* codePage);

// Encodes text; a character the code page cannot hold becomes `replacement`.
// Throws kl::Error when the code page is unknown.
QByteArray encodeCodePage(const QString& text, const char* codePage, char replacement = '?');

// The iconv name of a Windows ANSI code page number: 1251 -> "CP1251".
QByteArray codePageName(int windowsCodePage);

} // namespace kl::text
