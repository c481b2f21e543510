// The checks the program makes of a metafile's bytes itself, before the
// helper program that draws it sees them: the records whole, the size the
// header gives.
#include "platform/image/MetafileRecords.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    kl::image::metafileRecordsWhole(bytes);
    kl::image::metafileHeaderSize(bytes);
    return 0;
}
