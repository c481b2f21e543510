#include "database/projects/KeptFiles.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

namespace {

void makeTable(db::Connection& master)
{
    master.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PROJ_KEEP (PROJ_KEEP_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PROJ_ID INTEGER, FILE_NAME TEXT)"));
    master.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_PROJ_KEEP_PROJ_ID ON PROJ_KEEP (PROJ_ID)"));
}

} // namespace

void recordKeptFiles(db::Connection& master, int projectId, const QStringList& names)
{
    if (names.isEmpty())
        return;
    makeTable(master);
    db::Statement st(master, QStringLiteral("INSERT INTO PROJ_KEEP (PROJ_ID, FILE_NAME) VALUES (?, ?)"));
    for (const QString& name : names) {
        st.reset();
        st.bind(1, projectId);
        st.bind(2, name);
        st.step();
    }
}

QSet<QString> keptFiles(db::Connection& master, int projectId)
{
    QSet<QString> names;
    if (!master.tableExists(QStringLiteral("PROJ_KEEP")))
        return names;
    db::Statement st(master, QStringLiteral("SELECT FILE_NAME FROM PROJ_KEEP WHERE PROJ_ID = ?"));
    st.bind(1, projectId);
    while (st.step())
        names.insert(st.text(0));
    return names;
}

void forgetKeptFiles(db::Connection& master, int projectId)
{
    if (master.tableExists(QStringLiteral("PROJ_KEEP")))
        master.exec(QStringLiteral("DELETE FROM PROJ_KEEP WHERE PROJ_ID = ?"), {{{}, projectId}});
}

} // namespace kl
