#include "charts/export/DrawingRaster.h"

#include "charts/export/PageGrabber.h"
#include "platform/core/FolderFile.h"
#include "platform/image/ImageFile.h"
#include "platform/image/SvgRaster.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageWriter>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace kl::charts {

namespace {

// The most the pictures kept for the next tiles hold, in characters of
// their data addresses; past it a picture is read again for each tile.
constexpr qint64 kPictureCache = 32LL * 1024 * 1024;
// The most of the drawing a tile shows, in drawing pixels: at a small factor
// a tile of pixels covers much of the chart, and would hold the parts of all
// of it at once.
constexpr qint64 kTileDrawingArea = 4096LL * 4096;
// A picture larger is drawn from a copy at most kPictureSide a side: a card
// shows its picture a few hundred pixels high, and a chart's background
// picture is drawn at its own size, which this keeps for any usual scan.
constexpr int kPictureSide = 4096;
// The most bytes of a picture's PNG, so that its data address stays within
// the 10,000,000 characters the renderer's reader takes in an attribute.
constexpr qsizetype kPictureDataBytes = 7 * 1000 * 1000;

// PNG bytes of a decoded picture, its transparency kept (compressed: the
// renderer's reader takes at most 10 MB in one attribute).
QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

bool& wholeDrawing()
{
    static bool whole = false;
    return whole;
}

} // namespace

void DrawingRaster::setWholeDrawing(bool whole) { wholeDrawing() = whole; }

bool DrawingRaster::load(const QString& svgText, const QString& folder, QString* error)
{
    drawing_ = PageGrabber::viewBoxOf(svgText);
    cut_ = DrawingCut(svgText, !wholeDrawing());
    folder_ = folder;
    static const QRegularExpression svgNames(QStringLiteral("\\sxmlns\\s*="));
    static const QRegularExpression linkNames(QStringLiteral("\\sxmlns:xlink\\s*="));
    names_.clear();
    if (!cut_.rootTag().toString().contains(svgNames))
        names_ += QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\"");
    if (!cut_.rootTag().toString().contains(linkNames))
        names_ += QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    pictures_.clear();
    pictureChars_ = 0;
    // The stock portraits' patterns: each one's picture.
    stockHrefs_.clear();
    static const QRegularExpression stock(
        QStringLiteral("<pattern id=\"(pic_\\w+)\"[^>]*>\\s*<image\\b[^>]*?\\s(?:xlink:)?href=\"([^\"]*)\""));
    for (auto it = stock.globalMatch(cut_.beforeParts()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        stockHrefs_.insert(m.captured(1), m.captured(2));
    }
    if (drawing_.isEmpty() || cut_.rootTag().isEmpty()) {
        drawing_ = QSize();
        if (error)
            *error = QStringLiteral("The chart has no drawing.");
        return false;
    }
    return true;
}

QSize DrawingRaster::pictureSize(double factor) const { return pictureSizeOf(drawing_, factor); }

QString DrawingRaster::pictureData(const QString& href)
{
    const auto known = pictures_.constFind(href);
    if (known != pictures_.constEnd())
        return *known;
    // Only a picture of the chart's folder, named relative to it.
    const QString path = QUrl::fromPercentEncoding(QString(href).replace(QLatin1String("&amp;"), QLatin1String("&")).toUtf8());
    if (path.isEmpty() || folder_.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char(':')))
        return {};
    const QByteArray bytes = readInsideFolder(QDir(folder_).filePath(path), folder_, image::kMaxPictureFileBytes);
    if (image::detectFormat(bytes.left(64)) == image::Format::Unknown)
        return {};
    // The renderer is given only what the program's own decoder made of the
    // file, as PNG: never the file's own bytes, which another decoder would
    // read. A picture larger than a chart ever shows it is decoded smaller:
    // the renderer decodes it whole for every tile that shows it.
    const QSize stored = image::storedSize(bytes);
    if (!stored.isValid())
        return {};
    QImage decoded = image::decodeScaled(bytes, image::fitSize(stored, QSize(kPictureSide, kPictureSide)));
    QByteArray png = encodePng(decoded);
    // The renderer reads at most 10 MB in one attribute: a photo whose PNG
    // is larger is given smaller.
    while (png.size() > kPictureDataBytes && decoded.width() > 64 && decoded.height() > 64) {
        decoded = decoded.scaled(decoded.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        png = encodePng(decoded);
    }
    if (png.isEmpty() || png.size() > kPictureDataBytes)
        return {};
    QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    if (pictureChars_ + data.size() <= kPictureCache) {
        pictureChars_ += data.size();
        pictures_.insert(href, data);
    }
    return data;
}

QString DrawingRaster::pictureIdentity(const QString& href)
{
    // The picture as the renderer is given it.
    const QString data = pictureData(href);
    if (data.isEmpty())
        return {};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data.constData()), data.size() * qsizetype(sizeof(QChar)));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void DrawingRaster::forgetPictures()
{
    pictures_ = QHash<QString, QString>();
    pictureChars_ = 0;
}

bool DrawingRaster::holdsParts(const QRectF& area) const
{
    if (!cut_.isCut())
        return true;
    // The margin kept around a part for its strokes is no part of it here.
    const auto near = [&area](const QRectF& r) { return r.adjusted(-2, -2, 2, 2).intersects(area); };
    return std::any_of(cut_.parts().begin(), cut_.parts().end(),
                       [&area](const DrawingCut::Part& p) { return p.draws && DrawingCut::meets(p, area, 2); })
        || std::any_of(cut_.inkOutsideParts().begin(), cut_.inkOutsideParts().end(), near);
}

QString DrawingRaster::rootFor(const QRectF& area, QSize pixels) const
{
    // A stand-alone drawing: its size and the names its elements use, and a
    // text inside another one stands on its parent's line, as in the browser
    // (the shift below is the outer text's alone).
    return DrawingCut::areaRootTag(cut_.rootTag(), area,
                                   QStringLiteral(" width=\"%1\" height=\"%2\"").arg(pixels.width()).arg(pixels.height()) + names_)
        + QStringLiteral("<style>tspan tspan { baseline-shift: 0; }</style>");
}

QString DrawingRaster::tileDrawing(const QRectF& area, QSize pixels)
{
    return forRenderer(cut_.rootedFor(rootFor(area, pixels), area), true);
}

QString DrawingRaster::stockPicturesDrawn(const QString& parts, const QString& clipPrefix) const
{
    // A card without a photo fills its picture box with a stock portrait's
    // pattern. The PDF writer would store the pattern's picture as a tile
    // of its own, which no reader of the file lists as a picture: the box
    // becomes the picture itself, clipped to the box's shape.
    if (stockHrefs_.isEmpty())
        return parts;
    static const QRegularExpression shape(QStringLiteral(
        "<(rect|ellipse|circle)\\b([^>]*?)\\sfill=\"url\\(#(pic_\\w+)\\)\"([^>]*?)/>"));
    static const QRegularExpression place(QStringLiteral("\\stransform=\"[^\"]*\""));
    static const QRegularExpression number(QStringLiteral("\\s(width|height|cx|cy)=\"(-?[0-9.]+)\""));
    QString out;
    out.reserve(parts.size() + parts.size() / 4);
    qsizetype from = 0;
    int n = 0;
    for (auto it = shape.globalMatch(parts); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto href = stockHrefs_.constFind(m.captured(3));
        if (href == stockHrefs_.constEnd())
            continue;
        const QString attributes = m.captured(2) + m.captured(4);
        QHash<QString, double> v;
        for (auto a = number.globalMatch(attributes); a.hasNext();) {
            const QRegularExpressionMatch d = a.next();
            v.insert(d.captured(1), d.captured(2).toDouble());
        }
        // The box: a rectangle's size, or twice the centre of an ellipse or
        // circle drawn in it.
        const bool rect = m.captured(1) == QLatin1String("rect");
        const double w = rect ? v.value(QStringLiteral("width")) : 2 * v.value(QStringLiteral("cx"));
        const double h = rect ? v.value(QStringLiteral("height")) : 2 * v.value(QStringLiteral("cy"));
        const QRegularExpressionMatch t = place.match(attributes);
        const QString id = clipPrefix + QString::number(n++);
        out += QStringView(parts).mid(from, m.capturedStart(0) - from);
        out += QStringLiteral("<clipPath id=\"%1\"><%2%3/></clipPath><image%4 x=\"0\" y=\"0\" width=\"%5\" height=\"%6\" "
                              "preserveAspectRatio=\"xMidYMid meet\" clip-path=\"url(#%1)\" xlink:href=\"%7\"/>")
                   .arg(id, m.captured(1), QString(attributes).remove(place), t.hasMatch() ? t.captured(0) : QString(),
                        QString::number(w), QString::number(h), *href);
        from = m.capturedEnd(0);
    }
    out += QStringView(parts).mid(from);
    return out;
}

QString DrawingRaster::drawingWith(const QString& parts, QSize pixels, bool otherPictures)
{
    // The definitions the parts draw from keep their pictures whatever
    // `otherPictures` says: a card without a photo fills its picture box with
    // a stock portrait's pattern defined there.
    const QStringView before = cut_.beforeParts();
    static const QLatin1String defsEnd("</defs>");
    const qsizetype defs = otherPictures ? 0 : before.lastIndexOf(defsEnd) + 1;
    const qsizetype shared = defs > 0 ? defs - 1 + defsEnd.size() : 0;
    return rootFor(QRectF(QPointF(0, 0), QSizeF(drawing_)), pixels) + forRenderer(before.left(shared), true)
        + forRenderer(before.mid(shared), otherPictures) + forRenderer(stockPicturesDrawn(parts), true)
        + forRenderer(cut_.afterParts(), otherPictures);
}

QString DrawingRaster::forRenderer(QStringView text, bool pictures)
{
    // Pictures come inside the drawing (the renderer loads no file), and a
    // text's middle on its line is drawn as the browser shifts it.
    static const QRegularExpression marks(
        QStringLiteral("(<image\\b[^>]*?\\s(?:xlink:)?href\\s*=\\s*)(\"[^\"]*\"|'[^']*')"
                       "|dominant-baseline\\s*:\\s*middle\\b"
                       "|dominant-baseline\\s*=\\s*(\"middle\"|'middle')"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = marks.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(2) >= 0) {
            // A picture not drawn names nothing: the renderer is given no address.
            const QString data = pictures ? pictureData(m.captured(2).mid(1).chopped(1)) : QString();
            out += text.mid(from, m.capturedStart(2) - from);
            out += QLatin1Char('"') + data + QLatin1Char('"');
        } else {
            out += text.mid(from, m.capturedEnd(0) - from);
            out += m.capturedStart(3) >= 0 ? QStringLiteral(" baseline-shift=\"%1\"").arg(QLatin1String(kMiddleShift))
                                           : QStringLiteral("; baseline-shift: %1").arg(QLatin1String(kMiddleShift));
        }
        from = m.capturedEnd(0);
    }
    out += text.mid(from);
    return out;
}

QImage DrawingRaster::drawPixels(const QRect& target, double factor, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (drawing_.isEmpty() || factor <= 0 || target.isEmpty())
        return fail(QStringLiteral("The chart has no drawing."));
    QImage result(target.size(), QImage::Format_RGB32);
    if (result.isNull())
        return fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(target.width()).arg(target.height()));
    const int side = PageGrabber::tileSide();
    // At a small factor (a wide chart's overview) the tiles stay within that
    // much of the drawing down to 64 pixels wide: a floor of a fixed number
    // of pixels would let one tile hold a third of a chart's cards and photos.
    const qint64 pixels = std::clamp<qint64>(static_cast<qint64>(kTileDrawingArea * factor * factor), 64, PageGrabber::kTileArea);
    const int tileH = std::clamp(target.height(), 1, side);
    const int tileW = static_cast<int>(std::clamp<qint64>(target.width(), 1, std::min<qint64>(side, std::max<qint64>(64, pixels / tileH))));
    for (int y = 0; y < target.height(); y += tileH)
        for (int x = 0; x < target.width(); x += tileW) {
            const QRect tile(target.x() + x, target.y() + y, std::min(tileW, target.width() - x),
                             std::min(tileH, target.height() - y));
            const QRectF area(tile.x() / factor, tile.y() / factor, tile.width() / factor, tile.height() / factor);
            const QImage part = image::drawSvg(tileDrawing(area, tile.size()).toUtf8(), tile.size(), error);
            if (part.isNull())
                return {};
            for (int row = 0; row < part.height(); ++row) {
                const auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(row));
                std::copy(src, src + part.width(), reinterpret_cast<QRgb*>(result.scanLine(y + row)) + x);
            }
        }
    return result;
}

} // namespace kl::charts
