#pragma once

#include "exchange/import/CodePageChoice.h"
#include "exchange/import/GedcomModel.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QIODevice>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringDecoder>

#include <deque>
#include <utility>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl::gedcom {

// A key of definedRecords() no tag can be (tags hold no blank).
inline constexpr QStringView kMaybeBareNotes = u"NOTE <";
// A level-0 NOTE line that may start a record of markup alone.
inline bool mayBeBareNote(QStringView tag, QStringView value)
{
    return tag == QLatin1String("NOTE") && (value.trimmed().isEmpty() || value.contains(QLatin1Char('<')));
}

// The file is not GEDCOM: its first line is not "0 HEAD". Nothing was done.
class NotGedcom : public Error {
public:
    using Error::Error;
};

// The encoding a file is read in and the text it gave.
struct DecodedText {
    QString text;
    QString charset; // "UTF-8", "UTF-16LE", "UTF-16BE", "ANSEL" or a code page name
    CharsetChoice choice; // the code page and why it was chosen
    std::vector<ImportNote> notes; // ANSEL lines whose letters lost diacritics over the cap
};

// The value of the file's "1 CHAR" line (as written), read from its bytes;
// empty when there is none.
QString ReadGedcomCharset(const QByteArray& bytes);

// Decodes a GEDCOM file: a byte-order mark decides; else the NUL bytes of
// "0 HEAD" reveal UTF-16; else the code page chooseCharset() chooses from the
// file's "1 CHAR", its language and its letters, never the machine's locale.
// `chosenCodePage` (an iconv name, "UTF-8" or "ANSEL"), when not empty, is
// the user's choice and wins over all but a file that is UTF-8 or ANSEL as
// it says.
// `checkCancel` runs now and then while ANSEL is decoded and may throw.
DecodedText decodeGedcom(const QByteArray& bytes, const QString& chosenCodePage, const std::function<void()>& checkCancel = {});
// Rows of a decoded file with the lines that could not be read. Lines end at
// CR, LF or CR LF. A value is what follows the one space after the tag,
// leading and inner blanks kept, trailing ones dropped (but kept before a CONC
// seam); CONC joins with nothing, CONT with CR LF, at any level; "@@" reads
// "@"; notes holding markup become plain text. The first kMaxListedBadLines
// unreadable lines are listed one by one, the rest in one line with their
// count. `checkCancel` runs every 1,000 lines and may throw. Throws NotGedcom
// unless the first line is "0 HEAD".
inline constexpr int kMaxListedBadLines = 1000;

// Reads the rows of a decoded file one record at a time (a level-0 row and
// the rows below it), so that a large file never has all its rows at once.
// The rows' texts are views into the text or into the reader's own copies;
// those of a record stay valid until the next call of next().
class GedcomRowReader {
public:
    explicit GedcomRowReader(const QString& text, std::function<void()> checkCancel = {});
    // Reads an open file as decodeGedcom() would decode it: a UTF-8 file is
    // decoded a piece of `pieceBytes` at a time as the records are read (its
    // text is never held whole; it is checked to be UTF-8 first), any other
    // whole at once. The device must be
    // able to seek (definedRecords() reads it once more) and must outlive the
    // reader.
    GedcomRowReader(QIODevice& file, const QString& chosenCodePage, std::function<void()> checkCancel = {},
                    qint64 pieceBytes = qint64(1) << 20);
    GedcomRowReader(const GedcomRowReader&) = delete;
    GedcomRowReader& operator=(const GedcomRowReader&) = delete;

    // The rows of the next record into `rows` (replacing what it held); false
    // after the last one, when the end of the file is checked (a file cut
    // short is listed).
    bool next(std::vector<GedcomRow>& rows);
    // The cross-references of the records the file defines, by record tag
    // (both upper case), from one quick pass over the whole text. The views
    // live as long as the reader, or until forgetDefined(). Under
    // kMaybeBareNotes besides: the NOTE records whose first line is empty or
    // may be markup, which may turn out to hold markup alone.
    QHash<QStringView, QSet<QStringView>> definedRecords();
    // Lets go of the texts of the cross-references definedRecords() gave:
    // its views are not looked at again.
    void forgetDefined();
    // How far the reading is, out of size(): in characters of the text, or
    // bytes of a file read piece by piece.
    qint64 position() const;
    qint64 size() const;
    int lastLine() const { return lineNo_; }
    // The code page the file is read in and why (of a file read from a device).
    const CharsetChoice& charset() const { return charset_; }
    int rowCount() const { return rowCount_; }
    // The unreadable lines and a cut end, in line order.
    std::vector<ImportNote>& notes() { return notes_; }
    // The notes whose markup was read into plain text, in file order, taken
    // out. Where the file also writes a note's plain text plain or in
    // another markup, its form is given for each record that wrote it so
    // (a shared note's: the records pointing to it); a record that holds
    // the text in two forms gives none.
    // `sharedNote` gives the text the model holds for a shared note's
    // cross-reference (upper case), a null string for one not defined.
    std::vector<MarkupText> takeMarkupTexts(const std::function<QString(QStringView xref)>& sharedNote = {});
    // The records (tag, cross-reference in upper case) pointing to each
    // shared note some line points to, each once, in file order: call
    // before takeMarkupTexts, which lets them go.
    QHash<QString, std::vector<std::pair<QString, QString>>> notePointerRecords() const;

private:
    QStringView upper(QStringView s);
    QString& ownValue(GedcomRow& row);
    void finishRecord(std::vector<GedcomRow>& rows);
    // A record's own notes, which the project joins into one,
    // when one of them is in markup (its form from markupTexts_ from
    // `markupFrom` on): kept as the file wrote them, by the joined text.
    void keepJoinedNotes(const std::vector<GedcomRow>& rows, size_t markupFrom);
    void keepJoinedNameNotes(const std::vector<GedcomRow>& rows, size_t markupFrom);
    // The same, of a holder whose notes point to shared ones too: joined
    // once every shared note's text is known.
    struct JoinedNote {
        QString text;    // the own note's plain text, or the shared one's cross-reference as written
        QString form;    // the own note as the file wrote it
        bool shared = false;
    };
    // A note read from markup (or joined notes), and the record it stands
    // at by its number in the file, with the holder inside it (holderPath's
    // number of the tags down to the line it stands below).
    struct ReadMarkup {
        QString plain;
        QString written;
        int record = -1;
        int holder = -1;
    };
    struct SharedJoin {
        int record = -1;
        int holder = -1;
        std::vector<JoinedNote> parts;
    };
    // Where a note, or a pointer to a shared one, stands.
    struct NoteAt {
        int record = -1;
        int holder = -1;
    };
    // The number of a holder's path ("INDI/BIRT"), the same for every note
    // below the same tags.
    int holderPath(const std::vector<QStringView>& tags, int level);
    void keepSharedJoin(std::vector<SharedJoin>& pending, std::vector<ReadMarkup>& out,
                        const std::function<QString(QStringView xref)>& sharedNote) const;
    // Appends the next decoded piece of the file to the text from the current
    // record on; false when the file is read whole. The record's rows and the
    // positions in the text (`end` among them) follow the text.
    bool readPiece(std::vector<GedcomRow>& rows, qsizetype& end);
    QHash<QStringView, QSet<QStringView>> definedInFile();

    // The text (shared with the caller's, not copied) or, read from a file
    // piece by piece, the part of it from the current record on.
    QString text_;
    QString spare_; // the other buffer of a file read piece by piece
    QByteArray bytes_; // the undecoded piece, one block for the whole file
    qsizetype recordStart_ = 0; // where the current record starts in text_
    QIODevice* file_ = nullptr;
    std::optional<QStringDecoder> decoder_;
    qint64 fileStart_ = 0; // where the UTF-8 text starts in the file
    qint64 fileSize_ = 0;
    qint64 pieceBytes_ = 0;
    bool fileDone_ = false;
    std::vector<ImportNote> notes_;
    std::vector<ReadMarkup> markupTexts_;
    // qHash of each note the file writes without markup, with where it
    // stands.
    QMultiHash<size_t, NoteAt> plainNotes_;
    // The records notes stand at (tag, cross-reference in upper case) by
    // number: those holding markup, pointing to a shared note, or shared
    // notes themselves. The records pointing to each shared note.
    QHash<int, std::pair<QString, QString>> recordNames_;
    QHash<QString, std::vector<NoteAt>> notePointers_;
    // The holders' paths by number, and their numbers.
    std::vector<QString> holderPaths_;
    QHash<QString, int> holderNumbers_;
    QString pathScratch_;
    std::vector<QStringView> tagScratch_; // the tags above the row being read
    int record_ = -1; // the number of the record being read
    // Holders' notes, some of them shared, waiting for the shared texts; and
    // each shared note the file wrote in markup, by cross-reference.
    std::vector<SharedJoin> sharedJoins_;
    QHash<QString, QString> sharedForms_;
    CharsetChoice charset_;
    std::function<void()> checkCancel_;
    std::deque<QString> owned_; // texts the file does not hold as they stand
    std::deque<QString> definedTexts_; // what definedRecords() looks into, read from a file
    qint64 pos_ = 0;
    int lineNo_ = 0;
    int badLines_ = 0;
    int rowCount_ = 0;
    bool seenFirst_ = false;
    bool ended_ = false;
    bool lastContinues_ = false; // the last row read was a NOTE, CONC or CONT
    bool lastRowEnds_ = false;   // the last row read was "0 TRLR"
    bool seven_ = false;         // the header declares GEDCOM 7.0: no CONC, "@@" only first
};

// Every row of a decoded file at once (what GedcomRowReader gives, gathered).
struct ReadRows {
    std::vector<GedcomRow> rows;
    std::vector<ImportNote> notes;
    int lastLine = 0;
    std::shared_ptr<GedcomRowReader> reader; // holds the texts the rows look into
};
ReadRows readGedcomRows(const QString& text, const std::function<void()>& checkCancel = {});

} // namespace kl::gedcom
