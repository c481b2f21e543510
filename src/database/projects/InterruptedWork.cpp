#include "database/projects/InterruptedWork.h"

#include "common/strings/UIStrings.h"
#include "database/newproject/NewProject.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kl {

namespace {

bool sameEntry(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Removes a folder the work made, never through a link.
void removeMadeFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isDir() && !info.isSymLink())
        QDir(folder).removeRecursively();
}

bool registered(db::Connection& master, const QString& file)
{
    return master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE FILE_NAME = ?"), {{{}, file}}).toInt() > 0;
}

// A new project that never came into the list: its file under the temporary
// name (and the final name, when the run had given it that name already and
// died before the row), with the documents folder made for it. True when
// nothing of it was kept.
bool dropUnlisted(db::Connection& master, const WorkNote& n)
{
    if (!n.finalFile.isEmpty() && registered(master, n.finalFile)) {
        // Whole and listed: only the second name of the file goes.
        if (isPendingBuildFile(n.buildFile) && sameEntry(n.buildFile, n.finalFile))
            QFile::remove(n.buildFile);
        return false;
    }
    if (isPendingBuildFile(n.buildFile)) {
        if (!n.finalFile.isEmpty() && sameEntry(n.buildFile, n.finalFile))
            removeDatabaseFile(n.finalFile);
        removeDatabaseFile(n.buildFile);
    }
    removeMadeFolder(n.madeFolder);
    return true;
}

// Reads the persons an existing project holds now into its PROJ row: the
// run may have died between its commit and the row's update.
void recount(db::Connection& master, int projectId)
{
    const QString file =
        master.scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ? AND IS_EXAMPLE = 0"), {{{}, projectId}})
            .toString();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    try {
        db::Connection project;
        // Read-write without create, as a check opens it: SQLite's own
        // recovery of the run's journal or log happens here.
        project.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
        project.exec(QStringLiteral("PRAGMA query_only=1"));
        const int persons = project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        project.close();
        master.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"), {{{}, persons}, {{}, projectId}});
    } catch (const Error&) {
        // A file that cannot be read keeps its count; opening it says why.
    }
}

QString told(const WorkNote& n, bool lost)
{
    const bool existing = n.projectId > 0;
    if (n.kind == QLatin1String("import")) {
        if (!existing)
            return lost ? text::Format(GetUIString(sWorkImportLost), {n.subject}) : QString();
        return text::Format(GetUIString(n.committed ? sWorkImportSaved : sWorkImportUndone), {n.subject, n.target});
    }
    if (n.kind == QLatin1String("copy"))
        return lost ? text::Format(GetUIString(sWorkCopyLost), {n.subject}) : QString();
    if (n.kind == QLatin1String("merge")) {
        if (!existing)
            return lost ? text::Format(GetUIString(sWorkMergeLost), {n.subject}) : QString();
        return text::Format(GetUIString(n.committed ? sWorkMergeSaved : sWorkMergeUndone), {n.subject, n.target});
    }
    if (n.kind == QLatin1String("sync")) {
        if (!existing)
            return lost ? text::Format(GetUIString(sWorkSyncLost), {n.subject}) : QString();
        return text::Format(GetUIString(n.committed ? sWorkSyncSaved : sWorkSyncUndone), {n.subject, n.target});
    }
    if (n.kind == QLatin1String("site"))
        return lost ? GetUIString(sWorkSiteLost) : QString();
    // A PDF is written under another name (or in the run folder, which
    // the start removes) and takes its own only when whole.
    if (n.kind == QLatin1String("pdf"))
        return text::Format(GetUIString(sWorkPdfLost), {n.subject});
    // So are a report's Word and Excel files.
    if (n.kind == QLatin1String("doc") || n.kind == QLatin1String("xls") || n.kind == QLatin1String("xlsx"))
        return text::Format(GetUIString(sWorkReportFileLost), {n.subject});
    return {};
}

} // namespace

QStringList recoverInterruptedWork(db::Connection& master, const QList<WorkNote>& notes)
{
    QStringList lines;
    for (const WorkNote& n : notes) {
        bool lost = false;
        if (n.kind == QLatin1String("site")) {
            // The site folder comes under its final name only when whole.
            lost = true;
            removeMadeFolder(n.buildDir);
            removeMadeFolder(n.scratchDir);
        } else if (n.projectId > 0) {
            recount(master, n.projectId);
        } else if (!n.buildFile.isEmpty()) {
            lost = dropUnlisted(master, n);
        }
        const QString line = told(n, lost);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QStringList recoverInterruptedWork(db::Connection& master)
{
    return recoverInterruptedWork(master, takeInterruptedWork());
}

} // namespace kl
