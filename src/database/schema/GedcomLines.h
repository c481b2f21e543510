#pragma once

#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl {

// What an imported GEDCOM file said that the project has no place for, kept
// so that the GEDCOM export writes it back where it stood (exchange/
// HeldStore.h reads and writes these tables as one store).
//
// GEDCOM_LINES: one row is one line the import did not map, with every line
// below it:
//   REC_KIND  the record it belongs to: "INDI" (REC_ID a PERS_ID), "FAM"
//             (FAM_ID), "SOUR" (SOUR_ID), "REPO" (REPO_ID), "OBJE" (DOC_ID);
//             "HEAD" (REC_ID 0) for the data lines of the file's header,
//             "SUBM" (REC_ID 0) for those of its submitter, the project's
//             one (its first SUBMITTER row): an import that brings either
//             replaces them; "NOTE" (REC_ID 0) for the lines of a NOTE
//             record besides its text, HOLDER then the gedcomTextDigest of
//             its text: the export writes the record with them, and points
//             to it from the holders GEDCOM_NOTE_LINKS lists that still have
//             that text (from every holder with the text where it lists
//             none). Rows of one text stand once, whichever import or copy
//             brought them.
//   HOLDER    the structure inside the record the lines stand below: "" for
//             the record itself, else the tags from level 1 down, each with
//             its 1-based count among the read lines of that tag below the
//             same line ("BIRT:1/PLAC:1", "NAME:2", joined by "/").
//   ORD       the line's position among the holder's kept lines in the
//             file (the lines read into the project not counted, so that
//             an export read again numbers them alike): a holder's kept
//             lines go back in this order, after its own.
//   LINES     the lines as the file wrote them, "LEVEL TAG VALUE" joined by
//             "\n" (a value's own line breaks as CONT lines one level
//             below). A pointer to a record the import made reads
//             "@INDI:<id>@" ("FAM", "SOUR", "REPO", "OBJE" alike); a NOTE
//             record's pointer is replaced by the note's text.
// The other tables hold what is not a line at its place:
//   GEDCOM_TIES      a child's tie lines (PEDI, _FREL, _MREL below FAMC or
//                    CHIL) kept because the file's other line for the child
//                    gave another tie: REC_KIND, REC_ID, HOLDER and LINES as
//                    above, TIE the CHILD.TYPE_ID the import stored; they go
//                    back while the child's tie is still TIE.
//   GEDCOM_RECORDS   a whole record of a kind the project has no table for
//                    (LINES from its level-0 line, which keeps its
//                    cross-reference), written back before the trailer
//                    (under another cross-reference where the file's is one
//                    the export gives its own records); ORD its place among
//                    them.
//   GEDCOM_DOCUMENTS a document (DOC_ID) whose file was not found at import:
//                    the whole of what the file wrote of it (LINES), its
//                    media record or its link in place, unread lines among
//                    them; the export writes them where the document stands
//                    while it still has no file, and none of its other rows.
//   GEDCOM_NOTE_NAMES the cross-reference (XREF) a file gave the NOTE record
//                    whose text has DIGEST: the export names it so where
//                    no other record has that name.
//   GEDCOM_NOTE_LINKS a record (REC_KIND, REC_ID) that pointed to the NOTE
//                    record whose text has DIGEST; REC_KIND "" (REC_ID 0)
//                    names no one (one not kept, or deleted since), so that
//                    the note still leaves as a pointer only where a file
//                    had one.
// Mapped data never goes there, but for the whole of a document whose file
// was not found; deleting a record deletes its rows.
inline constexpr const char kGedcomLinesTable[] = "GEDCOM_LINES";
inline constexpr const char kGedcomTiesTable[] = "GEDCOM_TIES";
inline constexpr const char kGedcomRecordsTable[] = "GEDCOM_RECORDS";
inline constexpr const char kGedcomDocumentsTable[] = "GEDCOM_DOCUMENTS";
inline constexpr const char kGedcomNoteNamesTable[] = "GEDCOM_NOTE_NAMES";
inline constexpr const char kGedcomNoteLinksTable[] = "GEDCOM_NOTE_LINKS";

// Makes the tables beside GEDCOM_LINES where they are missing, and moves
// into them the rows an earlier layout kept in GEDCOM_LINES under marks of
// their own (a NOTE record's name and pointers at ORD -1 and -2, a child's
// tie lines at ORD -TIE, a record kept whole under REC_KIND "", a document
// without its file under HOLDER "(document)"). Inside its own transaction;
// nothing where there is nothing to move.
void splitGedcomLines(db::Connection& c);

// Deletes the kept lines of one record (`kind` as in REC_KIND), its tie
// lines and a document's lines, and the forms of its notes in GEDCOM_TEXTS;
// a NOTE record it pointed to lists no one in its place.
void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id);

// One kept row of a record as the record's editor shows it: where it stands
// (HOLDER, "" for the record's own lines) and its lines (LINES).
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
