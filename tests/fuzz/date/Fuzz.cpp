// The date readers on any text: a GEDCOM date value and a typed date, in
// every date format and Julian mode.
#include "common/dates/DateParse.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"
#include "exchange/import/GedcomDate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the format (0..8) and the Julian mode (0..2).
    const int format = data[0] % 9;
    const int julian = (data[0] / 9) % 3;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const kl::DateWords words;
    bool kept = false;
    kl::gedcom::parseGedcomDate(text, format, julian, words, &kept);
    kl::TDateStruct typed;
    typed.TypedText = text;
    kl::ParseDateText(typed, format);
    quint16 year = 0, month = 0, day = 0;
    kl::TDateStruct edited;
    edited.TypedText = text;
    kl::editTextToDate(edited, true, format, year, month, day);
    return 0;
}
