/*
 * Converts between Qt strings and code pages through iconv, with UTF-8 as the form in between.
 * Decoding is all or nothing and reports failure as no value; encoding puts a replacement where a
 * character does not fit, and throws for a code page iconv does not know.
 */
#include "platform/text/CodePage.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <iconv.h>

namespace kl::text {

namespace {

// Owns one iconv descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1, not as null.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence that starts with `lead`.
int utf8Length(unsigned char lead)
{
    // For 0xE6 the mask 0xF0 leaves 0xE0, so the length is 3: encodeCodePage skips all of E6 97 A5
    // and writes one replacement.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A stray continuation byte counts as one, so the encoding loop still moves forward.
    return 1;
}

} // namespace

std::optional<QString> decodeCodePage(const QByteArray& bytes, const char* codePage)
{
    Iconv cd("UTF-8", codePage);
    if (!cd.valid())
        return std::nullopt;
    // Room for four bytes of UTF-8 per input byte, plus 16: 3 bytes get 28. Too little room would
    // count as a failure below.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    if (iconv(cd.get(), &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    // A call without input writes out whatever the converter still holds back.
    if (iconv(cd.get(), nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    // iconv has moved `dst` past the last byte written.
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

QByteArray encodeCodePage(const QString& text, const char* codePage, char replacement)
{
    Iconv cd(codePage, "UTF-8");
    if (!cd.valid())
        throw Error(QStringLiteral("Unknown code page: %1").arg(QString::fromLatin1(codePage)));
    QByteArray input = text.toUtf8();
    QByteArray out;
    out.reserve(input.size() + 16);
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
        // iconv advances the pointers even when it stops early, so the part already converted is
        // kept.
        out.append(buffer, dst - buffer);
        if (r != static_cast<size_t>(-1))
            break;
        // The buffer is full; the next round goes on from `in` with an empty one.
        if (errno == E2BIG)
            continue;
        // Not representable (or broken input): one replacement per character.
        const size_t skip = std::min<size_t>(inLeft, utf8Length(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        out.append(replacement);
    }
    char* dst = buffer;
    size_t outLeft = sizeof(buffer);
    // Flushes held-back output, which must follow all the converted text.
    iconv(cd.get(), nullptr, nullptr, &dst, &outLeft);
    out.append(buffer, dst - buffer);
    return out;
}

QByteArray codePageName(int windowsCodePage)
{
    // 1252 gives "CP1252", a name iconv understands.
    return "CP" + QByteArray::number(windowsCodePage);
}

} // namespace kl::text
