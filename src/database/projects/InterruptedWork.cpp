#include "database/projects/InterruptedWork.h"

#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"
#include "database/newproject/NewProject.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace kl {

namespace {

// The CONFIG row of the work mark.
QString workMarkName()
{
    return QStringLiteral("WORK_SAVED");
}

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
// run may have died between its commit and the row's update. Whether the
// work's rows were committed is read from the project itself, since the kill
// may have come between the commit and the note that says so. Returns the
// persons, -1 when the project cannot be read.
int recount(db::Connection& master, WorkNote& n)
{
    const int projectId = n.projectId;
    const QString file =
        master.scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ? AND IS_EXAMPLE = 0"), {{{}, projectId}})
            .toString();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return -1;
    try {
        db::Connection project;
        // Read-write without create, as a check opens it: SQLite's own
        // recovery of the run's journal or log happens here.
        project.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
        project.exec(QStringLiteral("PRAGMA query_only=1"));
        const int persons = project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        if (!n.mark.isEmpty() && hasWorkMark(project, n.mark))
            n.committed = true;
        // Notes of runs before the mark: a larger key sum shows the commit.
        if (n.keysBefore >= 0 && workKeys(project) > n.keysBefore)
            n.committed = true;
        project.close();
        master.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"), {{{}, persons}, {{}, projectId}});
        return persons;
    } catch (const Error&) {
        // A file that cannot be read keeps its count; opening it says why.
    }
    return -1;
}

// The scratch folders of dead imports inside an existing project's documents
// folder, without waiting for the project to be opened.
void removeImportScratch(const WorkNote& n)
{
    if (n.kind == QLatin1String("import") && !n.scratchDir.isEmpty())
        removeDeadImportScratch(QFileInfo(n.scratchDir).absolutePath());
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

QString newWorkMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void writeWorkMark(db::Connection& project, const QString& mark)
{
    if (project.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"), {{{}, mark}, {{}, workMarkName()}})
        == 0)
        project.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"), {{{}, workMarkName()}, {{}, mark}});
}

void clearWorkMark(db::Connection& project, const QString& mark)
{
    // The work is saved whatever becomes of this: a mark left behind names
    // no note, and the next work's mark takes its row.
    try {
        project.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = ? AND PARAM_VALUE = ?"),
                     {{{}, workMarkName()}, {{}, mark}});
    } catch (const std::exception& e) {
        qWarning("The work mark stays in the project: %s", e.what());
    }
}

bool hasWorkMark(db::Connection& project, const QString& mark)
{
    return project.tableExists(QStringLiteral("CONFIG"))
        && project
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = ? AND PARAM_VALUE = ?"),
                           {{{}, workMarkName()}, {{}, mark}})
                   .toInt()
               > 0;
}

qint64 workKeys(db::Connection& project)
{
    return project.scalar(QStringLiteral("SELECT COALESCE(SUM(seq), 0) FROM sqlite_sequence")).toLongLong();
}

QStringList recoverInterruptedWork(db::Connection& master, const QList<WorkNote>& notes)
{
    QStringList lines;
    for (WorkNote n : notes) {
        bool lost = false;
        int persons = -1;
        if (n.kind == QLatin1String("site")) {
            // The site folder comes under its final name only when whole.
            lost = true;
            removeMadeFolder(n.buildDir);
            removeMadeFolder(n.scratchDir);
        } else if (n.projectId > 0) {
            removeImportScratch(n);
            persons = recount(master, n);
        } else if (!n.buildFile.isEmpty()) {
            lost = dropUnlisted(master, n);
        }
        QString line = told(n, lost);
        // What the project holds now, so that nobody imports the file again.
        if (!line.isEmpty() && persons >= 0)
            line += QLatin1Char(' ') + text::Format(GetUIString(sWorkProjectHolds), {n.target, persons});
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
