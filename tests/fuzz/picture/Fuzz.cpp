// The pictures the program decodes from a stranger's bytes (a GEDCOM file's
// media, a received project's photographs, a phone's pictures): what the
// first bytes say the picture is, its EXIF date and turn, its stored size,
// the picture decoded, scaled and stood upright, and a picture stored in the
// data itself. A metafile goes no further than the checks the program makes
// of its bytes before the helper program that draws it sees them (the
// records whole, the size the header gives).
#include "platform/image/DataImage.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "platform/image/MetafileRecords.h"

#include <QImageReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Pictures of a size no check lets through would only measure memory.
    static const bool bounded = [] {
        QImageReader::setAllocationLimit(64);
        return true;
    }();
    (void)bounded;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    kl::image::metafileRecordsWhole(bytes);
    kl::image::metafileHeaderSize(bytes);
    if (kl::image::metafileKind(bytes.left(64)) != kl::image::MetafileKind::None)
        return 0;
    kl::image::detectFormat(bytes.left(64));
    kl::image::readExif(bytes);
    kl::image::readExifOrientation(bytes);
    kl::image::storedSize(bytes);
    kl::image::decodeScaled(bytes, QSize(48, 32));
    kl::image::loadData(bytes, true);
    kl::image::dataImageFormat(bytes);
    kl::image::decodeDataImage(bytes);
    return 0;
}
