#pragma once

#include <QString>

#include <functional>

class QObject;

namespace kl::shell {

// The kind of program that opens ".html" files: 1 Firefox, 2 Google Chrome,
// 3 Internet Explorer (never on this platform), 4 Microsoft Edge, 5 Opera,
// 0 any other program or no answer. Asks the desktop's default for
// "text/html" and reads the unlocalised name of its desktop entry.
int GetDefaultBrowserKind();

// Hands the default browser's kind to `show`, on `context`'s thread: at once
// when it is known, else once it is. Asking the desktop runs a shell script
// that takes a second or more, so it is asked once per run, off the caller's
// thread; every window opened meanwhile is told when the answer comes.
// `show` is not called when `context` is gone first. Call it on the program's
// main thread.
void whenDefaultBrowserKindKnown(QObject* context, const std::function<void(int kind)>& show);

// The theme icon name (or an absolute picture file) of the desktop's default
// web browser: the desktop entry that `xdg-settings get default-web-browser`
// names, else the one of the "x-scheme-handler/http" association; "" when
// none is known. Runs the two helpers with a time limit: call it off the
// window's thread.
QString defaultBrowserIcon();

// The "Icon" of the [Desktop Entry] group of a desktop file's text: a theme
// name, or an absolute file; "" when there is none or it is neither.
QString desktopEntryIcon(const QByteArray& desktopFile);

// The kind of a program by its name, compared upper-cased for equality.
int browserKindOfName(const QString& name);
// The unlocalised "Name" of the [Desktop Entry] group of a desktop file's text.
QString desktopEntryName(const QByteArray& desktopFile);

} // namespace kl::shell
