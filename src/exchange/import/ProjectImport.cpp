#include "exchange/import/ProjectImport.h"

#include "common/strings/UIStrings.h"
#include "database/newproject/NewProject.h"
#include "database/projects/KeptFiles.h"
#include "database/projects/ProjectFileProblem.h"
#include "database/schema/ReceivedSchema.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariant>

#include <cxxabi.h>
#include <typeinfo>

namespace kl::gedcom {

namespace {

// What a project file must hold before the program reads it.
const QStringList& projectTables()
{
    static const QStringList tables = {QStringLiteral("CONFIG"), QStringLiteral("PERS"), QStringLiteral("DOC")};
    return tables;
}

QString errorLine(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString cls = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    std::free(name);
    return text::Format(GetUIString(sImportText24), {cls, messageOf(e)});
}

QString lastPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString canonical(const QString& path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).canonicalFilePath();
}

// The message for a file that is no project of ours (empty when it is one),
// checked on a connection of its own that writes nothing.
QString fileProblem(const QString& file, int timeLimitMs)
{
    const db::FileCheck check = db::checkDatabaseFile(file, projectTables(), true, timeLimitMs);
    return check.ok() ? QString() : projectFileProblemText(file, check);
}

// The message for a received file with side files beside it (empty when it
// has none): SQLite would play them back at the first open, so the file is
// not opened at all.
QString sideFilesProblem(const QString& file)
{
    QStringList names;
    for (const QString& side : db::sideFilesOf(file))
        names << QFileInfo(side).fileName();
    if (names.isEmpty())
        return {};
    return text::Format(GetUIString(sImportSideFiles), {QDir::toNativeSeparators(file), names.join(QStringLiteral(", "))});
}

// `name`, or "name (Copy k)" with the first k no listed project uses.
QString freeProjectName(db::Connection& master, const QString& name)
{
    auto taken = [&](const QString& candidate) {
        return master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE UCASE(PROJ_NAME) = UCASE(?)"), {{{}, candidate}})
                   .toInt()
               > 0;
    };
    if (!taken(name))
        return name;
    for (int k = 1;; ++k) {
        const QString candidate = name + QStringLiteral(" (Copy %1)").arg(k);
        if (!taken(candidate))
            return candidate;
    }
}

// Registers the database `file`; throws on any failure. With `unpacked`, a
// document row is pointed only at a file of that set (the files this run
// unpacked); the others keep no file.
// Whether `folder` is the received project's own documents folder: it lies
// beside the project file and holds nothing but plain files its rows name.
// Any other folder (the user's "Pictures") brings nothing to the project.
bool ownDocumentFolder(const QString& file, const QString& folder, const QSet<QString>& named)
{
    const QString parent = canonical(QFileInfo(QDir::fromNativeSeparators(folder)).absolutePath());
    if (parent.isEmpty() || parent != canonical(QFileInfo(file).absolutePath()))
        return false;
    QDirIterator it(QDir::fromNativeSeparators(folder), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink() || !entry.isFile() || !named.contains(entry.fileName()))
            return false;
    }
    return true;
}

int registerProject(db::Connection& master, const QString& file, const QString& docFolder, int timeLimitMs,
                    const QSet<QString>* unpacked, QStringList* links)
{
    // Nothing of the file's own schema stays: its constraints, defaults,
    // indexes, triggers and views would act at every later open, where the
    // limits of a received file no longer hold.
    rebuildReceivedProject(file, timeLimitMs);
    db::Connection project;
    project.setReceived(true);
    project.open(file);
    // A received file may hold queries that never end.
    project.setTimeLimit(timeLimitMs);
    auto config = [&](const char* name) {
        return project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                              {{{}, QString::fromLatin1(name)}});
    };
    QString name;
    QString notes;
    QSet<QString> named; // file names the rows point at
    bool own = false;    // the folder is the project's own
    int persons = 0;
    bool numeric = false;
    int lang = 0;
    {
        db::Transaction tr(project);
        name = config("NAME").toString().trimmed();
        notes = config("NOTES").toString();
        lang = config("LANG").toString().trimmed().toInt(&numeric);
        persons = project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        // A path of no value stays so: the import changes only what it moves.
        std::vector<std::tuple<qint64, QVariant, QVariant>> docs;
        {
            db::Statement st(project, QStringLiteral("SELECT DOC_ID, FILE_PATH, FILE_PATH_BACK FROM DOC"));
            while (st.step())
                docs.emplace_back(st.int64(0), st.isNull(1) ? QVariant() : QVariant(st.text(1)),
                                  st.isNull(2) ? QVariant() : QVariant(st.text(2)));
        }
        const QString base = QDir::fromNativeSeparators(docFolder);
        // A documents folder that is a link, or lies behind one below the
        // project file's folder, leads anywhere (an unpacked "Family_files"
        // pointing at the user's keys or pictures): it is listed and no row
        // keeps a file through it.
        const bool linked = checkFolderWay(base, QFileInfo(file).absolutePath()) == FileRefusal::Link;
        if (linked && links)
            links->append(base);
        auto moved = [&](const QString& p) {
            const QString last = lastPart(p);
            if (linked || p.isEmpty() || last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
                return QString();
            const QString path = base + QLatin1Char('/') + last;
            if (unpacked && !unpacked->contains(canonical(path)))
                return QString();
            // A row never points at a link: its target could be any file of the user's.
            if (QFileInfo(path).isSymLink()) {
                if (links && !links->contains(path))
                    links->append(path);
                return QString();
            }
            named.insert(last);
            return path;
        };
        auto movedValue = [&](const QVariant& p) { return p.isNull() ? QVariant() : QVariant(moved(p.toString())); };
        for (const auto& [id, path, back] : docs)
            project.exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_PATH_BACK = ? WHERE DOC_ID = ?"),
                         {{{}, movedValue(path)}, {{}, movedValue(back)}, {{}, id}});
        // The files it brings: those the rows name in a folder of its own, as
        // they are now (a received record of its own is never taken).
        own = !linked && (unpacked || ownDocumentFolder(file, docFolder, named));
        startOwnedRecord(project, base, own ? QStringList(named.cbegin(), named.cend()) : QStringList());
        tr.commit();
    }
    // Registered in a folder that is not its own, the project brings none of
    // the files there: the ones its rows name are recorded as the user's.
    QStringList kept;
    if (!own) {
        for (const QString& name : std::as_const(named)) {
            const QFileInfo there(QDir(QDir::fromNativeSeparators(docFolder)).filePath(name));
            if (there.exists() || there.isSymLink())
                kept << name;
        }
    }
    project.setTimeLimit(0);
    project.close();
    if (!numeric || lang <= 0
        || master.scalar(QStringLiteral("SELECT COUNT(*) FROM LANG WHERE LANG_ID = ?"), {{{}, lang}}).toInt() == 0)
        lang = 1;
    // A project without a name of its own is known by its file's.
    if (name.isEmpty())
        name = QFileInfo(file).completeBaseName();
    db::Transaction tr(master);
    name = freeProjectName(master, name);
    master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, "
                               "PERS_COUNT, CREATE_DATE) VALUES (0, ?, ?, ?, ?, ?, 0, ?, now())"),
                {{{}, name}, {{}, file}, {{}, docFolder}, {{}, notes}, {{}, lang}, {{}, persons}});
    const int id = static_cast<int>(master.lastInsertId());
    recordKeptFiles(master, id, kept);
    tr.commit();
    return id;
}

bool alreadyListed(db::Connection& master, const QString& file)
{
    const QString mine = QFileInfo(file).canonicalFilePath();
    db::Statement st(master, QStringLiteral("SELECT FILE_NAME FROM PROJ"));
    while (st.step()) {
        const QString other = canonical(st.text(0));
        if (!other.isEmpty() && other == mine)
            return true;
    }
    return false;
}

// Whether `folder` is the documents folder of a listed project, or the
// common projects folder: a project given it would delete others' files.
bool folderOfOthers(db::Connection& master, const QString& folder)
{
    const QString mine = canonical(folder);
    if (mine.isEmpty())
        return false;
    {
        db::Statement st(master, QStringLiteral("SELECT DOC_PATH FROM PROJ"));
        while (st.step())
            if (canonical(st.text(0)) == mine)
                return true;
    }
    const QVariant shared = master.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                          {{{}, QStringLiteral("PROJ_PATH")}});
    return !shared.isNull() && canonical(shared.toString()) == mine;
}

// What a project archive holds: its one database at the top level and its
// documents folder, named by the first part of the entries of two parts.
struct ArchiveLayout {
    QString dbName;
    QString docsName; // empty: the archive has no documents folder
    QString error;    // why it is refused: it holds more than that

    // Whether the entry `name` is the database or lies in the documents folder.
    bool takes(const QString& name) const
    {
        const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 1 && parts[0] == dbName && !name.endsWith(QLatin1Char('/')))
            return true;
        return !docsName.isEmpty() && !parts.isEmpty() && parts[0] == docsName
               && (parts.size() > 1 || name.endsWith(QLatin1Char('/')));
    }
};

bool isDatabaseEntry(const zip::EntryInfo& e, const QStringList& parts)
{
    return parts.size() == 1 && !e.isDir && !e.name.endsWith(QLatin1Char('/'))
           && parts[0].endsWith(QLatin1String(".kldb"), Qt::CaseInsensitive);
}

// Reads the layout; an archive with two databases or with anything outside
// the database and its documents folder is refused whole (a stranger's
// journal, log or thousands of files are never unpacked beside the user's
// projects). Throws on an unsafe entry name or a link.
ArchiveLayout readLayout(const std::vector<zip::EntryInfo>& entries)
{
    ArchiveLayout layout;
    QString firstFolder;
    for (const zip::EntryInfo& e : entries) {
        if (!zip::isSafeEntryName(e.name) || e.isLink)
            throw Error(QStringLiteral("The archive entry name %1 is not allowed").arg(e.name));
        const QStringList parts = e.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 2)
            layout.docsName = parts[0];
        else if (firstFolder.isEmpty() && !isDatabaseEntry(e, parts) && (parts.size() > 2 || e.name.endsWith(QLatin1Char('/'))))
            firstFolder = parts.value(0);
    }
    if (layout.docsName.isEmpty())
        layout.docsName = firstFolder;
    for (const zip::EntryInfo& e : entries) {
        const QStringList parts = e.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (isDatabaseEntry(e, parts)) {
            if (!layout.dbName.isEmpty() && layout.dbName != parts[0]) {
                layout.error = text::Format(GetUIString(sImportArchiveTwoProjects), {layout.dbName, parts[0]});
                return layout;
            }
            layout.dbName = parts[0];
        }
    }
    // An archive without a database is no project archive (told by the caller).
    if (layout.dbName.isEmpty())
        return layout;
    for (const zip::EntryInfo& e : entries) {
        // A documents folder under another project's side-file name would stand in for that file.
        if (!layout.takes(e.name) || db::isSideFileName(e.name.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0))) {
            layout.error = text::Format(GetUIString(sImportArchiveStray), {e.name});
            return layout;
        }
    }
    return layout;
}

} // namespace

ProjectImportResult importOtherProject(db::Connection& master, const QString& file, const QString& docFolder,
                                       const ProjectImportLimits& limits)
{
    ProjectImportResult r;
    if (alreadyListed(master, file)) {
        r.error = GetUIString(sWarnProj7);
        return r;
    }
    // Nothing is read from, or written to, a file that is no project of ours,
    // nor from one that SQLite would first change by what lies beside it.
    r.error = sideFilesProblem(file);
    if (r.error.isEmpty())
        r.error = fileProblem(file, limits.timeLimitMs);
    if (!r.error.isEmpty())
        return r;
    if (folderOfOthers(master, docFolder)) {
        r.error = text::Format(GetUIString(sImportFolderTaken), {QDir::toNativeSeparators(docFolder)});
        return r;
    }
    // Nor a folder beside projects, this one's own file included.
    r.error = documentFolderProblem(master, docFolder, file);
    if (!r.error.isEmpty())
        return r;
    try {
        r.projectId = registerProject(master, file, docFolder, limits.timeLimitMs, nullptr, &r.skippedLinks);
        r.ok = true;
    } catch (const std::exception& e) {
        r.projectId = -1;
        r.error = errorLine(e);
    }
    return r;
}

ProjectImportResult importProjectArchive(db::Connection& master, const QString& archive, const QString& restoreFolder,
                                         const ProjectImportLimits& limits)
{
    ProjectImportResult r;
    QStringList madeFiles;   // what this run unpacked, removed again on failure
    QStringList madeFolders; // the folders it made, parents first
    try {
        const ArchiveLayout layout = readLayout(zip::listEntries(archive));
        if (!layout.error.isEmpty()) {
            r.error = layout.error;
            return r;
        }
        const QString& dbName = layout.dbName;
        if (dbName.isEmpty()) {
            r.error = GetUIString(sWarnImport1);
            return r;
        }
        const QDir root(restoreFolder);
        // The database goes under a name that is fresh with all its side
        // files: a journal or log left there would be played back into it.
        const QString file = root.filePath(dbName);
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink() || !db::sideFilesOf(file).isEmpty()) {
            r.error = GetUIString(sWarnImport2) + QStringLiteral("\r\n") + GetUIString(sWarnImport3);
            return r;
        }
        // The received project's documents get a new, empty folder of their
        // own: never the restore folder itself, nor a folder already there
        // (another project's).
        const QString docsFolderName = layout.docsName.isEmpty() ? QFileInfo(dbName).completeBaseName() + QStringLiteral("_files")
                                                                 : layout.docsName;
        const QString docs = root.filePath(docsFolderName);
        if (QFileInfo::exists(docs) || QFileInfo(docs).isSymLink()) {
            r.error = text::Format(GetUIString(sImportFolderTaken), {QDir::toNativeSeparators(docs)}) + QStringLiteral("\r\n")
                      + GetUIString(sWarnImport3);
            return r;
        }
        zip::ExtractLimits extract = limits.extract;
        // Only the database and its documents folder's entries, whatever the
        // archive holds by the time it is unpacked; the project is the user's alone.
        // An archive holding a document named as a database or its side file
        // is refused whole: such a file could stand in for a project's own.
        extract.allowEntry = [&layout](const QString& name) {
            const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            return layout.takes(name) && (parts.size() < 2 || !db::isDatabaseFileName(parts.last()));
        };
        extract.ownerOnly = true;
        const auto unpacking = [&limits](qint64 done, qint64 total) {
            if (limits.progress)
                limits.progress(done, total);
            return !(limits.cancel && limits.cancel->load());
        };
        const QStringList written = zip::extractAll(archive, restoreFolder, unpacking, extract, &madeFolders);
        for (const QString& name : written)
            madeFiles << root.filePath(name);
        if (!QFileInfo(docs).isDir()) {
            if (!createOwnerOnlyFolder(docs))
                throw Error(QStringLiteral("The folder %1 cannot be created").arg(QDir::toNativeSeparators(docs)));
            madeFolders << docs;
        }
        if (limits.cancel && limits.cancel->load())
            throw Error(QStringLiteral("cancelled"));
        r.error = sideFilesProblem(file);
        if (r.error.isEmpty())
            r.error = fileProblem(file, limits.timeLimitMs);
        if (!r.error.isEmpty())
            throw Error(r.error);
        QSet<QString> unpacked;
        for (const QString& f : std::as_const(madeFiles))
            unpacked.insert(canonical(f));
        r.projectId = registerProject(master, file, docs, limits.timeLimitMs, &unpacked, nullptr);
        r.error.clear();
        r.ok = true;
    } catch (const std::exception& e) {
        // Only what this run made goes: the restore folder and its parents stay.
        for (const QString& f : std::as_const(madeFiles)) {
            QFile::remove(f);
            if (f.endsWith(QLatin1String(".kldb"), Qt::CaseInsensitive))
                for (const QString& side : db::sideFileSuffixes())
                    QFile::remove(f + side);
        }
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            QDir().rmdir(*it);
        r.projectId = -1;
        r.ok = false;
        if (r.error.isEmpty())
            r.error = errorLine(e);
    }
    return r;
}

} // namespace kl::gedcom
