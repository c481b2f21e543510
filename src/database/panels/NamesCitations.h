#pragma once

#include <QString>
#include <QVariant>

namespace kl {

class TdmMain;

// One other name of a person (a PERS_NAME row). Empty fields are stored as
// empty texts; a type of 0 means none was chosen.
struct PersNameRow {
    int typeId = 0;
    QString surn, givn, midn, npfx, nsfx, nick, spfx, alia, notes;
};

// Adds a name (its PERS_NAME_ID) or rewrites one; every value bound.
int AddPersName(TdmMain& dm, int persId, const PersNameRow& name);
void EditPersName(TdmMain& dm, int persNameId, int persId, const PersNameRow& name);
void DeletePersName(TdmMain& dm, int persNameId);

// The record pages whose records carry citations, each with its table.
enum class CitationOwner { Person, Family, Event, Document, Place };

// One citation: the source, the page or address, the quoted text and the
// certainty (null: 0).
struct CitationRow {
    int sourId = -1;
    QString page;
    QString sourText;
    QVariant quay;
};

// Adds a citation of the owner record (its key) or rewrites one.
int AddCitation(TdmMain& dm, CitationOwner owner, int ownerId, const CitationRow& c);
void EditCitation(TdmMain& dm, CitationOwner owner, int citationId, int ownerId, const CitationRow& c);
void DeleteCitation(TdmMain& dm, CitationOwner owner, int citationId);
// The key column of the owner's citation table ("PLACE_SOUR_ID").
QString citationKeyField(CitationOwner owner);

} // namespace kl
