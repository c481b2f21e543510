#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace kl::db {
class Connection;
}

namespace kl {

// GEDCOM_TEXTS keeps the notes an imported GEDCOM file wrote in markup
// (paragraphs, line breaks, links), which the project holds as plain text
// with each link's address in brackets after its words. The GEDCOM export
// writes a note whose text is still that plain form as the file wrote it:
//   DIGEST  gedcomTextDigest of the plain text as the import made it: a
//           note changed since has another, and leaves as it stands;
//   TEXT    the note as the file wrote it, its CONT breaks as line breaks;
//           of a holder's notes the project joined into one (one of them
//           in markup), each as the file wrote it, apart by
//           kGedcomNoteBreak: they leave as several notes again;
//   REC_KIND, REC_ID  empty (and no key): the form of that text wherever it
//           stands; else the record (INDI, FAM, SOUR, REPO, OBJE and its
//           key) whose notes the form is of, for a text the file wrote
//           plain or in another markup elsewhere;
//   HOLDER  empty: the form of all that record's notes of the text; else
//           the tags from the record's line down to the line the note
//           stands below ("INDI" its own notes, "INDI/BIRT" a birth's,
//           "INDI/NAME", "INDI/SOUR" a citation's, "SOUR/REPO"), for a
//           record that wrote the text in more than one form: its notes
//           of that text at a holder without a row leave plain. The tags
//           say where without counting, so a record whose events or
//           citations the project orders otherwise than the file finds
//           them; two holders of one path in different forms keep none.
// A row of no record follows the text wherever the project moves it, and a
// copy or a merge carries it with no key to rename; a record's row goes
// with its record. Two notes of one plain text in different markup at one
// record leave no row: neither form may be written for the other.
inline constexpr const char kGedcomTextsTable[] = "GEDCOM_TEXTS";
inline constexpr QChar kGedcomNoteBreak{0x1E};

// The digest of a plain text, its line breaks "\n" however stored.
QString gedcomTextDigest(const QString& plain);

// What a form is looked up by: its digest alone, or with its record's kind
// and key, and the holder inside the record.
QString gedcomTextKey(const QString& digest, QStringView kind = {}, qint64 id = 0, QStringView holder = {});

// One row of the store.
struct GedcomTextRow {
    QString digest;
    QString text;
    QString kind; // empty: of no record
    qint64 id = 0;
    QString holder; // empty: of all the record's notes
};

// A note as the import read it: its plain text, as the file wrote it, and
// the record whose form it is (none: its form wherever it stands).
struct HeldGedcomText {
    QString plain;
    QString written;
    QString kind;
    qint64 id = 0;
    QString holder;
};

// Adds (plain text, text as written) pairs of no record inside the
// caller's transaction; a digest met with two different texts, here or
// already in the table, keeps none.
void addGedcomTexts(db::Connection& c, const std::vector<std::pair<QString, QString>>& texts);
// The same for notes that may be of a record: the rule holds per record.
void addHeldGedcomTexts(db::Connection& c, const std::vector<HeldGedcomText>& texts);
// The same for rows already keyed by digest (a copy's or a merge's).
void addGedcomTextRows(db::Connection& c, const std::vector<GedcomTextRow>& rows);
// Every row, by gedcomTextKey to text (a key held with two texts gives
// neither); none when the project has no such table. A record whose forms
// of a text are held per holder has an empty text under the key of the
// record alone: its other holders write that text plain.
QHash<QString, QString> readGedcomTexts(db::Connection& c);
// Every usable row, in the table's order.
std::vector<GedcomTextRow> readGedcomTextRows(db::Connection& c);
// Forgets the forms held for one record (which is deleted).
void deleteGedcomTexts(db::Connection& c, const char* kind, qint64 id);

} // namespace kl
