#pragma once

#include <QString>
#include <QUrl>

namespace kl::shell {

// True for the link kinds the program hands to the desktop: http, https and mailto.
bool isOpenableWebLink(const QUrl& url);
// Opens a web or mail link in the user's browser or mail program. Any other
// scheme (file, javascript, custom handlers) is refused and gives false.
bool openWebLink(const QUrl& url);
bool openWebLink(const QString& url);
// The web link a typed address stands for: "www." gains "http://", double
// quotes become "%22"; only http and https links, else an empty URL.
QUrl dataWebLink(const QString& text);
// Opens a web address typed into a record (a source's link, a citation's
// page, a repository's web fields) as dataWebLink gives it.
bool openDataLink(const QString& text);
// Opens an existing local file with the program the desktop associates with it.
bool openLocalFile(const QString& path);

} // namespace kl::shell
