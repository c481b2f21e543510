#include "platform/image/helper/SafeSvg.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kl::image {

namespace {

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// An inline picture as the SVG renderer reads it: the base64 text after the
// last "base64," decoded, its format then guessed from the content. Only the
// four plain picture formats pass, and only when their header's size is sane.
bool inlinePictureSafe(QStringView href, qint64 maxPixels)
{
    if (!href.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    const qsizetype at = href.lastIndexOf(QLatin1String("base64,"));
    if (at < 0)
        return false;
    const QByteArray bytes = QByteArray::fromBase64(href.mid(at + 7).toLatin1());
    const char* format = nullptr;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        format = "png";
    else if (bytes.startsWith("\xFF\xD8\xFF"))
        format = "jpeg";
    else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        format = "gif";
    else if (bytes.startsWith("BM"))
        format = "bmp";
    if (!format)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= maxPixels;
}

// Every url(...) in the value points inside the document; a "url" the
// expression does not read as one (an escape, a comment between) is not
// trusted either.
bool urlsLocal(QStringView value)
{
    static const QRegularExpression url(QStringLiteral("url\\s*\\(\\s*['\"]?\\s*(.?)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const qsizetype named = value.count(QLatin1String("url"), Qt::CaseInsensitive);
    if (named == 0)
        return true;
    qsizetype local = 0;
    auto it = url.globalMatch(value);
    while (it.hasNext())
        if (it.next().captured(1) == QLatin1String("#"))
            ++local;
    return local == named;
}

// An element, as the renderer would take it, that could make it read anything
// besides this text.
bool elementUnsafe(QStringView name, const QXmlStreamAttributes& attributes, qint64 maxPixels)
{
    const QStringView local = localName(name);
    for (const QStringView banned : {u"script", u"foreignObject", u"iframe", u"object", u"embed", u"handler", u"listener",
                                     u"font-face-uri", u"color-profile", u"cursor", u"feImage", u"audio", u"video"})
        if (local.compare(banned, Qt::CaseInsensitive) == 0)
            return true;
    for (const QXmlStreamAttribute& a : attributes) {
        if (localName(a.qualifiedName()).compare(QLatin1String("href"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringView value = a.value().trimmed();
        if (value.startsWith(QLatin1Char('#')))
            continue;
        if (local.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0 && inlinePictureSafe(value, maxPixels))
            continue;
        return true;
    }
    return false;
}

} // namespace

QByteArray safeSvg(const QByteArray& svg, qint64 maxPixels)
{
    QXmlStreamReader in(svg);
    // Names as written: the renderer matches "xlink:href" by its text.
    in.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter w(&out);
    int skipping = 0; // depth inside a dropped element
    bool inStyle = false;
    QString styleText;
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (skipping > 0) {
                ++skipping;
                break;
            }
            const QStringView name = in.qualifiedName();
            if (elementUnsafe(name, in.attributes(), maxPixels)) {
                skipping = 1;
                break;
            }
            if (localName(name).compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
                inStyle = true;
                styleText.clear();
            }
            w.writeStartElement(name.toString());
            for (const QXmlStreamAttribute& a : in.attributes())
                if (urlsLocal(a.value()))
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipping > 0) {
                --skipping;
                break;
            }
            if (inStyle) {
                // A style sheet is kept only when it reaches nothing outside.
                inStyle = false;
                if (!styleText.contains(QLatin1String("@import"), Qt::CaseInsensitive) && urlsLocal(styleText))
                    w.writeCharacters(styleText);
            }
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (skipping > 0)
                break;
            if (inStyle)
                styleText += in.text();
            else
                w.writeCharacters(in.text().toString());
            break;
        default: break; // the document type, entities, comments, processing instructions
        }
    }
    if (in.hasError() || skipping > 0)
        return {};
    w.writeEndDocument();
    return out;
}

} // namespace kl::image
