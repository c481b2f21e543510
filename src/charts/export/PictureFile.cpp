/*
 * Encodes a picture into a JPEG, PNG or BMP file strip by strip, and reads a PNG back row by row.
 * PictureFile::open picks the encoder by kind and lets it start the file, `write` converts a strip
 * to the encoder's row format and hands it on, and `commit` ends the stream and puts the file in
 * place. The encoder carries what these calls share: the output file, the size, the count of rows
 * written and an error text. They must come in that order, with all the rows written before
 * `commit`. An encoder that fails is dropped, so later calls are refused.
 */
#include "charts/export/PictureFile.h"

#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace kl::charts {

namespace {

// The JPEG library's own limit, a little under the format's 65,535.
constexpr qint64 kJpegSide = 65500;
// PNG's own limit; a picture that long is far past what anything else allows.
constexpr qint64 kPngSide = 0x7FFFFFFF;
constexpr qint64 kBmpHeader = 54;

// A BMP row is padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
// gives 16.
qint64 bmpRowBytes(qint64 width) { return (width * 3 + 3) / 4 * 4; }

} // namespace

// One format's encoder over the output file. The libraries report errors by
// a long jump: each call into them sets its jump point first, and no object
// with a destructor lives between that point and the library.
class PictureFile::Encoder {
public:
    virtual ~Encoder() = default;
    virtual bool begin() = 0;
    virtual bool rows(const QImage& strip) = 0;
    virtual bool end() = 0;
    // The pixel layout the format takes its rows in.
    virtual QImage::Format rowFormat() const { return QImage::Format_RGB888; }

    // Bytes go to a temporary file first; the target's name is taken when the file is committed,
    // so an older picture there stays whole until then.
    QSaveFile out;
    QSize size;
    // Rows taken so far. PictureFile::write raises it after a strip has succeeded, so inside
    // `rows` it is still the index of the strip's first row, which the BMP encoder relies on.
    int written = 0;
    QString error;
};

namespace {

class JpegEncoder : public PictureFile::Encoder {
public:
    JpegEncoder()
    {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        // The standard handlers come first, then the one for fatal errors is replaced, as the
        // library's own ends the whole program. This must stand before jpeg_create_compress, which
        // can already report an error.
        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = &JpegEncoder::fail;
        err_.owner = this;
        dest_.init_destination = &JpegEncoder::initDestination;
        dest_.empty_output_buffer = &JpegEncoder::emptyBuffer;
        dest_.term_destination = &JpegEncoder::termDestination;
    }
    ~JpegEncoder() override
    {
        if (created_)
            jpeg_destroy_compress(&cinfo_);
    }

    bool begin() override
    {
        if (setjmp(err_.jump))
            return false;
        jpeg_create_compress(&cinfo_);
        created_ = true;
        // Creating clears the structure except for its error manager, so the destination cannot be
        // set any earlier.
        cinfo_.dest = &dest_;
        cinfo_.image_width = static_cast<JDIMENSION>(size.width());
        cinfo_.image_height = static_cast<JDIMENSION>(size.height());
        cinfo_.input_components = 3;
        cinfo_.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set before; quality and
        // sampling come after, or the defaults would overwrite them.
        jpeg_set_defaults(&cinfo_);
        jpeg_set_quality(&cinfo_, 100, TRUE);
        // Full colour resolution: thin lines and small texts keep their colour.
        for (int i = 0; i < cinfo_.num_components; ++i)
            cinfo_.comp_info[i].h_samp_factor = cinfo_.comp_info[i].v_samp_factor = 1;
        jpeg_start_compress(&cinfo_, TRUE);
        return true;
    }

    bool rows(const QImage& strip) override
    {
        // The jump point set in `begin` became invalid when that function returned, so each method
        // sets its own before it calls the library.
        if (setjmp(err_.jump))
            return false;
        for (int y = 0; y < strip.height(); ++y) {
            JSAMPROW row = const_cast<JSAMPROW>(strip.constScanLine(y));
            // emptyBuffer does not ask the library to pause, so one call takes the whole row and
            // the returned count needs no check.
            jpeg_write_scanlines(&cinfo_, &row, 1);
        }
        return true;
    }

    bool end() override
    {
        if (setjmp(err_.jump))
            return false;
        // Compresses what is still held and writes the rest of the buffer through termDestination.
        // Fewer rows than announced would be an error here, which PictureFile::commit rules out
        // beforehand.
        jpeg_finish_compress(&cinfo_);
        return true;
    }

private:
    struct ErrorManager {
        // Must stay the first member: `fail` and `owner` turn the library's pointer to it into a
        // pointer to the whole ErrorManager.
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        JpegEncoder* owner;
    };

    static void fail(j_common_ptr cinfo)
    {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        char message[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, message);
        // A reason set by `flush` is kept, since the file's own error says more than the library's
        // general write error.
        if (err->owner->error.isEmpty())
            err->owner->error = QString::fromLocal8Bit(message);
        // The library requires that this handler does not return; control goes back to the setjmp
        // of the method that made the call.
        std::longjmp(err->jump, 1);
    }
    static JpegEncoder* owner(j_compress_ptr cinfo) { return reinterpret_cast<ErrorManager*>(cinfo->err)->owner; }
    static void initDestination(j_compress_ptr cinfo)
    {
        JpegEncoder* self = owner(cinfo);
        self->dest_.next_output_byte = self->buffer_;
        self->dest_.free_in_buffer = sizeof self->buffer_;
    }
    static boolean emptyBuffer(j_compress_ptr cinfo)
    {
        JpegEncoder* self = owner(cinfo);
        // Called when the buffer is full: the whole of it must be written, whatever
        // next_output_byte and free_in_buffer say at that moment.
        if (!self->flush(sizeof self->buffer_))
            ERREXIT(cinfo, JERR_FILE_WRITE);
        initDestination(cinfo);
        return TRUE;
    }
    static void termDestination(j_compress_ptr cinfo)
    {
        JpegEncoder* self = owner(cinfo);
        // The last piece is the used part of the buffer: with 65,000 of its 65,536 bytes free, 536
        // are written.
        if (!self->flush(sizeof self->buffer_ - self->dest_.free_in_buffer))
            ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    bool flush(std::size_t n)
    {
        if (out.write(reinterpret_cast<const char*>(buffer_), static_cast<qint64>(n)) == static_cast<qint64>(n))
            return true;
        error = out.errorString();
        return false;
    }

    jpeg_compress_struct cinfo_;
    ErrorManager err_;
    jpeg_destination_mgr dest_;
    JOCTET buffer_[64 * 1024];
    bool created_ = false;
};

class PngEncoder : public PictureFile::Encoder {
public:
    ~PngEncoder() override
    {
        if (png_)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }

    bool begin() override
    {
        // `this` goes in as the error pointer, which `fail` reads; png_set_write_fn below passes
        // it again as the io pointer, which `owner` reads.
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngEncoder::fail, &PngEncoder::warn);
        if (!png_)
            return false;
        info_ = png_create_info_struct(png_);
        if (!info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_write_fn(png_, this, &PngEncoder::writeData, &PngEncoder::flushData);
        // A chart is mostly plain areas: a quick level packs it nearly as
        // well as the slowest.
        png_set_compression_level(png_, 3);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(size.width()), static_cast<png_uint_32>(size.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        return true;
    }

    bool rows(const QImage& strip) override
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        for (int y = 0; y < strip.height(); ++y)
            png_write_row(png_, strip.constScanLine(y));
        return true;
    }

    bool end() override
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_write_end(png_, info_);
        return true;
    }

private:
    static PngEncoder* owner(png_structp png) { return static_cast<PngEncoder*>(png_get_io_ptr(png)); }
    static void fail(png_structp png, png_const_charp message)
    {
        auto* self = static_cast<PngEncoder*>(png_get_error_ptr(png));
        if (self->error.isEmpty())
            self->error = QString::fromLocal8Bit(message);
        png_longjmp(png, 1);
    }
    static void warn(png_structp, png_const_charp) {}
    static void writeData(png_structp png, png_bytep data, png_size_t length)
    {
        PngEncoder* self = owner(png);
        if (self->out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length))
            != static_cast<qint64>(length)) {
            // Stored before png_error, so that `fail` finds a text and keeps it instead of the
            // short word passed here.
            self->error = self->out.errorString();
            png_error(png, "write");
        }
    }
    static void flushData(png_structp) {}

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Rows stored from the bottom up, as BMP readers everywhere expect: each
// strip goes to its place in the file.
class BmpEncoder : public PictureFile::Encoder {
public:
    // Writes the 54-byte header and stretches the file to its final length, so that `rows` can
    // seek to places near the end first.
    bool begin() override
    {
        const qint64 rowBytes = bmpRowBytes(size.width());
        const qint64 data = rowBytes * size.height();
        QByteArray header(kBmpHeader, '\0');
        auto put32 = [&header](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        header[0] = 'B';
        header[1] = 'M';
        put32(2, static_cast<quint32>(kBmpHeader + data));
        put32(10, static_cast<quint32>(kBmpHeader));
        put32(14, 40);
        put32(18, static_cast<quint32>(size.width()));
        // A positive height tells readers that the rows run from the bottom up.
        put32(22, static_cast<quint32>(size.height()));
        header[26] = 1;  // planes
        header[28] = 24; // bits a pixel
        put32(34, static_cast<quint32>(data));
        // The field counts pixels per metre: 96 / 0.0254 is about 3,780.
        put32(38, 3780); // 96 dots an inch
        put32(42, 3780);
        if (out.write(header) != header.size() || !out.resize(kBmpHeader + data)) {
            error = out.errorString();
            return false;
        }
        // Zero to three bytes: width 5 needs 16 - 15 = 1, width 4 needs none, as its 12 bytes are
        // already a multiple of four.
        padding_.fill('\0', static_cast<int>(rowBytes - qint64(size.width()) * 3));
        return true;
    }

    bool rows(const QImage& strip) override
    {
        const qint64 rowBytes = bmpRowBytes(size.width());
        for (int y = 0; y < strip.height(); ++y) {
            // The picture's first row goes last in the file: with height 100 and 20 rows written,
            // the strip's row 0 lands in place 79.
            const qint64 row = size.height() - 1 - (written + y);
            const qint64 n = qint64(size.width()) * 3;
            if (!out.seek(kBmpHeader + row * rowBytes)
                || out.write(reinterpret_cast<const char*>(strip.constScanLine(y)), n) != n
                || (!padding_.isEmpty() && out.write(padding_) != padding_.size())) {
                error = out.errorString();
                return false;
            }
        }
        return true;
    }

    bool end() override { return true; }
    // BMP stores blue first in each pixel.
    QImage::Format rowFormat() const override { return QImage::Format_BGR888; }

private:
    QByteArray padding_;
};

} // namespace

// Defined here because unique_ptr needs the complete Encoder to delete it, and the header just
// declares that class.
PictureFile::PictureFile() = default;
PictureFile::~PictureFile() = default;

qint64 PictureFile::maxSide(int kind)
{
    if (kind == 3)
        return kJpegSide;
    // A BMP's sizes are signed 32-bit numbers.
    return kind == 5 ? std::numeric_limits<qint32>::max() : kPngSide;
}

bool PictureFile::fits(int kind, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0 || size.width() > maxSide(kind) || size.height() > maxSide(kind))
        return false;
    // A BMP's file size is a 32-bit number.
    return kind != 5 || kBmpHeader + bmpRowBytes(size.width()) * size.height() <= 0xFFFFFFFFLL;
}

bool PictureFile::open(const QString& fileName, int kind, QSize size, QString* error)
{
    encoder_.reset();
    if (!fits(kind, size)) {
        if (error)
            *error = QStringLiteral("A picture of %1 x %2 pixels cannot be written in this format.")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    // Kept local until `begin` succeeds, so that a failed open leaves no encoder behind and
    // `write` and `commit` refuse to work.
    std::unique_ptr<Encoder> e;
    if (kind == 3)
        e = std::make_unique<JpegEncoder>();
    else if (kind == 4)
        e = std::make_unique<PngEncoder>();
    else
        e = std::make_unique<BmpEncoder>();
    e->size = size;
    e->out.setFileName(fileName);
    if (!e->out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = e->out.errorString();
        return false;
    }
    if (!e->begin()) {
        if (error)
            *error = e->error.isEmpty() ? QStringLiteral("The picture could not be started.") : e->error;
        e->out.cancelWriting();
        return false;
    }
    encoder_ = std::move(e);
    return true;
}

bool PictureFile::write(const QImage& rows, QString* error)
{
    // A strip of the wrong width or with too many rows is refused, but the encoder stays: at
    // height 100 with 90 rows written, 20 more are turned down and the right 10 can still follow.
    if (!encoder_ || rows.width() != encoder_->size.width() || encoder_->written + rows.height() > encoder_->size.height()) {
        if (error)
            *error = QStringLiteral("The picture's rows do not match its size.");
        return false;
    }
    // Converted here rather than in the encoder: the strip then lives outside the function that a
    // library error jumps back to.
    const QImage strip = rows.convertToFormat(encoder_->rowFormat());
    if (!encoder_->rows(strip)) {
        if (error)
            *error = encoder_->error.isEmpty() ? QStringLiteral("The picture could not be written.") : encoder_->error;
        encoder_->out.cancelWriting();
        encoder_.reset();
        return false;
    }
    encoder_->written += rows.height();
    return true;
}

bool PictureFile::commit(QString* error)
{
    if (!encoder_ || encoder_->written != encoder_->size.height()) {
        if (error)
            *error = QStringLiteral("The picture is not complete.");
        if (encoder_)
            encoder_->out.cancelWriting();
        encoder_.reset();
        return false;
    }
    // When `end` fails, the file's commit is skipped, so a broken stream does not take the
    // target's name.
    const bool ok = encoder_->end() && encoder_->out.commit();
    if (!ok && error)
        *error = encoder_->error.isEmpty() ? encoder_->out.errorString() : encoder_->error;
    if (!ok)
        encoder_->out.cancelWriting();
    encoder_.reset();
    return ok;
}

// The libraries' long jumps end in these calls: nothing with a destructor
// lives between the jump point and the library.
class PngRows::Decoder {
public:
    ~Decoder()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    bool begin(QSize size)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Decoder::fail, &Decoder::warn);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        if (!info)
            return false;
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, this, &Decoder::readData);
        png_read_info(png, info);
        // The caller's row buffer is sized for `size` at three bytes a pixel, while png_read_row
        // writes as much as the file's header says. A file of any other shape is therefore refused
        // before its first row is read.
        if (png_get_image_width(png, info) != static_cast<png_uint_32>(size.width())
            || png_get_image_height(png, info) != static_cast<png_uint_32>(size.height())
            || png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB
            || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
            error = QStringLiteral("A part of the picture was changed on the disk.");
            return false;
        }
        return true;
    }

    bool row(uchar* into)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_row(png, into, nullptr);
        return true;
    }

    QFile in;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QString error;

private:
    static void fail(png_structp png, png_const_charp message)
    {
        auto* self = static_cast<Decoder*>(png_get_error_ptr(png));
        if (self->error.isEmpty())
            self->error = QString::fromLocal8Bit(message);
        png_longjmp(png, 1);
    }
    static void warn(png_structp, png_const_charp) {}
    static void readData(png_structp png, png_bytep data, png_size_t length)
    {
        auto* self = static_cast<Decoder*>(png_get_io_ptr(png));
        if (self->in.read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length)) {
            self->error = QStringLiteral("A part of the picture could not be read back.");
            png_error(png, "read");
        }
    }
};

PngRows::PngRows() = default;
PngRows::~PngRows() = default;

bool PngRows::open(const QString& fileName, QSize size, QString* error)
{
    decoder_ = std::make_unique<Decoder>();
    decoder_->in.setFileName(fileName);
    // `begin` reads the header through the file, so it runs once that is open. If opening fails,
    // the decoder has no text and the file's own error is told.
    if (!decoder_->in.open(QIODevice::ReadOnly) || !decoder_->begin(size)) {
        if (error)
            *error = !decoder_->error.isEmpty() ? decoder_->error : decoder_->in.errorString();
        decoder_.reset();
        return false;
    }
    return true;
}

bool PngRows::read(uchar* row, QString* error)
{
    // `row` needs room for three bytes for each pixel of the width given to `open`. After a
    // failure the decoder is gone, so further reads fail too.
    if (!decoder_ || !decoder_->row(row)) {
        if (error)
            *error = decoder_ && !decoder_->error.isEmpty() ? decoder_->error
                                                            : QStringLiteral("A part of the picture could not be read back.");
        decoder_.reset();
        return false;
    }
    return true;
}

} // namespace kl::charts
