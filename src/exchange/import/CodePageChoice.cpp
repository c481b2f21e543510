/*
 * Decides which code page an 8-bit genealogy file is read in and records why. The header's CHAR,
 * VERS and LANG values are read first, then weighed in a fixed order: the user's choice, a UTF-8
 * claim tested against the bytes, a named encoding, the file's language, and last a guess from the
 * letters. The guess gathers the distinct words holding 8-bit bytes, decodes them in each
 * candidate page and keeps the page where they look most like real names. The UTF-8 counter keeps
 * state between calls, so a text can be fed to it in pieces; the other functions keep nothing but
 * constant tables.
 */
#include "exchange/import/CodePageChoice.h"

#include "platform/text/CodePage.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cstring>

namespace kl::gedcom {

namespace {

// The bytes read to choose a code page: enough words for any header and a
// good many names, little time for a large file.
constexpr qsizetype kGuessBytes = qsizetype(4) << 20;

// Returns the line at `pos`, trimmed, and moves `pos` to the start of the next one. CR, LF and
// CRLF all end a line.
QByteArray lineAt(const QByteArray& bytes, qsizetype& pos)
{
    qsizetype end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    QByteArray line = bytes.mid(pos, end - pos).trimmed();
    pos = end;
    // Takes the whole run of line-end bytes, so CRLF is one break and blank lines in between are
    // never returned as lines of their own.
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    return line;
}

// The letters of the languages a code page is written for, beyond ASCII; a
// letter outside them is a sign of another page.
const QString& typicalLetters(const QString& codePage)
{
    static const QString western = QStringLiteral("àáâãäåæçèéêëìíîïñòóôõöøùúûüýÿßœšžðþ"
                                                  "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝŸŒŠŽÐÞ");
    static const QString central = QStringLiteral("ąćęłńóśźżčďěňřšťůžáéíóúýäöüőűĺľŕăâîşţ"
                                                  "ĄĆĘŁŃÓŚŹŻČĎĚŇŘŠŤŮŽÁÉÍÓÚÝÄÖÜŐŰĹĽŔĂÂÎŞŢ");
    // CP1251 needs no list: wordScore rewards Cyrillic letters by their number, and exempts them
    // from the penalty for untypical letters.
    static const QString none;
    if (codePage == QLatin1String("CP1250"))
        return central;
    if (codePage == QLatin1String("CP1251"))
        return none;
    return western;
}

// Symbols that may well stand beside a word, such as quotes or a degree sign. At a word's edge
// they cost nothing; a non-letter outside this list costs 3 anywhere.
bool plausibleSymbol(QChar c)
{
    static const QString symbols = QStringLiteral("£€©®°§«»“”‘’„‚–—…½¼¾·¿¡×÷±¹²³ºª¢¥¤¦¨´¸¯†‡•№");
    return symbols.contains(c);
}

bool isCyrillic(QChar c)
{
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

// A byte from 0x80 up fails both ranges whether char is signed or not, so callers test for those
// bytes separately.
bool asciiLetter(char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// How plausibly one word (ASCII letters and 8-bit bytes) reads in a code
// page whose 128 upper characters are `high`.
int wordScore(QByteArrayView word, const std::array<QChar, 128>& high, const QString& typical)
{
    // Example: "Müller" with ü as byte FC. CP1252 gives five ASCII letters and one typical Latin
    // letter, score 1. CP1251 reads FC as a Cyrillic letter among ASCII ones, score -3.
    int ascii = 0, cyrillic = 0, latin = 0, typicalCount = 0, score = 0;
    QChar prev;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const auto b = static_cast<unsigned char>(word[i]);
        if (b < 0x80) {
            ++ascii;
            // Remembered so that an accented capital after a small ASCII letter is noticed too.
            // ASCII capitals themselves are not checked, so "McDonald" loses nothing.
            prev = QLatin1Char(static_cast<char>(b));
            continue;
        }
        const QChar c = high[b - 0x80];
        if (c == QChar::ReplacementCharacter) {
            // The page has no character for this byte; the heaviest single penalty, since real
            // text would hardly contain it.
            score -= 10;
        } else if (c.isLetter()) {
            if (isCyrillic(c))
                ++cyrillic;
            else
                ++latin;
            if (typical.contains(c))
                ++typicalCount;
            else if (!isCyrillic(c))
                score -= 1;
            // A capital after a small letter: not how names are written.
            if (c.isUpper() && !prev.isNull() && prev.isLower())
                score -= 2;
        } else if (plausibleSymbol(c)) {
            // Inside a word a symbol stands for a lost letter.
            const bool inside = i > 0 && i + 1 < word.size();
            if (inside)
                score -= 3;
        } else {
            score -= 3;
        }
        prev = c;
    }
    // A word should keep to one script: each Cyrillic letter mixed with ASCII or Latin ones costs
    // 3, while a purely Cyrillic word earns a point per letter from two letters on. "Иван" in
    // CP1251 scores 4; the same bytes in CP1252 are four accented letters, -8 and +4 for typical
    // ones, so -4.
    if (cyrillic > 0) {
        if (ascii > 0 || latin > 0)
            score -= 3 * cyrillic;
        else if (cyrillic >= 2)
            score += cyrillic;
    }
    if (latin > 0) {
        // Words of accented letters alone are Cyrillic or Greek read wrong;
        // a letter standing alone tells nothing.
        if (ascii == 0 && latin >= 3)
            score -= 2 * latin;
        if (ascii + latin >= 2)
            score += typicalCount;
    }
    return score;
}

// Decodes each byte from 0x80 to 0xFF by itself. A byte that fails to decode, or gives anything
// but one UTF-16 unit, becomes the replacement character, which wordScore penalises.
std::array<QChar, 128> upperHalf(const QString& codePage)
{
    std::array<QChar, 128> out;
    const QByteArray name = codePage.toLatin1();
    for (int b = 0x80; b < 0x100; ++b) {
        const auto d = text::decodeCodePage(QByteArray(1, static_cast<char>(b)), name.constData());
        out[static_cast<size_t>(b - 0x80)] = d && d->size() == 1 ? d->at(0) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

bool has8Bit(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Counts a complete text in one call: `last` is true, so a sequence cut off at the end counts as
// invalid instead of waiting for more.
void countUtf8(QByteArrayView bytes, qsizetype& valid, qsizetype& invalid)
{
    Utf8Count c;
    c.feed(bytes, true);
    valid = c.valid;
    invalid = c.invalid;
}

QString upperWords(const QString& s)
{
    return s.simplified().toUpper();
}

} // namespace

// Adds to `valid` and `invalid`, which are not reset between calls. The final piece must come with
// `last` set, or an unfinished sequence held in `carry_` is never counted. ASCII bytes count in
// neither total.
void Utf8Count::feed(QByteArrayView bytes, bool last)
{
    QByteArray joined;
    // The held bytes go in front of the new piece. `joined` is declared outside this block because
    // `bytes` views it for the rest of the call.
    if (!carry_.isEmpty()) {
        joined = carry_ + bytes.toByteArray();
        carry_.clear();
        bytes = joined;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII eight bytes at a time: most of a file.
        while (i + 8 <= n) {
            quint64 word;
            // memcpy because the address may not be aligned for a quint64. The mask tests the top
            // bit of all eight bytes at once.
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // `len` stays 0 for a byte that cannot start a sequence. `min` is the smallest code point
        // that needs this length; it rejects overlong forms: C0 AF decodes to 0x2F, below 0x80.
        int len = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        }
        if (len > 0 && i + len > n && !last) {
            // The sequence goes on in the next piece.
            carry_ = QByteArray(reinterpret_cast<const char*>(p + i), n - i);
            return;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Also refuses surrogates and values above 0x10FFFF, which UTF-8 may not encode.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            ++valid;
            i += len;
        } else {
            // Steps over one byte only, so that a good sequence starting right after a broken lead
            // byte is still found.
            ++invalid;
            ++i;
        }
    }
}

HeaderFacts readHeaderFacts(const QByteArray& bytes)
{
    HeaderFacts out;
    qsizetype pos = 0;
    // A UTF-8 byte-order mark would otherwise stick to the level number of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    bool inChar = false;
    // The line limit keeps a file without a second level 0 record from being read to its end. The
    // first line is exempt from the level 0 test, being the header's own.
    for (int lineNo = 0; pos < bytes.size() && lineNo < 2000; ++lineNo) {
        const QByteArray line = lineAt(bytes, pos).simplified();
        const qsizetype sp1 = line.indexOf(' ');
        const QByteArray level = sp1 < 0 ? line : line.left(sp1);
        if (lineNo > 0 && level == "0")
            break;
        // Splits at the first two spaces: "1 CHAR IBM DOS" gives level "1", tag "CHAR" and value
        // "IBM DOS".
        const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        const QByteArray tag = (sp1 < 0 ? QByteArray() : sp2 < 0 ? line.mid(sp1 + 1) : line.mid(sp1 + 1, sp2 - sp1 - 1)).toUpper();
        const QString value = sp2 < 0 ? QString() : QString::fromLatin1(line.mid(sp2 + 1));
        // Holds until the next level 1 line, so a "2 VERS" under another tag, such as GEDC, is not
        // taken for the character set's version.
        if (level == "1")
            inChar = tag == "CHAR";
        // A repeated CHAR replaces the earlier value, whereas the first non-empty LANG is kept.
        if (level == "1" && tag == "CHAR")
            out.charset = value;
        else if (level == "2" && inChar && tag == "VERS")
            out.version = value;
        else if ((level == "1" || level == "2") && tag == "LANG" && out.language.isEmpty())
            out.language = value.trimmed();
    }
    return out;
}

QString windowsCodePageOfLanguage(const QString& language)
{
    static const QHash<QString, int> pages = [] {
        QHash<QString, int> h;
        auto add = [&h](int page, std::initializer_list<const char*> names) {
            for (const char* n : names)
                h.insert(QString::fromLatin1(n), page);
        };
        add(1252, {"english", "french", "german", "spanish", "italian", "dutch", "flemish", "portuguese", "swedish",
                   "danish", "norwegian", "finnish", "icelandic", "catalan", "afrikaans", "basque", "galician", "irish",
                   "gaelic", "scots", "welsh", "faroese", "breton", "luxembourgish", "frisian", "latin", "indonesian",
                   "malay", "swahili", "en", "fr", "de", "es", "it", "nl", "pt", "sv", "da", "no", "nb", "nn", "fi",
                   "is", "ca", "af", "eu", "gl", "ga", "gd", "cy", "fo", "br", "lb", "fy", "la", "id", "ms", "sw"});
        add(1251, {"russian", "ukrainian", "belarusian", "byelorussian", "bulgarian", "serbian", "macedonian", "kazakh",
                   "tatar", "kyrgyz", "mongolian", "ru", "uk", "be", "bg", "sr", "mk", "kk", "tt", "ky", "mn"});
        add(1250, {"polish", "czech", "slovak", "hungarian", "slovenian", "slovene", "croatian", "romanian", "albanian",
                   "bosnian", "sorbian", "wendic", "pl", "cs", "sk", "hu", "sl", "hr", "ro", "sq", "bs"});
        add(1253, {"greek", "el"});
        add(1254, {"turkish", "azerbaijani", "tr", "az"});
        add(1255, {"hebrew", "yiddish", "he", "yi"});
        add(1256, {"arabic", "persian", "farsi", "urdu", "ar", "fa", "ur"});
        add(1257, {"lithuanian", "latvian", "estonian", "lt", "lv", "et"});
        add(1258, {"vietnamese", "vi"});
        add(874, {"thai", "th"});
        return h;
    }();
    // "English", "en", "en-US", "English (United States)".
    QString key = language.trimmed().toLower();
    key = key.section(QLatin1Char('('), 0, 0).trimmed();
    // The full name is tried before it is cut, so only an unknown key loses its region: "en-us"
    // becomes "en", "pt_br" becomes "pt".
    if (!pages.contains(key))
        key = key.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).trimmed();
    // An unknown language yields 0 here and so an empty result.
    const int page = pages.value(key);
    return page > 0 ? QStringLiteral("CP%1").arg(page) : QString();
}

QString guessCodePage(const QByteArray& bytes, const QStringList& candidates)
{
    if (candidates.isEmpty())
        return {};
    const QByteArrayView text = QByteArrayView(bytes).first(qMin(bytes.size(), kGuessBytes));
    // The words holding 8-bit bytes, each counted once with how often it comes.
    QHash<QByteArrayView, int> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Digits, spaces and ASCII punctuation separate words; bytes from 0x80 up always belong to
        // one, since their meaning depends on the page being tried.
        while (i < n && !asciiLetter(text[i]) && static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        const qsizetype start = i;
        bool high = false;
        while (i < n && (asciiLetter(text[i]) || static_cast<unsigned char>(text[i]) >= 0x80)) {
            high = high || static_cast<unsigned char>(text[i]) >= 0x80;
            ++i;
        }
        // Pure ASCII words read alike in the candidates and are left out. The key is a view into
        // `bytes`, so nothing is copied.
        if (high)
            ++words[text.sliced(start, i - start)];
    }
    QString best = candidates.first();
    qint64 bestScore = 0;
    // Lets the first candidate set the mark even with a negative score. Later ones must beat it
    // strictly, so ties, including a text without 8-bit words, go to the earlier candidate.
    bool first = true;
    for (const QString& cp : candidates) {
        const std::array<QChar, 128> half = upperHalf(cp);
        const QString& typical = typicalLetters(cp);
        qint64 score = 0;
        // Weighted by frequency: a word scoring -3 that comes twenty times takes off 60.
        for (auto it = words.cbegin(); it != words.cend(); ++it)
            score += qint64(wordScore(it.key(), half, typical)) * it.value();
        if (first || score > bestScore) {
            best = cp;
            bestScore = score;
            first = false;
        }
    }
    return best;
}

// Strict, unlike readsAsUtf8: a single bad byte is enough to fail. Empty input is valid.
bool isValidUtf8(QByteArrayView bytes)
{
    qsizetype valid = 0, invalid = 0;
    countUtf8(bytes, valid, invalid);
    return invalid == 0;
}

// The tests run from the most to the least certain evidence, and the first that settles the matter
// returns. `reason` stays Declared unless a branch sets another.
CharsetChoice chooseCharset(const QByteArray& bytes, const QString& chosen)
{
    const HeaderFacts h = readHeaderFacts(bytes);
    CharsetChoice out;
    out.declared = h.charset.simplified();
    const QString word = upperWords(h.charset);
    // The order matters, because guessCodePage settles ties by it: "Müller" scores 1 in both
    // CP1252 and CP1250, and CP1252 wins.
    const QStringList western = {QStringLiteral("CP1252"), QStringLiteral("CP1251"), QStringLiteral("CP1250")};
    const QStringList any = western + QStringList{QStringLiteral("CP437")};
    if (!chosen.isEmpty()) {
        out.codePage = chosen;
        out.reason = CharsetReason::Chosen;
        return out;
    }
    // A file without a CHAR value is tested as UTF-8 as well.
    if (word.isEmpty() || word == QLatin1String("UTF-8") || word == QLatin1String("UTF8")) {
        qsizetype valid = 0, invalid = 0;
        countUtf8(bytes, valid, invalid);
        out.codePage = QStringLiteral("UTF-8");
        // A few broken bytes in a UTF-8 text are damage, not another code page.
        if (readsAsUtf8(valid, invalid))
            return out;
        out.codePage = guessCodePage(bytes, any);
        out.reason = CharsetReason::NotUtf8;
        return out;
    }
    if (word == QLatin1String("UNICODE")) {
        out.codePage = QStringLiteral("UTF-16LE");
        return out;
    }
    if (word == QLatin1String("ANSEL")) {
        out.codePage = QStringLiteral("ANSEL");
        return out;
    }
    // The number may stand in the name itself or in the VERS line under it.
    const bool says850 = word.contains(QLatin1String("850")) || h.version.contains(QLatin1String("850"));
    if (word.startsWith(QLatin1String("IBM")) || word == QLatin1String("DOS")) {
        out.codePage = says850 ? QStringLiteral("CP850") : QStringLiteral("CP437");
        return out;
    }
    if (word.startsWith(QLatin1String("MAC"))) {
        out.codePage = windowsCodePageOfLanguage(h.language) == QLatin1String("CP1251") ? QStringLiteral("MAC-CYRILLIC")
                                                                                        : QStringLiteral("MACINTOSH");
        return out;
    }
    // These names do not settle how bytes from 0x80 up are read, so they skip the lookup by name
    // and go on to the language and the letters.
    const bool ansi = word == QLatin1String("ANSI") || word == QLatin1String("WINDOWS") || word == QLatin1String("ASCII");
    // A code page named in the file ("CP1251", "WINDOWS-1252", "ISO-8859-1").
    if (!ansi && text::decodeCodePage(QByteArray("A"), word.toLatin1().constData())) {
        // Decoding a single "A" was just a probe that the converter knows the name. The
        // upper-cased form is kept here; `declared` has the file's own spelling.
        out.codePage = word;
        return out;
    }
    if (!has8Bit(bytes)) {
        // Nothing to choose: every byte reads the same in any of them.
        out.codePage = QStringLiteral("CP1252");
        return out;
    }
    // The language outranks the letters: ANSI with LANG Russian gives CP1251 without any scoring.
    if (const QString page = windowsCodePageOfLanguage(h.language); !page.isEmpty()) {
        out.codePage = page;
        out.reason = CharsetReason::Language;
        out.language = h.language;
        return out;
    }
    // ANSI is a Windows code page; ASCII with 8-bit bytes and names of no
    // known code page may as well be DOS.
    out.codePage = guessCodePage(bytes, word == QLatin1String("ANSI") ? western : any);
    out.reason = CharsetReason::Letters;
    return out;
}

QString codePageCaption(const QString& codePage)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("CP1252"), QStringLiteral("1252 (Western)")},
        {QStringLiteral("CP1251"), QStringLiteral("1251 (Cyrillic)")},
        {QStringLiteral("CP1250"), QStringLiteral("1250 (Central European)")},
        {QStringLiteral("CP1253"), QStringLiteral("1253 (Greek)")},
        {QStringLiteral("CP1254"), QStringLiteral("1254 (Turkish)")},
        {QStringLiteral("CP1255"), QStringLiteral("1255 (Hebrew)")},
        {QStringLiteral("CP1256"), QStringLiteral("1256 (Arabic)")},
        {QStringLiteral("CP1257"), QStringLiteral("1257 (Baltic)")},
        {QStringLiteral("CP1258"), QStringLiteral("1258 (Vietnamese)")},
        {QStringLiteral("CP874"), QStringLiteral("874 (Thai)")},
        {QStringLiteral("CP437"), QStringLiteral("437 (DOS, IBM PC)")},
        {QStringLiteral("CP850"), QStringLiteral("850 (DOS Western)")},
        {QStringLiteral("MACINTOSH"), QStringLiteral("Macintosh (Roman)")},
        {QStringLiteral("MAC-CYRILLIC"), QStringLiteral("Macintosh (Cyrillic)")},
    };
    // Lookup ignores case, but a name without a caption is returned as it was given.
    const QString upper = codePage.toUpper();
    if (captions.contains(upper))
        return captions.value(upper);
    // "windows-1252" is looked up as "CP1252" and shown as "1252 (Western)"; a number not in the
    // table is shown bare.
    if (upper.startsWith(QLatin1String("WINDOWS-")))
        return captions.value(QStringLiteral("CP") + upper.mid(8), upper.mid(8));
    return codePage;
}

} // namespace kl::gedcom
