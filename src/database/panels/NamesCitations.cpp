/*
 * Writes a person's other names and the source citations of five kinds of record to the project
 * database. A name goes through one ordered parameter list shared by insert and update. Citations
 * share one set of statements: the owner kind picks the table and column names that are put into
 * the SQL text, while the values are bound. The two adding functions return the new row's key,
 * which the editing and deleting ones take back. Deleting a name touches several tables and
 * therefore opens a transaction.
 */
#include "database/panels/NamesCitations.h"

#include "database/TdmMain.h"
#include "database/schema/GedcomNames.h"
#include "platform/db/Connection.h"

namespace kl {

namespace {

// The order is that of the column lists in both PERS_NAME statements: person, type, then nine
// texts, eleven values in all. A column added here must be added at the same position in the
// insert and the update.
db::Params nameParams(int persId, const PersNameRow& n)
{
    return {{{}, persId}, {{}, n.typeId}, {{}, n.surn}, {{}, n.givn}, {{}, n.midn}, {{}, n.npfx},
            {{}, n.nsfx}, {{}, n.nick},   {{}, n.spfx}, {{}, n.alia}, {{}, n.notes}};
}

// Empty texts are stored as texts, not null.
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

struct Table {
    const char* table;
    const char* key;
    const char* owner;
};

Table tableOf(CitationOwner o)
{
    switch (o) {
    case CitationOwner::Person: return {"PERS_SOUR", "PERS_SOUR_ID", "PERS_ID"};
    case CitationOwner::Family: return {"FAM_SOUR", "FAM_SOUR_ID", "FAM_ID"};
    case CitationOwner::Event: return {"PERS_EVEN_SOUR", "PERS_EVEN_SOUR_ID", "PERS_EVEN_ID"};
    case CitationOwner::Document: return {"DOC_SOUR", "DOC_SOUR_ID", "DOC_ID"};
    case CitationOwner::Place: return {"PLACE_SOUR", "PLACE_SOUR_ID", "PLACE_ID"};
    }
    // A value without a case ends up with the person's table, so a new owner kind needs its own
    // case above.
    return {"PERS_SOUR", "PERS_SOUR_ID", "PERS_ID"};
}

} // namespace

int AddPersName(TdmMain& dm, int persId, const PersNameRow& name)
{
    PersNameRow n = name;
    for (QString* s : {&n.surn, &n.givn, &n.midn, &n.npfx, &n.nsfx, &n.nick, &n.spfx, &n.alia, &n.notes})
        *s = text(*s);
    dm.ADOConnection.exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, "
                                         "SPFX, ALIA, NOTES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          nameParams(persId, n));
    return lastInsertedKey(dm.ADOConnection, QStringLiteral("PERS_NAME"), QStringLiteral("PERS_NAME_ID"));
}

void EditPersName(TdmMain& dm, int persNameId, int persId, const PersNameRow& name)
{
    PersNameRow n = name;
    for (QString* s : {&n.surn, &n.givn, &n.midn, &n.npfx, &n.nsfx, &n.nick, &n.spfx, &n.alia, &n.notes})
        *s = text(*s);
    db::Params p = nameParams(persId, n);
    p.push_back({{}, persNameId});
    dm.ADOConnection.exec(QStringLiteral("UPDATE PERS_NAME SET PERS_ID = ?, TYPE_ID = ?, SURN = ?, GIVN = ?, MIDN = ?, "
                                         "NPFX = ?, NSFX = ?, NICK = ?, SPFX = ?, ALIA = ?, NOTES = ? WHERE PERS_NAME_ID = ?"),
                          p);
}

void DeletePersName(TdmMain& dm, int persNameId)
{
    // The name goes with its citations and the form an imported file gave
    // it: nothing is left pointing at a name that is no more.
    db::Transaction t(dm.ADOConnection);
    dm.ADOConnection.exec(QStringLiteral("DELETE FROM PERS_NAME_SOUR WHERE PERS_NAME_ID = ?"), {{{}, persNameId}});
    deleteGedcomName(dm.ADOConnection, persNameId);
    dm.ADOConnection.exec(QStringLiteral("DELETE FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, persNameId}});
    // The three deletes take effect together here; a further step for the name belongs above this
    // line.
    t.commit();
}

QString citationKeyField(CitationOwner owner)
{
    return QString::fromLatin1(tableOf(owner).key);
}

int AddCitation(TdmMain& dm, CitationOwner owner, int ownerId, const CitationRow& c)
{
    // For a place the text becomes INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, ...). A certainty
    // that is null or does not convert to an integer is written as 0.
    const Table t = tableOf(owner);
    dm.ADOConnection.exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, ?, ?, ?)")
                              .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.owner)),
                          {{{}, ownerId}, {{}, c.sourId}, {{}, text(c.page)}, {{}, text(c.sourText)},
                           {{}, c.quay.isNull() ? 0 : c.quay.toInt()}});
    return lastInsertedKey(dm.ADOConnection, QString::fromLatin1(t.table), QString::fromLatin1(t.key));
}

void EditCitation(TdmMain& dm, CitationOwner owner, int citationId, int ownerId, const CitationRow& c)
{
    // The owner column is rewritten as well, so a citation can move to another record of the same
    // kind, but not to another kind, which has its own table.
    const Table t = tableOf(owner);
    dm.ADOConnection.exec(QStringLiteral("UPDATE %1 SET %2 = ?, SOUR_ID = ?, PAGE = ?, SOUR_TEXT = ?, QUAY = ? WHERE %3 = ?")
                              .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.owner), QString::fromLatin1(t.key)),
                          {{{}, ownerId}, {{}, c.sourId}, {{}, text(c.page)}, {{}, text(c.sourText)},
                           {{}, c.quay.isNull() ? 0 : c.quay.toInt()}, {{}, citationId}});
}

// The same number may exist in several citation tables, so the owner kind must be the one the key
// came from.
void DeleteCitation(TdmMain& dm, CitationOwner owner, int citationId)
{
    const Table t = tableOf(owner);
    dm.ADOConnection.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                          {{{}, citationId}});
}

} // namespace kl
