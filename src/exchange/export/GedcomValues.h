#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace kl::exchange {

class GedcomHeldPlacer;
class GedcomNoteRecords;

// One DATES row.
struct GedcomDateRow {
    int style = 0;  // 0 Gregorian, 1 Julian
    int kind = 0;   // 0 none, 1 single, 2 between, 3 period
    int q1 = 1, d1 = -1, m1 = -1, y1 = -1;
    int q2 = 1, d2 = -1, m2 = -1, y2 = -1;
    QString text;   // DATE_STR
};

// "JAN" ... "DEC" for 1..12, "" otherwise.
QString GedcomMonth(int month);
// The NAME TYPE word of a PERS_NAME.TYPE_ID: 1 aka, 2 birth, 3 immigrant,
// 4 maiden, 5 married, 7 religious, anything else user_defined.
QString GedcomNameType(int typeId);
// 1 confidential, 2 locked, 3 privacy, else "".
QString GedcomResn(int value);
// The PEDI word of a CHILD.TYPE_ID: 2 adopted, 3 foster, 4 sealing, 5 step;
// "" for a natural child (no PEDI line: birth is the default).
QString GedcomPedigree(int childType);
// The "_FREL"/"_MREL" word of a tie PEDI has no word for: 6 "Unknown",
// 7 "Private", 8 "Related"; "" for every other tie.
QString GedcomTieWord(int childType);
// The CHILD.TYPE_ID of a PEDI, "_FREL" or "_MREL" word, in any case: 1 for
// a natural tie and any word of no known tie; 6, 7, 8 for "Unknown",
// "Private", "Related".
int ChildTypeOfPedigree(const QString& word);

// The DATE value of a row in the 5.5.1 grammar: a qualifier word where one
// applies (ABT, EST, CAL, BEF, AFT, BET/AND, FROM/TO), the calendar escape
// before each Julian date, a day only with a month and a month only with a
// year, a year as the dual year DATE_STR writes for it ("1652/53"). A row
// that has no such form gives "(" + DATE_STR + ")" ("@" doubled), DATE_STR
// itself when it is a date of another calendar as a file wrote it ("@#DFRENCH
// R@ 2 PLUV 1": its escape written once), or "" when that text is blank (then
// no DATE line is written).
QString DatesToGedcom(const GedcomDateRow& row);
// The same in UTF-8, as the writer puts it into the file.
QByteArray DatesToGedcomUtf8(const GedcomDateRow& row);

// The TYPE of an EVEN line of an event type: a type the import made for a
// file's TYPE words keeps them as its code ("Comment", "Language spoken"),
// its name in the project's language: those words go back; a code that is
// a tag or a word in capitals (the program's own kinds) gives the name.
QString eventTypeWords(const QString& code, const QString& name);

// "5 MAR 2024".
QString gedcomDay(const QDate& date);
// A coordinate with its hemisphere letter ("N55.7558", "W0.5"), C locale,
// shortest exact text; "" when out of range.
QString gedcomLatitude(double value);
QString gedcomLongitude(double value);

// True when `tag` may stand as an individual event or attribute tag of
// 5.5.1, or is "_" followed by 1 to 30 of A-Z, 0-9, "_".
bool isGedcomIndividualTag(const QString& tag);
bool isGedcomUserTag(const QString& tag);

// A record's "_UID": 32 hexadecimal digits unique to the project (`seed`),
// the kind of record ('I' person, 'F' family, 'E' event, 'A' fact) and its
// key, the same in every export of the project.
QByteArray gedcomUid(const QByteArray& seed, char kind, qint64 id);

// The writer of GEDCOM lines: each line ends in CR LF, and no line passes 255
// bytes of UTF-8 (longer values continue on CONC lines one level below).
class GedcomLineWriter {
public:
    // A value from the database on one line: line breaks become spaces, other
    // control characters but tab are dropped, "@" is doubled.
    void line(int level, const char* tag, const QString& value = QString());
    // A text that may hold line breaks: its first line on `tag`, each further
    // line on "CONT" one level below. Nothing for an empty text. A NOTE
    // still as the import made it of a file's markup is that markup.
    void text(int level, const char* tag, const QString& value);
    // The notes as files wrote them in markup, by gedcomTextKey of their
    // plain text (none by default); the map outlives the writer.
    void setMarkupTexts(const QHash<QString, QString>* texts);
    // The NOTE records kept from imported files (none by default): a NOTE
    // whose text is one of theirs is written as a pointer to it. With
    // `slots` the pointer is a slot the calling thread numbers (a writer of
    // records in chunks). The records outlive the writer.
    void setNoteRecords(GedcomNoteRecords* records, bool slots)
    {
        noteRecords_ = records;
        noteSlots_ = slots;
    }
    // A record of a text: "0 <xref> <tag>" with its first line, each further
    // line on "CONT" below it.
    void textRecord(const QString& xref, const char* tag, const QString& text);
    // The record whose notes are written next (`kind` as GEDCOM names it,
    // static): a form held for its notes goes before one of no record.
    // A level-0 line ends the record's.
    void setNoteHolder(const char* kind, qint64 id)
    {
        holderKind_ = kind;
        holderId_ = id;
    }
    // A line written as given (cross-references, pointers, calendar escapes);
    // its value is only cut for length.
    void raw(int level, const QString& xrefOrEmpty, const char* tag, const QString& value = QString());
    // A value already in UTF-8 and clean (numbers, dates, coordinates).
    void bytes(int level, const char* tag, QByteArrayView value);

    // A line whose cross-reference is numbered only once the records before
    // it are (`own`: the record's own on its level-0 line, else the line's
    // pointer): its place is kept, and append() writes it.
    void slot(int level, const char* tag, char kind, qint64 id, bool own);
    // The kind of a slot for a pointer to a NOTE record (its id the note's
    // place in GedcomNoteRecords).
    static constexpr char kNoteSlot = 'N';
    // What a kept line's pointer is resolved to for such a slot.
    static QString slotPointer(char kind, qint64 id);
    // Appends the lines of `chunk`, each slot's line with the cross-reference
    // `xref` gives; `chunk` is left empty.
    void append(GedcomLineWriter& chunk, const std::function<QString(char kind, qint64 id)>& xref);

    // The lines written so far with their slots, for another writer to append.
    GedcomLineWriter takeLines();

    QByteArray& buffer() { return out_; }
    static QString clean(const QString& value);

    // Each value on one line however long, as 7.0 has no line length limit
    // and no CONC: a CONC line written is then a line kept from a file.
    void setWholeLines(bool whole) { whole_ = whole; }
    // Told of every line written (see GedcomHeldPlacer); none by default.
    void setPlacer(GedcomHeldPlacer* placer) { placer_ = placer; }
    // A line kept from an imported file, written where the placer puts it:
    // a pointer as given, any other value cleaned as line() does.
    void heldLine(int level, const QString& xref, const QString& tag, const QString& value, bool pointer);
    // A kept NOTE line with its CONT lines joined (`value`), written where
    // the placer puts it as text() writes a note: in the file's markup
    // while its text is as the import made it.
    void heldNote(int level, const QString& value);

private:
    void put(int level, const QString& xref, const char* tag, const QString& value);
    void tell(int level, const char* tag);
    // text() once the line is told (`told`: each further note of a joined
    // form is told too).
    void writeText(int level, const char* tag, const QString& value, bool told);
    // A text of "\n"-separated lines: its first line on the tag's own line,
    // each further one a CONT line below it.
    void putLines(int level, const QString& xref, const char* tag, const QString& text);
    // The tag of the line written last at each level, while a form may be
    // of one holder inside a record; and that holder's path ("INDI/BIRT")
    // for a note at `level`.
    void track(int level, QByteArrayView tag);
    QString holderPath(int level) const;
    struct Slot {
        qsizetype at = 0;
        int level = 0;
        QString xref;
        QByteArray tag;
        char kind = 0;
        qint64 id = 0;
        bool own = false;
    };
    QByteArray out_;
    std::vector<Slot> slots_;
    GedcomHeldPlacer* placer_ = nullptr;
    const QHash<QString, QString>* markup_ = nullptr;
    bool markupOfRecords_ = false; // some of markup_ are of one record's notes
    const char* holderKind_ = nullptr;
    qint64 holderId_ = 0;
    std::vector<std::string> path_;
    int depth_ = 0; // how many of path_ are the current line's
    bool whole_ = false;
    GedcomNoteRecords* noteRecords_ = nullptr;
    bool noteSlots_ = false;
};

} // namespace kl::exchange
