#include "database/newproject/NewProject.h"

#include "common/strings/UIStrings.h"
#include "common/utils/WorkRecord.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kl {

namespace {

QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString formatted(LocRes key, const QString& arg)
{
    return GetUIString(key).replace(QStringLiteral("%s"), arg);
}

void writeProjectConfig(const NewProjectDetails& details, const QString& file)
{
    db::Connection project;
    project.open(file);
    db::Transaction tr(project);
    const QString update = QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?");
    const QString insert = QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)");
    const std::pair<QString, QString> rows[] = {{QStringLiteral("NAME"), details.name},
                                                {QStringLiteral("NOTES"), details.notes},
                                                {QStringLiteral("LANG"), QString::number(details.langId)}};
    for (const auto& [name, value] : rows)
        if (project.exec(update, {{{}, value}, {{}, name}}) == 0)
            project.exec(insert, {{{}, name}, {{}, value}});
    tr.commit();
}

} // namespace

void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    for (const QString& suffix : db::sideFileSuffixes())
        QFile::remove(path + suffix);
}

QString documentFolderProblem(db::Connection& master, const QString& folder, const QString& projectFile)
{
    const auto same = [](const QString& path) {
        const QFileInfo fi(QDir::fromNativeSeparators(path));
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
    };
    const QString mine = same(folder);
    const QString refused = text::Format(GetUIString(sDocFolderHoldsProject), {QDir::toNativeSeparators(folder)});
    if (folder.trimmed().isEmpty())
        return {};
    QStringList holders;
    if (!projectFile.isEmpty())
        holders << QFileInfo(QDir::fromNativeSeparators(projectFile)).absolutePath();
    holders << master.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                             {{{}, QStringLiteral("PROJ_PATH")}})
                   .toString();
    {
        db::Statement st(master, QStringLiteral("SELECT FILE_NAME FROM PROJ"));
        while (st.step())
            if (!st.text(0).trimmed().isEmpty())
                holders << QFileInfo(QDir::fromNativeSeparators(st.text(0))).absolutePath();
    }
    for (const QString& holder : std::as_const(holders))
        if (!holder.trimmed().isEmpty() && same(holder) == mine)
            return refused;
    // A project file or a side file of any database, in any case.
    if (QFileInfo(mine).isDir())
        for (const QString& name : QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (name.endsWith(QLatin1String(".kldb"), Qt::CaseInsensitive) || db::isSideFileName(name))
                return refused;
    return {};
}

namespace {

void checkFileFree(const QString& file)
{
    // A journal or log left under the new file's name would be played back
    // into the new project at its first open.
    if (QFileInfo::exists(file) || !db::sideFilesOf(file).isEmpty())
        throw ProjectFileExists(GetUIString(sWarnFileExist));
}

// Refuses a documents folder that holds projects and a file name that is
// taken (or has a journal or log beside it).
void checkNewProject(db::Connection& master, const NewProjectDetails& details, const QString& file)
{
    if (const QString problem = documentFolderProblem(master, details.folder, details.file); !problem.isEmpty())
        throw Error(problem);
    checkFileFree(file);
}

// Makes `file` a whole copy of the template of the details' language with
// the project's CONFIG rows, and the documents folder when missing. On
// failure what it made is removed and the error propagates.
void makeProjectFiles(db::Connection& master, const QString& templateDir, const NewProjectDetails& details,
                      const QString& file, NewProjectMade& made)
{
    bool copied = false;
    try {
        const QString fileDb =
            master.scalar(QStringLiteral("SELECT FILE_DB FROM LANG WHERE LANG_ID = ?"), {{{}, details.langId}}).toString();
        made.langCode =
            master.scalar(QStringLiteral("SELECT LANG_CODE FROM LANG WHERE LANG_ID = ?"), {{{}, details.langId}}).toString();
        const QString source = withSlash(templateDir) + fileDb;
        const bool plainName = !fileDb.isEmpty() && !fileDb.contains(QLatin1Char('/')) && !fileDb.contains(QLatin1Char('\\'))
                               && !fileDb.contains(QLatin1String(".."));
        if (!plainName || !QFileInfo(source).isFile())
            throw Error(formatted(sWarnProj6, QDir::toNativeSeparators(source)));
        {
            // The copy comes from a read-only connection, whole and consistent;
            // VACUUM INTO refuses to overwrite an existing file.
            db::Connection tpl;
            tpl.open(source, db::Connection::Mode::ReadOnly);
            // The target is created here, exclusively and owner-only, so that a file
            // another program made meanwhile is never written over nor removed:
            // only a file this routine created is ever removed again.
            QString why;
            if (!createOwnerOnlyFile(file, &why)) {
                if (QFileInfo::exists(file))
                    throw ProjectFileExists(GetUIString(sWarnFileExist));
                throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), why));
            }
            copied = true;
            // VACUUM INTO fills the empty file this routine owns.
            tpl.exec(QStringLiteral("VACUUM INTO ?"), {{{}, file}});
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (!QFileInfo(details.folder).isDir()) {
            // The documents folder is the owner's only, like the project file.
            if (QFileInfo::exists(details.folder) || !createOwnerOnlyFolder(details.folder))
                throw Error(formatted(sWarnProj5, QDir::toNativeSeparators(details.folder)));
            made.madeFolder = true;
        }
        writeProjectConfig(details, file);
    } catch (...) {
        if (copied)
            removeDatabaseFile(file);
        if (made.madeFolder)
            QDir().rmdir(details.folder);
        made.madeFolder = false;
        throw;
    }
}

int insertProjectRow(db::Connection& master, const NewProjectDetails& details, int persons)
{
    master.exec(QStringLiteral(
                    "INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, PERS_COUNT, "
                    "CREATE_DATE) VALUES (0, ?, ?, ?, ?, ?, 0, ?, now())"),
                {{{}, details.name}, {{}, details.file}, {{}, details.folder}, {{}, details.notes}, {{}, details.langId},
                 {{}, persons}});
    return static_cast<int>(master.lastInsertId());
}

const QString kPendingSuffix = QStringLiteral(".kl-part");

} // namespace

NewProjectMade createProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details,
                              const std::function<void()>& beforeListed)
{
    // Made whole under a temporary name like any project the program fills:
    // a run killed meanwhile leaves no file under the chosen name, and the
    // next start removes what it left (no word is said: nothing was in it).
    WorkNote note;
    note.kind = QStringLiteral("new");
    note.target = details.name;
    note.finalFile = details.file;
    note.buildFile = pendingBuildFile(details.file);
    note.madeFolder = QFileInfo(details.folder).isDir() ? QString() : details.folder;
    const WorkRecord record(note);
    const PendingProject pending = startPendingProject(master, templateDir, details, note.buildFile);
    NewProjectMade made;
    try {
        if (beforeListed)
            beforeListed();
        made.projId = finishPendingProject(master, pending, 0);
    } catch (...) {
        dropPendingProject(pending);
        throw;
    }
    made.madeFolder = pending.madeFolder;
    made.langCode = pending.langCode;
    return made;
}

QString pendingBuildFile(const QString& finalFile)
{
    const QFileInfo fi(finalFile);
    const QString tag = QString::number(QRandomGenerator::global()->generate64() % 2176782336ULL, 36);
    return fi.dir().filePath(QLatin1Char('.') + fi.fileName() + QLatin1Char('.') + tag + kPendingSuffix);
}

bool isPendingBuildFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(QLatin1Char('.')) && name.endsWith(kPendingSuffix);
}

PendingProject startPendingProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details,
                                   const QString& buildFile)
{
    checkNewProject(master, details, details.file);
    checkFileFree(buildFile);
    NewProjectMade made;
    makeProjectFiles(master, templateDir, details, buildFile, made);
    PendingProject p;
    p.details = details;
    p.buildFile = buildFile;
    p.madeFolder = made.madeFolder;
    p.langCode = made.langCode;
    return p;
}

int finishPendingProject(db::Connection& master, const PendingProject& p, int persons)
{
    // A side file stays under the name it was written for: SQLite would
    // never find it again beside the final name.
    if (const QStringList side = db::sideFilesOf(p.buildFile); !side.isEmpty())
        throw Error(QStringLiteral("%1 is still in use").arg(QDir::toNativeSeparators(side.front())));
    const QByteArray from = QFile::encodeName(p.buildFile);
    const QByteArray to = QFile::encodeName(p.details.file);
    // A second name first, never over another file: until the row is
    // written the file keeps its temporary name as well, and a start after a
    // kill tells by the two names that the final one is this run's.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST)
            throw ProjectFileExists(GetUIString(sWarnFileExist));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
            throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(p.details.file),
                                                     QString::fromLocal8Bit(std::strerror(errno))));
    }
    int projId = 0;
    try {
        db::Transaction tr(master);
        projId = insertProjectRow(master, p.details, persons);
        tr.commit();
    } catch (...) {
        if (QFileInfo::exists(p.buildFile))
            QFile::remove(p.details.file);
        else
            QFile::rename(p.details.file, p.buildFile);
        throw;
    }
    QFile::remove(p.buildFile);
    return projId;
}

void dropPendingProject(const PendingProject& p)
{
    if (!p.buildFile.isEmpty())
        removeDatabaseFile(p.buildFile);
    if (p.madeFolder && !p.details.folder.isEmpty()) {
        const QFileInfo info(p.details.folder);
        // Never through a link: only the folder this run made, and what is in it.
        if (info.isDir() && !info.isSymLink())
            QDir(p.details.folder).removeRecursively();
    }
}

void dropProject(db::Connection& master, int projId, const QString& file, const QString& folder, bool removeFolder)
{
    if (projId > 0)
        master.exec(QStringLiteral("DELETE FROM PROJ WHERE PROJ_ID = ?"), {{{}, projId}});
    if (!file.isEmpty())
        removeDatabaseFile(file);
    if (removeFolder && !folder.isEmpty()) {
        const QFileInfo info(folder);
        // Never through a link: only the folder this run made, and what is in it.
        if (info.isDir() && !info.isSymLink())
            QDir(folder).removeRecursively();
    }
}

} // namespace kl
