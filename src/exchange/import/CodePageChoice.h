#pragma once

#include <QByteArray>
#include <QString>

namespace kl::gedcom {

// Why a file is read in the code page it is read in.
enum class CharsetReason {
    Declared,  // the file names it (UTF-8, UNICODE, ANSEL, IBMPC, MACINTOSH, CP1251...)
    Language,  // ANSI (or ASCII with 8-bit bytes) read in the code page of the file's language
    Letters,   // ANSI, ASCII with 8-bit bytes or an unknown name: the code page whose letters the bytes spell best
    NotUtf8,   // the file says UTF-8 (or nothing) but its bytes are not UTF-8: chosen by its letters
    Chosen,    // the user chose it
};

// The facts of a file's header that decide how it is read.
struct HeaderFacts {
    QString charset;  // the value of "1 CHAR" as written (all its words), or empty
    QString version;  // the "2 VERS" under it, or empty
    QString language; // the header's "1 LANG" (or a "2 LANG" in it), or empty
};
// Reads the header of an 8-bit or UTF-8 file: the lines up to the first
// record after "0 HEAD".
HeaderFacts readHeaderFacts(const QByteArray& bytes);

// The iconv name of the Windows code page of a language named by its English
// name ("English", "Russian") or its two-letter code ("en", "ru"); empty for
// a language of no known code page.
QString windowsCodePageOfLanguage(const QString& language);

// The code page, among `candidates` (iconv names), whose letters the 8-bit
// bytes of the text spell most plausibly: words of one script, letters the
// languages of that page use, no symbols inside words, no capitals in the
// middle of a word. Ties go to the earlier candidate. Reads at most the
// first few megabytes.
QString guessCodePage(const QByteArray& bytes, const QStringList& candidates);

// True when the bytes are valid UTF-8 (ASCII included).
bool isValidUtf8(QByteArrayView bytes);
// Counts the valid multi-byte UTF-8 sequences and the bytes that are not
// UTF-8 of a text fed piece by piece (a sequence may span two pieces).
class Utf8Count {
public:
    void feed(QByteArrayView bytes, bool last);
    qsizetype valid = 0;
    qsizetype invalid = 0;

private:
    QByteArray carry_;
};
// Whether a UTF-8 file with this many valid sequences and invalid bytes is
// UTF-8 (a few broken bytes are damage) or text of another code page.
inline bool readsAsUtf8(qsizetype valid, qsizetype invalid)
{
    return invalid == 0 || valid >= invalid;
}

// How an 8-bit file (one without a byte-order mark, not UTF-16) is read: the
// code page and why. `chosen`, when not empty, is the user's choice and wins.
// UTF-8 that is valid stays UTF-8; "ANSEL" and "UNICODE" are told as such.
struct CharsetChoice {
    QString codePage; // "UTF-8", "UTF-16LE", "ANSEL" or an iconv name ("CP1252", "CP437", "MACINTOSH")
    CharsetReason reason = CharsetReason::Declared;
    QString declared; // the file's CHAR value as written
    QString language; // the file's LANG that decided it
};
CharsetChoice chooseCharset(const QByteArray& bytes, const QString& chosen);

// A code page's name as the user reads it: "1252 (Western)", "437 (DOS)".
QString codePageCaption(const QString& codePage);

} // namespace kl::gedcom
