#pragma once

#include <QString>

namespace kl::db {
class Connection;
}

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
//                 where its place stood among them; a death's "1 _DCAUSE" line, when the file gave its cause so
//                 (written so while the cause is still that text).
inline constexpr const char kGedcomEventsTable[] = "GEDCOM_EVENTS";

// GEDCOM_FACTS keeps, in the same way, where a file wrote a fact that the
// project holds as a fact of its own: a web or e-mail address alone inside
// a residence line ("1 RESI" + "2 EMAIL ..."), which the export otherwise
// writes on its own line (readers make a residence of a RESI):
//   PERS_FACT_ID  the fact;
//   FIELDS        nameFieldsDigest of FACT_TYPE_ID and VALUE_TEXT as the
//                 import filled them: a fact changed since leaves in the
//                 export's own form;
//   LINES         the lines as the file wrote them, in the form of
//                 GEDCOM_LINES.LINES.
inline constexpr const char kGedcomFactsTable[] = "GEDCOM_FACTS";

// Deletes the kept form of one event.
void deleteGedcomEvent(db::Connection& c, qint64 persEvenId);

} // namespace kl
