/*
 * Loads an SVG or raster resource once and hands it out in several forms. Every form goes through
 * image(), which fills the mutable cache: pixmap() and png() convert its result, and savePng()
 * writes what png() returns.
 */
#include "platform/ui/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

namespace kl::ui {

Picture::Picture(QString resource, QSize size)
    : resource_(std::move(resource)), size_(size)
{
}

QImage Picture::image() const
{
    if (loaded_)
        return cache_;
    // Set before loading, so a failed read is remembered as a null image and not tried again.
    loaded_ = true;
    if (resource_.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(resource_);
        if (!renderer.isValid())
            return cache_;
        const QSize size = size_.isValid() ? size_ : renderer.defaultSize();
        // A drawing keeps its proportions inside a size of other proportions.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        p.end();
        cache_ = img;
    } else {
        QImageReader reader(resource_);
        QImage img = reader.read();
        // Unlike a drawing, a raster file is stretched to the exact size: 100x50 asked for at
        // 32x32 loses its proportions.
        if (!img.isNull() && size_.isValid() && img.size() != size_)
            img = img.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache_ = img;
    }
    return cache_;
}

QPixmap Picture::pixmap() const
{
    return QPixmap::fromImage(image());
}

QByteArray Picture::png() const
{
    const QImage img = image();
    if (img.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

bool Picture::savePng(const QString& path) const
{
    const QByteArray bytes = png();
    if (bytes.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    // QSaveFile replaces the target only here, so after a failed write an existing file keeps its
    // old content.
    return f.commit();
}

} // namespace kl::ui
