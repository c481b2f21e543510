#pragma once

#include "exchange/import/GedcomModel.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace kl::gedcom {

// The file is not GEDCOM: its first line is not "0 HEAD". Nothing was done.
class NotGedcom : public Error {
public:
    using Error::Error;
};

// The encoding a file is read in and the text it gave.
struct DecodedText {
    QString text;
    QString charset; // "UTF-8", "UTF-16LE", "UTF-16BE", "ANSEL" or a code page name
    std::vector<ImportNote> notes; // ANSEL lines whose letters lost diacritics over the cap
};

// The value of the file's "1 CHAR" line (as written), read from its bytes;
// empty when there is none.
QString ReadGedcomCharset(const QByteArray& bytes);

// Decodes a GEDCOM file: a byte-order mark decides; else the NUL bytes of
// "0 HEAD" reveal UTF-16; else "1 CHAR", compared without case: UTF-8, UTF8 or
// none as UTF-8, UNICODE as UTF-16LE, ANSEL by its own table, a code page
// iconv knows by name as it, anything else (ANSI, ASCII...) in `ansiCodePage`.
// `checkCancel` runs now and then while ANSEL is decoded and may throw.
DecodedText decodeGedcom(const QByteArray& bytes, const QString& ansiCodePage, const std::function<void()>& checkCancel = {});

// Rows of a decoded file with the lines that could not be read. Lines end at
// CR, LF or CR LF. A value is what follows the one space after the tag,
// leading and inner blanks kept, trailing ones dropped (but kept before a CONC
// seam); CONC joins with nothing, CONT with CR LF, at any level; "@@" reads
// "@"; notes holding markup become plain text. The first kMaxListedBadLines
// unreadable lines are listed one by one, the rest in one line with their
// count. `checkCancel` runs every 1,000 lines and may throw. Throws NotGedcom
// unless the first line is "0 HEAD".
inline constexpr int kMaxListedBadLines = 1000;
struct ReadRows {
    std::vector<GedcomRow> rows;
    std::vector<ImportNote> notes;
    int lastLine = 0;
    QString text;               // the text the rows look into (shared, not copied)
    std::deque<QString> owned;  // texts the file does not hold as they stand
};
ReadRows readGedcomRows(const QString& text, const std::function<void()>& checkCancel = {});

// The level number of a line, or -1 when it does not begin with one.
int GedcomLineLevel(const QString& line);

} // namespace kl::gedcom
