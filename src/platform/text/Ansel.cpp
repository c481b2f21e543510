#include "platform/text/Ansel.h"

namespace kl::text {

namespace {

// 0xA0..0xCF: spacing characters; 0 where the byte has no meaning.
constexpr char16_t kSpacing[0x30] = {
    0,      0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, // A0..A7
    0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, 0,      // A8..AF
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA, // B0..B7
    0x0131, 0x00A3, 0x00F0, 0,      0x01A1, 0x01B0, 0x25A1, 0x25A0, // B8..BF (BE, BF: GEDCOM's boxes)
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF, // C0..C7
    0x20AC, 0,      0,      0,      0,      0x0065, 0x006F, 0x00DF, // C8..CF (CD..CF: GEDCOM's additions)
};

// 0xE0..0xFE: combining diacritics.
constexpr char16_t kCombining[0x1F] = {
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, // E0..E7
    0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310, // E8..EF
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326, // F0..F7
    0x031C, 0x032E, 0xFE22, 0xFE23, 0,      0,      0x0313,         // F8..FE
};

} // namespace

QString decodeAnsel(const QByteArray& bytes, const std::function<void()>& checkCancel, std::vector<int>* cappedLines)
{
    QString out;
    out.reserve(bytes.size());
    QString pending; // diacritics waiting for their base character
    int line = 1;
    int lastCapped = 0;
    char previous = 0;
    qsizetype index = 0;
    for (const char ch : bytes) {
        if (checkCancel && (++index & 0xFFFF) == 0)
            checkCancel();
        if (ch == '\n' && previous != '\r')
            ++line;
        else if (ch == '\r')
            ++line;
        previous = ch;
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0xE0 && b <= 0xFE && kCombining[b - 0xE0] != 0) {
            if (pending.size() < kMaxCombiningMarks) {
                pending += QChar(kCombining[b - 0xE0]);
            } else if (cappedLines && lastCapped != line) {
                cappedLines->push_back(line);
                lastCapped = line;
            }
            continue;
        }
        QChar c;
        if (b < 0x80)
            c = QChar(char16_t(b));
        else if (b >= 0xA0 && b <= 0xCF && kSpacing[b - 0xA0] != 0)
            c = QChar(kSpacing[b - 0xA0]);
        else
            c = QChar(0xFFFD);
        if (!pending.isEmpty() && (b == '\r' || b == '\n')) {
            // A diacritic with nothing after it on its line stays where it was.
            out += pending;
            pending.clear();
        }
        out += c;
        if (!pending.isEmpty()) {
            // Several diacritics on one letter keep their order.
            out += pending;
            pending.clear();
        }
    }
    out += pending;
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace kl::text
