#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace kl::charts {

// A JPEG, PNG or BMP picture written row strip by row strip, so that a
// picture of any size costs the memory of one strip: the encoder takes each
// strip's rows as they come (JPEG and PNG) or puts them in place (BMP).
// Nothing is left at the file's name unless `commit` succeeds.
class PictureFile {
public:
    // kind: 3 JPEG (quality 100), 4 PNG, 5 BMP (24 bits a pixel).
    PictureFile();
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // The largest picture side the format holds (JPEG 65,500 px: the library's limit).
    static qint64 maxSide(int kind);
    // Whether a picture of that size fits the format's limits (sides, and a
    // BMP's file size under 4 GiB).
    static bool fits(int kind, QSize size);

    // Starts the picture; false with the reason (also for a size the format does not hold).
    bool open(const QString& fileName, int kind, QSize size, QString* error);
    // The next rows, as wide as the picture; false with the reason.
    bool write(const QImage& rows, QString* error);
    // Ends the file once every row is written; false with the reason (no file then).
    bool commit(QString* error);

    class Encoder;

private:
    std::unique_ptr<Encoder> encoder_;
};

// A PNG written by PictureFile read back a row at a time (8-bit RGB, not
// interlaced): the memory held is the decoder's and one row, whatever the picture.
class PngRows {
public:
    PngRows();
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // False with the reason, also when the file is not a picture of `size`.
    bool open(const QString& fileName, QSize size, QString* error);
    // The next row, three bytes a pixel, into `row`; false with the reason.
    bool read(uchar* row, QString* error);

    class Decoder;

private:
    std::unique_ptr<Decoder> decoder_;
};

} // namespace kl::charts
