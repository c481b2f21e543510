#include "database/schema/GedcomLines.h"

#include "database/schema/GedcomTexts.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id)
{
    // The forms its notes were written in go with them: a record made later
    // under the same key holds notes of its own.
    deleteGedcomTexts(c, kind, id);
    // A project no open has brought up to date may lack the table: it then
    // keeps no lines either.
    if (!c.tableExists(QString::fromLatin1(kGedcomLinesTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_LINES WHERE REC_KIND = ? AND REC_ID = ?"),
           {{{}, QString::fromLatin1(kind)}, {{}, id}});
    // A NOTE record it pointed to no longer points back to it (a record made
    // later under the same key did not point there); the row stays, pointing
    // to no one, so the note still leaves as a pointer only where a file had one.
    c.exec(QStringLiteral("UPDATE GEDCOM_LINES SET LINES = '1 NOTE' WHERE REC_KIND = 'NOTE' AND REC_ID = 0 AND ORD = ? "
                          "AND LINES = ?"),
           {{{}, kGedcomNotePointerOrd}, {{}, QStringLiteral("1 NOTE @%1:%2@").arg(QString::fromLatin1(kind)).arg(id)}});
}

std::vector<GedcomLinesRow> gedcomLinesOf(db::Connection& c, const char* kind, qint64 id)
{
    std::vector<GedcomLinesRow> out;
    if (!c.tableExists(QString::fromLatin1(kGedcomLinesTable)))
        return out;
    db::Statement st(c, QStringLiteral("SELECT HOLDER, LINES FROM GEDCOM_LINES WHERE REC_KIND = ? AND REC_ID = ? "
                                       "ORDER BY GEDCOM_LINES_ID"));
    st.bind(1, QString::fromLatin1(kind));
    st.bind(2, id);
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

} // namespace kl
