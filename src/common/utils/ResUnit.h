#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kl {

// The templates and pictures the program carries inside itself, read by name
// ("DRAG_REPORT", "MAP_GOOGLE_MAIN", "img"). A name the program does not carry
// throws kl::Error naming it.

// The resource's raw bytes.
QByteArray ResourceBytes(const QString& name);
// Writes the resource's bytes into the stream from its current position on,
// leaving what is before it untouched.
void ResourceToStream(const QString& name, QIODevice& stream);
// Replaces the list's lines by the resource's text lines (CR LF, CR or LF).
void ResourceToStrings(const QString& name, QStringList& lines);
// The resource's whole text.
QString ResourceToString(const QString& name);
// Decodes text by its byte-order mark (UTF-8, UTF-16LE/BE); UTF-8 without one.
QString DecodeResourceText(const QByteArray& bytes);

} // namespace kl
