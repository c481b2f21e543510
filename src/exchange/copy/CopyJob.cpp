/*
 * Runs a copy or merge on database connections it opens itself and reports the outcome as a
 * JobResult. All sources are upgraded and counted first; then one transaction opens on the target
 * and copyProjectRows runs inside it for one source after another. These calls share one Progress
 * and add to one problem list. Failures and cancellation travel as exceptions, which unwind that
 * transaction before a handler fills in the result. The smaller functions vet a project file,
 * compare two paths and format the problems.
 */
#include "exchange/copy/CopyJob.h"

#include "common/strings/UIStrings.h"
#include "database/projects/InterruptedWork.h"
#include "database/projects/ProjectFileProblem.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kl::copy {

// The list from requiredTables covers sources and existing targets alike, so one check fits either
// role.
QString refuseProjectFile(const QString& file)
{
    const db::FileCheck check = db::checkDatabaseFile(file, requiredTables());
    if (check.ok())
        return {};
    return projectFileProblemText(file, check);
}

// Table PERS, key 17 and reason "x" become PERS, 17 and x with tabs between; no problems give an
// empty string. The reason is filled in last, so a "%1" inside it stays as text.
QString problemText(const QList<Problem>& problems)
{
    QStringList lines;
    for (const Problem& p : problems)
        lines << QStringLiteral("%1\t%2\t%3").arg(p.table).arg(p.sourceKey).arg(p.reason);
    return lines.join(QLatin1Char('\n'));
}

bool sameProjectFile(const QString& a, const QString& b)
{
    // Inode numbers are unique only within one device, so both fields must match. If either stat
    // fails, the absolute paths are compared as text, with links left unresolved.
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

JobResult runCopyJob(const JobOptions& o)
{
    JobResult result;
    Progress progress(o.progress);
    db::Connection master;
    db::Connection target;
    try {
        // A project never goes into itself: its rows would be read while they
        // are written, and a failure would roll back the source.
        for (const JobSource& s : o.sources)
            if (sameProjectFile(s.file, o.targetFile))
                throw Error(text::Format(GetUIString(sCopySameFile), {QDir::toNativeSeparators(s.file)}));
        ProjectUpgradeOptions upgrade;
        if (!o.masterPath.isEmpty()) {
            master.open(o.masterPath, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                        db::Connection::Threads::OneThread);
            upgrade.master = &master;
        }
        upgrade.templateDir = o.templateDir;
        if (!QFileInfo(o.targetFile).isFile())
            throw Error(text::Format(GetUIString(sWarnOpenProject), {QDir::toNativeSeparators(o.targetFile)}));
        target.open(o.targetFile, db::Connection::Mode::ReadWrite, db::Connection::Journal::Wal,
                    db::Connection::Threads::OneThread);
        upgradeProject(target, upgrade);
        // Each source is upgraded in place, then counted.
        std::vector<std::unique_ptr<db::Connection>> sources;
        int total = 0;
        for (const JobSource& s : o.sources) {
            auto c = std::make_unique<db::Connection>();
            // Opened for writing because the upgrade changes the source; the copy later only reads
            // it.
            c->open(s.file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep, db::Connection::Threads::OneThread);
            upgradeProject(*c, upgrade);
            total += progressSteps(*c);
            sources.push_back(std::move(c));
        }
        // One bar spans the whole run: two sources of 120 and 80 steps give a maximum of 200.
        progress.setMaximum(total);
        progress.flush();

        target.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // A negative size counts KiB, so this allows 262144 KiB, or 256 MiB, of page cache.
        target.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        // Declared after the connections, so it ends before they close. An exception before the
        // commit discards the rows of all sources, not just those of the one that failed.
        db::Transaction tr(target);
        if (o.began)
            o.began(workKeys(target));
        // A new target's indexes are built once at the end; an existing
        // target keeps its own, its rows may outnumber the source's.
        std::vector<QString> indexes;
        // Dropped inside the transaction, so a rollback brings the indexes back as well.
        if (o.newTarget)
            indexes = target.dropSecondaryIndexes();
        target.putSequencesFirst({QStringLiteral("DATES"), QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_EVEN"),
                                  QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS"), QStringLiteral("PERS_HIST"),
                                  QStringLiteral("CHILD"), QStringLiteral("PERS_FACT"), QStringLiteral("FAM"),
                                  QStringLiteral("FAM_HIST"), QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_NAME")});
        for (size_t i = 0; i < sources.size(); ++i) {
            db::Connection* source = sources[i].get();
            // One read transaction per source: it is read as one state.
            db::Transaction read(*source);
            EngineOptions e;
            e.source = source;
            e.target = &target;
            e.docFolder = o.docFolder;
            // The connections were added in the order of o.sources, one for each entry, so i picks
            // the same project in both lists.
            e.sourceDocFolder = o.sources[static_cast<int>(i)].docFolder;
            if (e.sourceDocFolder.isEmpty() && master.isOpen() && o.sources[static_cast<int>(i)].projId > 0)
                e.sourceDocFolder = master
                                        .scalar(QStringLiteral("SELECT DOC_PATH FROM PROJ WHERE PROJ_ID = ?"),
                                                {{{}, o.sources[static_cast<int>(i)].projId}})
                                        .toString();
            e.variant = o.variant;
            e.mode = o.mode;
            e.lines = o.lines;
            e.persons = o.persons;
            e.progress = &progress;
            e.cancel = o.cancel;
            e.atStep = o.atStep;
            result.problems += copyProjectRows(e);
        }
        if (!indexes.empty()) {
            target.exec(QStringLiteral("PRAGMA temp_store = FILE"));
            target.createIndexes(indexes);
        }
        // Last look at the flag: a cancel that arrives later no longer stops the commit.
        if (o.cancel && o.cancel->load())
            throw Cancelled();
        // Counts the whole target: 200 persons already there and 50 copied give 250.
        result.persons = target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        // Mark and rows become permanent together. If the run dies between the commit and
        // clearWorkMark, the mark left behind shows that the rows were saved.
        if (!o.workMark.isEmpty())
            writeWorkMark(target, o.workMark);
        tr.commit();
        // Set directly after the commit, so an exception from the later callbacks or the clearing
        // still leaves ok true, with its message in error.
        result.ok = true;
        if (o.atStep)
            o.atStep(QStringLiteral("saved"));
        if (o.committed)
            o.committed();
        if (!o.workMark.isEmpty())
            clearWorkMark(target, o.workMark);
        if (o.atStep)
            o.atStep(QStringLiteral("committed"));
    } catch (const Cancelled&) {
        // Cancelled derives from std::exception, so this handler must come before the general one.
        // The error text stays empty.
        result.cancelled = true;
    } catch (const std::exception& e) {
        result.error = messageOf(e);
        result.stackTrace = stackTraceOf(e);
    }
    // The problems describe rows of a copy that was not kept, so they are dropped with it.
    if (!result.ok)
        result.problems.clear();
    target.close();
    return result;
}

} // namespace kl::copy
