#pragma once

#include <QString>

class QWidget;

namespace kl {

// Hands a document's file to the desktop's program for its type. A missing
// file, a symbolic link, or one the desktop could run (a launcher, a script, a program, a
// file of unknown type), is not handed on: a message says why, and false
// comes back.
bool openDocumentFile(const QString& path, QWidget* parent = nullptr);

} // namespace kl
