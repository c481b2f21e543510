#include "database/projects/KeptFiles.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kl {

namespace {

const QString kOwnTable = QStringLiteral("OWN_FILE");

void makeTable(db::Connection& master)
{
    master.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PROJ_KEEP (PROJ_KEEP_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PROJ_ID INTEGER, FILE_NAME TEXT)"));
    master.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_PROJ_KEEP_PROJ_ID ON PROJ_KEEP (PROJ_ID)"));
}

void makeOwnTable(db::Connection& project)
{
    project.exec(QStringLiteral("CREATE TABLE OWN_FILE (OWN_FILE_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "FILE_NAME TEXT NOT NULL, FILE_SIZE INTEGER, FILE_TIME INTEGER)"));
    project.exec(QStringLiteral("CREATE UNIQUE INDEX IX_OWN_FILE_FILE_NAME ON OWN_FILE (FILE_NAME)"));
}

// The plain name a stored path ends in (either separator).
QString lastPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

void writeOwned(db::Connection& project, const QString& name, const FileStamp& stamp)
{
    project.exec(QStringLiteral("INSERT OR REPLACE INTO OWN_FILE (FILE_NAME, FILE_SIZE, FILE_TIME) VALUES (?, ?, ?)"),
                 {{{}, name}, {{}, stamp.size}, {{}, stamp.modifiedNs}});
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

void recordOwnedFile(db::Connection& project, const QString& path, const QString& folder)
{
    const std::optional<FileStamp> stamp = stampInsideFolder(path, folder);
    if (!stamp)
        return; // not there to own: a delete will keep whatever comes under the name
    if (!project.tableExists(kOwnTable)) {
        // The files the rows name so far were the project's before it kept a record.
        QSet<QString> named;
        if (project.tableExists(QStringLiteral("DOC"))) {
            db::Statement st(project, QStringLiteral("SELECT FILE_PATH, FILE_PATH_BACK FROM DOC"));
            while (st.step())
                for (int column : {0, 1})
                    if (const QString name = lastPart(st.text(column)); !name.isEmpty())
                        named.insert(name);
        }
        makeOwnTable(project);
        for (const QString& name : std::as_const(named))
            writeOwned(project, name, FileStamp{});
    }
    writeOwned(project, QFileInfo(path).fileName(), *stamp);
}

void startOwnedRecord(db::Connection& project, const QString& folder, const QStringList& names)
{
    project.exec(QStringLiteral("DROP TABLE IF EXISTS OWN_FILE"));
    makeOwnTable(project);
    for (const QString& name : names)
        if (const std::optional<FileStamp> stamp = stampInsideFolder(folder + QLatin1Char('/') + name, folder))
            writeOwned(project, name, *stamp);
}

void forgetOwnedFile(db::Connection& project, const QString& name)
{
    if (project.tableExists(kOwnTable))
        project.exec(QStringLiteral("DELETE FROM OWN_FILE WHERE FILE_NAME = ?"), {{{}, name}});
}

ProjectFileRule::ProjectFileRule(db::Connection& project, QSet<QString> userFiles) : user_(std::move(userFiles))
{
    recorded_ = project.tableExists(kOwnTable);
    if (!recorded_)
        return;
    db::Statement st(project, QStringLiteral("SELECT FILE_NAME, FILE_SIZE, FILE_TIME FROM OWN_FILE"));
    while (st.step())
        owned_.insert(st.text(0), FileStamp{st.isNull(1) ? -1 : st.int64(1), st.int64(2)});
}

bool ProjectFileRule::remove(const QString& path, const QString& folder) const
{
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || user_.contains(name))
        return false;
    if (!recorded_)
        return removeInsideFolder(path, folder);
    const auto it = owned_.constFind(name);
    if (it == owned_.constEnd())
        return false;
    // What the program put there lies in the folder itself.
    if (it->size >= 0 && QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        return false;
    return removeInsideFolder(path, folder, it->size < 0 ? nullptr : &*it);
}

} // namespace kl
