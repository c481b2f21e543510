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
//           kGedcomNoteBreak: they leave as several notes again.
// A row does not say where its note stands, so it follows the text wherever
// the project moves it, and a copy or a merge carries it with no key to
// rename. Two notes of one plain text in different markup leave no row:
// neither form may be written for the other.
inline constexpr const char kGedcomTextsTable[] = "GEDCOM_TEXTS";
inline constexpr QChar kGedcomNoteBreak{0x1E};

// The digest of a plain text, its line breaks "\n" however stored.
QString gedcomTextDigest(const QString& plain);

// Adds (plain text, text as written) pairs inside the caller's transaction;
// a digest met with two different texts, here or already in the table,
// keeps none.
void addGedcomTexts(db::Connection& c, const std::vector<std::pair<QString, QString>>& texts);
// The same for rows already keyed by digest (a copy's or a merge's).
void addGedcomTextRows(db::Connection& c, const QHash<QString, QString>& byDigest);
// Every row, digest to text (a digest held with two texts gives neither);
// none when the project has no such table.
QHash<QString, QString> readGedcomTexts(db::Connection& c);

} // namespace kl
