#pragma once

#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl {

// GEDCOM_LINES keeps what an imported GEDCOM file said that the project has
// no place for, so that the GEDCOM export writes it back where it stood. One
// row is one line the import did not map, with every line below it:
//   REC_KIND  the record it belongs to: "INDI" (REC_ID a PERS_ID), "FAM"
//             (FAM_ID), "SOUR" (SOUR_ID), "REPO" (REPO_ID), "OBJE" (DOC_ID);
//             "" (REC_ID 0) for a whole record of a kind the project has no
//             table for, written back before the trailer (under another
//             cross-reference where the file's is one the export gives
//             its own records); "HEAD" (REC_ID 0) for the data lines of
//             the file's header, "SUBM" (REC_ID 0) for those of its
//             submitter, the project's one (its first
//             SUBMITTER row): an import that brings either replaces them;
//             "NOTE" (REC_ID 0) for the lines of a NOTE record besides its
//             text, HOLDER then the gedcomTextDigest of its text: the export
//             writes the record with them, and points to it from each holder
//             that pointed to it in the file and still has that text; the
//             row of ORD -1 is the record's own level-0 line ("0 @N1@
//             NOTE"), naming it as the file did; each row of ORD -2
//             (kGedcomNotePointerOrd) names a record that pointed to it
//             ("1 NOTE @INDI:5@"), or no one ("1 NOTE": one not kept, or
//             deleted since). Any other holder with the same words writes
//             them in place; a project kept before, with no such rows,
//             points to the record from every holder with the text.
//             Rows of one text stand once, whichever import or copy brought
//             them.
//   HOLDER    the structure inside the record the lines stand below: "" for
//             the record itself, else the tags from level 1 down, each with
//             its 1-based count among the read lines of that tag below the
//             same line ("BIRT:1/PLAC:1", "NAME:2", joined by "/").
//             "(document)" (kGedcomDocumentHolder) for a document whose
//             file was not found at import: the whole of what the file
//             wrote of it, its media record (from its level-0 line) or its
//             link in place (from its OBJE line), unread lines among them;
//             the export writes them where the document stands while it
//             still has no file, and none of its other rows.
//   ORD       the line's position among the holder's kept lines in the
//             file (the lines read into the project not counted, so that
//             an export read again numbers them alike): a holder's kept
//             lines go back in this order, after its own. A child's tie
//             lines (PEDI, _FREL, _MREL below FAMC or CHIL) kept because the
//             file's other line for the child gave another tie have -t, t
//             the CHILD.TYPE_ID the import stored: they go back while the
//             child's tie is still t.
//   LINES     the lines as the file wrote them, "LEVEL TAG VALUE" joined by
//             "\n" (a value's own line breaks as CONT lines one level
//             below; the level-0 line of a whole record keeps its
//             cross-reference). A pointer to a record the import made reads
//             "@INDI:<id>@" ("FAM", "SOUR", "REPO", "OBJE" alike); a NOTE
//             record's pointer is replaced by the note's text.
// Mapped data never goes there, but for the whole of a document whose file
// was not found (HOLDER "(document)"); deleting a record deletes its rows.
inline constexpr const char kGedcomLinesTable[] = "GEDCOM_LINES";
// The ORD of a NOTE record's row naming a record that pointed to it.
inline constexpr int kGedcomNotePointerOrd = -2;
// The HOLDER of a document's own lines (REC_KIND "OBJE").
inline constexpr const char kGedcomDocumentHolder[] = "(document)";

// Deletes the kept lines of one record (`kind` as in REC_KIND), and the
// forms of its notes in GEDCOM_TEXTS.
void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id);

// One kept row of a record as the record's editor shows it: where it stands
// (HOLDER) and its lines (LINES).
struct GedcomLinesRow {
    QString holder;
    QString lines;
};
// The kept rows of one record in the order they were kept; none when the project has
// no such table.
std::vector<GedcomLinesRow> gedcomLinesOf(db::Connection& c, const char* kind, qint64 id);
// `lines` as the record's editor shows them: a stored pointer ("@INDI:5@")
// as whom it names ("→ John Smith"); a continuation is text.
QString gedcomLinesShown(db::Connection& c, const QString& lines);

} // namespace kl
