// The GEDCOM reader on any bytes: decoded in the code page the file declares
// or in one the user might choose, read record by record as the import reads
// a file (in small pieces, so that records and characters straddle them),
// then parsed into the model.
#include "exchange/import/GedcomParser.h"
#include "exchange/import/GedcomReader.h"
#include "platform/core/Error.h"

#include <QBuffer>

#include <iconv.h>

#include <cstddef>
#include <cstdint>

namespace {

// The converters held open for the whole run (reachable, so no leak).
iconv_t held[9];

// What the user may choose in the import wizard; empty: the file decides.
const char* const kCodePages[] = {"", "UTF-8", "ANSEL", "CP1252", "CP1251", "CP437", "CP866", "MACINTOSH", "KOI8-R"};

} // namespace

// The reader opens a converter per file; glibc loads a code page's module
// with the first and unloads it with the last. One of each held open here
// keeps them loaded, so that a run decodes rather than loads libraries.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    int i = 0;
    for (const char* page : {"CP1252", "CP1251", "CP1250", "CP437", "CP850", "CP866", "MACINTOSH", "KOI8-R", "ISO-8859-1"})
        held[i++] = iconv_open("UTF-16LE", page);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kl::gedcom;
    if (size == 0)
        return 0;
    // The last byte picks the code page and the piece size; the rest is the file.
    const std::uint8_t pick = data[size - 1];
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 1));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const QString codePage = QString::fromLatin1(kCodePages[pick % std::size(kCodePages)]);
    const qint64 piece = (pick & 0x80) ? 7 : 4096;
    try {
        GedcomRowReader reader(file, codePage, {}, piece);
        auto defined = reader.definedRecords();
        GedcomModel model;
        std::vector<ImportNote> notes;
        ParseGedcom(reader, model, notes, {}, {}, &defined);
    } catch (const kl::Error&) {
        // Refused as not GEDCOM: a verdict, not a fault.
    }
    return 0;
}
