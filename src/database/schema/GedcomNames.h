#pragma once

#include <QString>
#include <QVariantList>

namespace kl::db {
class Connection;
}

namespace kl {

// GEDCOM_NAMES keeps each name an imported GEDCOM file gave a person as the
// file wrote it, so that the GEDCOM export writes a name no one changed
// exactly as it came (its words, its parts, no line more):
//   PERS_ID       the person;
//   PERS_NAME_ID  the PERS_NAME row of the name, null for the person's main
//                 name (the name fields of PERS);
//   FIELDS        nameFieldsDigest of the name's fields as the import filled
//                 them: a name whose fields differ from it now was changed,
//                 and the export composes it from its fields;
//   LINES         the NAME line and its parts read into the fields, in the
//                 form of GEDCOM_LINES.LINES.
inline constexpr const char kGedcomNamesTable[] = "GEDCOM_NAMES";

// The name fields in the order the digest takes them: of PERS, and of
// PERS_NAME.
inline constexpr const char kMainNameFields[] = "SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA";
inline constexpr const char kOtherNameFields[] = "TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX, ALIA";

// A digest of the values (null and empty alike).
QString nameFieldsDigest(const QVariantList& fields);

// Deletes the kept names of one person.
void deleteGedcomNames(db::Connection& c, qint64 persId);
// Deletes the kept form of one of a person's other names (PERS_NAME_ID).
void deleteGedcomName(db::Connection& c, qint64 persNameId);

} // namespace kl
