#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kl {

// GEDCOM_EVENTS keeps how an imported GEDCOM file wrote an event's own
// words, which the project folds into the event's notes: the value on the
// event's line ("1 EVEN Inquest"), its TYPE words and each NOTE apart. The
// GEDCOM export writes an event no one changed with them as they came,
// instead of guessing the split back from the notes:
//   PERS_EVEN_ID  the event (a person's or a family's);
//   FIELDS        nameFieldsDigest of EVEN_TYPE_ID and NOTES as the import
//                 filled them: an event whose type or notes differ now was
//                 changed, and the export composes it from its fields; of a
//                 residence that gave an address, of
//                 EVEN_TYPE_ID, NOTES and PLACE_ID;
//   LINES         the event's line, its TYPE and its NOTE lines, in the form
//                 of GEDCOM_LINES.LINES (a note's line breaks as CONT lines);
//                 such a residence's address lines (ADDR with the lines
//                 below it, parts written beside it) and an empty PLAC line
//                 where its place stood among them; the phone, e-mail and
//                 web lines of a residence whose facts GEDCOM_FACTS keeps
//                 with the same lines (written inside the event while
//                 those facts are unchanged); a death's "1 _DCAUSE" line, when the file gave its cause so
//                 (written so while the cause is still that text).
inline constexpr const char kGedcomEventsTable[] = "GEDCOM_EVENTS";

// GEDCOM_FACTS keeps, in the same way, where a file wrote a fact that the
// project holds as a fact of its own: a web or e-mail address alone inside
// a residence line ("1 RESI" + "2 EMAIL ..."), which the export otherwise
// writes on its own line (readers make a residence of a RESI):
// A residence line that holds several such facts (phones, e-mail and web
// addresses) and nothing else has one row, on the first fact it made; so
// has one that is also an event (GEDCOM_EVENTS keeps the same lines):
//   PERS_FACT_ID  the fact (the first the line made);
//   FIELDS        nameFieldsDigest of FACT_TYPE_ID and VALUE_TEXT of each
//                 fact the line made, in the file's order, as the import
//                 filled them; after it, apart by blanks, the keys of the
//                 facts after the first (gedcomFactFields): a fact changed
//                 or deleted since leaves them all in the export's own form;
//   LINES         the lines as the file wrote them, in the form of
//                 GEDCOM_LINES.LINES.
inline constexpr const char kGedcomFactsTable[] = "GEDCOM_FACTS";

// What a GEDCOM_FACTS row's FIELDS says: the digest and the facts after
// the first.
struct GedcomFactFields {
    QString digest;
    QList<qint64> others;
};
// FIELDS of the facts whose FACT_TYPE_ID and VALUE_TEXT are `typesAndValues`
// (two values a fact, the first fact's first), the others' keys `others`.
QString gedcomFactFields(const QVariantList& typesAndValues, const QList<qint64>& others);
// FIELDS read back; none for a text that is no such list.
std::optional<GedcomFactFields> readGedcomFactFields(const QString& fields);

// Deletes the kept form of one event.
void deleteGedcomEvent(db::Connection& c, qint64 persEvenId);

// Deletes the kept form of one fact.
void deleteGedcomFact(db::Connection& c, qint64 persFactId);
// Deletes the kept forms of the facts `factKeys` selects (an SQL select of
// PERS_FACT_ID from the caller's fixed text, bound to `params`).
void deleteGedcomFacts(db::Connection& c, const QString& factKeys, const db::Params& params);

} // namespace kl
