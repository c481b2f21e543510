#include "exchange/import/ProjectImport.h"

#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cxxabi.h>
#include <typeinfo>

namespace kl::gedcom {

namespace {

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

// Registers the database `file`; throws on any failure.
int registerProject(db::Connection& master, const QString& file, const QString& docFolder)
{
    db::Connection project;
    project.open(file);
    auto config = [&](const char* name) {
        return project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                              {{{}, QString::fromLatin1(name)}});
    };
    const QString name = config("NAME").toString();
    const QString notes = config("NOTES").toString();
    bool numeric = false;
    int lang = config("LANG").toString().trimmed().toInt(&numeric);
    if (!numeric || lang <= 0
        || master.scalar(QStringLiteral("SELECT COUNT(*) FROM LANG WHERE LANG_ID = ?"), {{{}, lang}}).toInt() == 0)
        lang = 1;
    const int persons = project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
    {
        db::Transaction tr(project);
        std::vector<std::tuple<qint64, QString, QString>> docs;
        {
            db::Statement st(project, QStringLiteral("SELECT DOC_ID, FILE_PATH, FILE_PATH_BACK FROM DOC"));
            while (st.step())
                docs.emplace_back(st.int64(0), st.text(1), st.text(2));
        }
        const QString base = QDir::fromNativeSeparators(docFolder);
        auto moved = [&](const QString& p) {
            return p.isEmpty() ? QString() : base + QLatin1Char('/') + lastPart(p);
        };
        for (const auto& [id, path, back] : docs)
            project.exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_PATH_BACK = ? WHERE DOC_ID = ?"),
                         {{{}, moved(path)}, {{}, moved(back)}, {{}, id}});
        tr.commit();
    }
    project.close();
    db::Transaction tr(master);
    master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, "
                               "PERS_COUNT, CREATE_DATE) VALUES (0, ?, ?, ?, ?, ?, 0, ?, now())"),
                {{{}, name}, {{}, file}, {{}, docFolder}, {{}, notes}, {{}, lang}, {{}, persons}});
    const int id = static_cast<int>(master.lastInsertId());
    tr.commit();
    return id;
}

bool alreadyListed(db::Connection& master, const QString& file)
{
    const QString mine = QFileInfo(file).canonicalFilePath();
    db::Statement st(master, QStringLiteral("SELECT FILE_NAME FROM PROJ"));
    while (st.step()) {
        const QString other = QFileInfo(QDir::fromNativeSeparators(st.text(0))).canonicalFilePath();
        if (!other.isEmpty() && other == mine)
            return true;
    }
    return false;
}

} // namespace

ProjectImportResult importOtherProject(db::Connection& master, const QString& file, const QString& docFolder)
{
    ProjectImportResult r;
    if (alreadyListed(master, file)) {
        r.error = GetUIString(sWarnProj7);
        return r;
    }
    try {
        if (!QFileInfo(file).isFile())
            throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(file)}));
        r.projectId = registerProject(master, file, docFolder);
        r.ok = true;
    } catch (const std::exception& e) {
        r.projectId = -1;
        r.error = errorLine(e);
    }
    return r;
}

ProjectImportResult importProjectArchive(db::Connection& master, const QString& archive, const QString& restoreFolder)
{
    ProjectImportResult r;
    QStringList made; // files this run unpacked, removed again on failure
    try {
        QString dbName;
        QString docsName;
        bool onlyOld = false;
        const std::vector<zip::EntryInfo> entries = zip::listEntries(archive);
        for (const zip::EntryInfo& e : entries) {
            const QStringList parts = e.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.size() == 1 && !e.isDir && parts[0].endsWith(QLatin1String(".kldb"), Qt::CaseInsensitive))
                dbName = parts[0];
            else if (parts.size() == 1 && parts[0].endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
                onlyOld = true;
            else if (parts.size() == 2)
                docsName = parts[0];
        }
        Q_UNUSED(onlyOld);
        if (dbName.isEmpty()) {
            r.error = GetUIString(sWarnImport1);
            return r;
        }
        const QDir root(restoreFolder);
        for (const zip::EntryInfo& e : entries) {
            if (!zip::isSafeEntryName(e.name) || e.isLink)
                throw Error(QStringLiteral("The archive entry name %1 is not allowed").arg(e.name));
            if (!e.isDir && QFileInfo::exists(root.filePath(e.name))) {
                r.error = GetUIString(sWarnImport2) + QStringLiteral("\r\n") + GetUIString(sWarnImport3);
                return r;
            }
        }
        for (const zip::EntryInfo& e : entries)
            if (!e.isDir)
                made << root.filePath(e.name);
        zip::extractAll(archive, restoreFolder);
        const QString file = root.filePath(dbName);
        const QString docs = docsName.isEmpty() ? QDir::fromNativeSeparators(restoreFolder) : root.filePath(docsName);
        r.projectId = registerProject(master, file, docs);
        r.ok = true;
    } catch (const std::exception& e) {
        for (const QString& f : made) {
            QFile::remove(f);
            QDir().rmpath(QFileInfo(f).path()); // only folders left empty
        }
        r.projectId = -1;
        r.ok = false;
        r.error = errorLine(e);
    }
    return r;
}

} // namespace kl::gedcom
