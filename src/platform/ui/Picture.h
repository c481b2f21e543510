#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kl::ui {

// A stored picture of a fixed size, drawn from an SVG resource (or any image
// file Qt reads) on first use and kept. Pictures are handed to image views,
// written into pages as PNG files, and used as button glyphs.
class Picture {
public:
    Picture() = default;
    Picture(QString resource, QSize size);

    const QString& resource() const { return resource_; }
    QSize size() const { return size_; }
    bool isNull() const { return resource_.isEmpty(); }

    // The picture at its size, transparent where nothing is drawn; a null image
    // when the resource cannot be read.
    QImage image() const;
    QPixmap pixmap() const;
    // PNG bytes of image().
    QByteArray png() const;
    // Writes a PNG file; false when the picture or the file cannot be written.
    bool savePng(const QString& path) const;

private:
    QString resource_;
    QSize size_;
    mutable QImage cache_;
    mutable bool loaded_ = false;
};

} // namespace kl::ui
