#include "database/newproject/NewProject.h"

#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void writeProjectConfig(const NewProjectDetails& details)
{
    db::Connection project;
    project.open(details.file);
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

NewProjectMade createProject(db::Connection& master, const QString& templateDir, const NewProjectDetails& details)
{
    if (const QString problem = documentFolderProblem(master, details.folder, details.file); !problem.isEmpty())
        throw Error(problem);
    // A journal or log left under the new file's name would be played back
    // into the new project at its first open.
    if (QFileInfo::exists(details.file) || !db::sideFilesOf(details.file).isEmpty())
        throw ProjectFileExists(GetUIString(sWarnFileExist));
    NewProjectMade made;
    bool copied = false;
    db::Transaction tr(master);
    try {
        master.exec(QStringLiteral(
                        "INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, PERS_COUNT, "
                        "CREATE_DATE) VALUES (0, ?, ?, ?, ?, ?, 0, 0, now())"),
                    {{{}, details.name}, {{}, details.file}, {{}, details.folder}, {{}, details.notes}, {{}, details.langId}});
        made.projId = static_cast<int>(master.lastInsertId());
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
            if (!createOwnerOnlyFile(details.file, &why)) {
                if (QFileInfo::exists(details.file))
                    throw ProjectFileExists(GetUIString(sWarnFileExist));
                throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(details.file), why));
            }
            copied = true;
            // VACUUM INTO fills the empty file this routine owns.
            tpl.exec(QStringLiteral("VACUUM INTO ?"), {{{}, details.file}});
            QFile::setPermissions(details.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        if (!QFileInfo(details.folder).isDir()) {
            // The documents folder is the owner's only, like the project file.
            if (QFileInfo::exists(details.folder) || !createOwnerOnlyFolder(details.folder))
                throw Error(formatted(sWarnProj5, QDir::toNativeSeparators(details.folder)));
            made.madeFolder = true;
        }
        writeProjectConfig(details);
        tr.commit();
        return made;
    } catch (...) {
        tr.rollback();
        if (copied)
            removeDatabaseFile(details.file);
        if (made.madeFolder)
            QDir().rmdir(details.folder);
        throw;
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
