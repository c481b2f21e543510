#pragma once

#include <QString>
#include <QUrl>

namespace kl::shell {

// A mailto link reduced to its address (queries such as "?attach=" or "body="
// dropped); any other link unchanged.
QUrl mailAddressOnly(const QUrl& url);
// True for the link kinds the program hands to the desktop: http, https and mailto.
bool isOpenableWebLink(const QUrl& url);
// Opens a web or mail link in the user's browser or mail program. Any other
// scheme (file, javascript, custom handlers) is refused and gives false.
bool openWebLink(const QUrl& url);
bool openWebLink(const QString& url);
// The link a record's web or e-mail field stands for: for a web field an http
// or https address ("www." gains "http://"), for an e-mail field "mailto:" and
// the percent-encoded address. Anything else (files, programs, other schemes)
// gives an empty URL.
QUrl dataLinkUrl(const QString& text, bool email = false);
// Opens dataLinkUrl of the text; false, silently, when there is nothing to open.
bool openDataLink(const QString& text, bool email = false);
// Opens an existing local file with the program the desktop associates with it.
bool openLocalFile(const QString& path);

// Whether a document file from data may go to the desktop: its type, by its
// extension and by its content alike, is a picture, sound, video, text or
// office document; launchers (.desktop), scripts, executables and files of
// unknown type are not.
bool isOpenableDocument(const QString& path);

} // namespace kl::shell
