#pragma once

#include <QUrl>

#include <functional>

namespace kl::shell {

// Opens a file or a web link with the desktop's program for it. Only local
// files and http, https and mailto links are opened; false otherwise, and
// false for a file of a type the desktop has no program for.
bool openUrl(const QUrl& url);

// Tests see what would be opened instead of starting a program; nullptr restores the desktop.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

} // namespace kl::shell
