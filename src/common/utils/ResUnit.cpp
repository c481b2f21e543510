/*
 * Finds the program's built-in files under ":/res/" and returns them as bytes, decoded text or
 * lines; ResourceBytes does the lookup for the other readers, so they fail with the same
 * kl::Error.
 */
#include "common/utils/ResUnit.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

namespace kl {

QByteArray ResourceBytes(const QString& name)
{
    QFile f(QStringLiteral(":/res/") + name);
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Resource not found: %1").arg(name));
    return f.readAll();
}

void ResourceToStream(const QString& name, QIODevice& stream)
{
    const QByteArray bytes = ResourceBytes(name);
    if (stream.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Cannot write the resource %1: %2").arg(name, stream.errorString()));
}

QString DecodeResourceText(const QByteArray& bytes)
{
    // The byte-order mark picks the decoder, which also drops the mark from the text.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder(bytes);
    }
    return QString::fromUtf8(bytes);
}

void ResourceToStrings(const QString& name, QStringList& lines)
{
    QString text = DecodeResourceText(ResourceBytes(name));
    // The pair goes first: replacing CR alone first would turn "a\r\nb" into "a\n\nb", with an
    // empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    lines = text.split(u'\n');
    // A final line end does not open another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

QString ResourceToString(const QString& name)
{
    return DecodeResourceText(ResourceBytes(name));
}

} // namespace kl
