#include "exchange/import/ImportJob.h"

#include "common/dates/DateWords.h"
#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"
#include "database/persons/LivingPersons.h"
#include "exchange/import/GedcomParser.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/ImportWriter.h"
#include "platform/core/RunFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <cxxabi.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <typeinfo>

namespace kl::gedcom {

namespace {

QString className(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    std::free(name);
    return out;
}

int configInt(db::Connection& conn, const char* name)
{
    return conn.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, QString::fromLatin1(name)}})
        .toString()
        .trimmed()
        .toInt();
}

class Reporter {
public:
    explicit Reporter(const ImportOptions& o) : o_(o) { timer_.start(); }
    void operator()(ImportProgress::Stage stage, qint64 pos, qint64 max, bool force = false)
    {
        if (!o_.progress)
            return;
        if (!force && stage == last_ && timer_.elapsed() < 100)
            return;
        timer_.restart();
        last_ = stage;
        o_.progress({stage, pos, max});
    }

private:
    const ImportOptions& o_;
    QElapsedTimer timer_;
    ImportProgress::Stage last_ = ImportProgress::Done;
};

} // namespace

const QStringList& clearedTables()
{
    static const QStringList tables = {
        QStringLiteral("CHILD"),          QStringLiteral("DATES"),           QStringLiteral("DOC"),
        QStringLiteral("DOC_HIST"),       QStringLiteral("DOC_SOUR"),        QStringLiteral("FAM"),
        QStringLiteral("FAM_DOC"),        QStringLiteral("FAM_HIST"),        QStringLiteral("FAM_SOUR"),
        QStringLiteral("PERS"),           QStringLiteral("PERS_DOC"),        QStringLiteral("PERS_EVEN"),
        QStringLiteral("PERS_EVEN_DOC"),  QStringLiteral("PERS_EVEN_HIST"),  QStringLiteral("PERS_EVEN_SOUR"),
        QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_EVEN_MEM"),  QStringLiteral("PERS_FACT"),
        QStringLiteral("PERS_FACT_DOC"),  QStringLiteral("PERS_FACT_HIST"),  QStringLiteral("PERS_FACT_SOUR"),
        QStringLiteral("PERS_HIST"),      QStringLiteral("PERS_NAME"),       QStringLiteral("PERS_NAME_SOUR"),
        QStringLiteral("PERS_SOUR"),      QStringLiteral("PLACE"),           QStringLiteral("PLACE_NAME"),
        QStringLiteral("REPO"),           QStringLiteral("SOUR"),            QStringLiteral("SOUR_HIST"),
        QStringLiteral("SUBMITTER")};
    return tables;
}

namespace {

ImportResult runImport(const ImportOptions& o)
{
    ImportResult result;
    Reporter report(o);
    auto checkCancel = [&o] {
        if (o.cancel && o.cancel->load())
            throw Cancelled(QStringLiteral("Cancelled"));
    };
    std::vector<ImportNote> notes;
    GedcomModel model;

    db::Connection master;
    db::Connection target;
    NewProjectMade made;
    QString targetFile;
    QString docPath;
    QString langCode;
    bool targetReady = false;
    QStringList copied;
    QTemporaryDir runDir;
    // Copies wait in a scratch folder of the run inside the documents folder
    // until the commit: a run that dies leaves nothing among the documents.
    std::optional<RunFolder> scratch;

    auto failWith = [&](const QString& line) {
        result.ok = false;
        result.projectId = -1;
        result.error = line;
        if (target.isOpen()) {
            try {
                while (target.inTransaction())
                    target.rollbackTrans();
            } catch (...) {
            }
            target.close();
        }
        for (const QString& f : copied)
            QFile::remove(f);
        scratch.reset();
        if (made.projId > 0) {
            try {
                dropProject(master, made.projId, o.details.file, o.details.folder, made.madeFolder);
            } catch (...) {
            }
        }
    };

    try {
        report(ImportProgress::Reading, 0, 0, true);
        QFile file(o.fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(file.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(o.fileName));
        {
            // Read, decoded and parsed record by record: neither the file's
            // text nor its rows are ever held whole.
            GedcomRowReader reader(file, o.ansiCodePage, checkCancel);
            report(ImportProgress::Reading, reader.size(), reader.size(), true);
            checkCancel();
            report(ImportProgress::Parsing, 0, reader.size(), true);
            ParseGedcom(reader, model, notes, checkCancel,
                        [&](qint64 done, qint64 total) { report(ImportProgress::Parsing, done, total); });
            report(ImportProgress::Parsing, reader.size(), reader.size(), true);
        }
        file.close();
        if (o.atStage)
            o.atStage(ImportProgress::Parsing);
        checkCancel();

        // A media archive beside the file: "<name without extension>.zip",
        // unpacked into this run's own folder (unsafe entries refuse it whole).
        QString mediaFolder;
        {
            const QFileInfo gi(o.fileName);
            QString base = gi.fileName();
            if (!gi.suffix().isEmpty())
                base.remove(QLatin1Char('.') + gi.suffix());
            const QString zipPath = QDir(gi.absolutePath()).filePath(base + QStringLiteral(".zip"));
            if (runDir.isValid() && QFileInfo(zipPath).isFile()) {
                const QString folder = runDir.filePath(QStringLiteral("media"));
                try {
                    zip::extractAll(zipPath, folder);
                    mediaFolder = folder;
                } catch (const std::exception& e) {
                    notes.push_back({0, text::Format(GetUIString(sImportText24), {className(e), messageOf(e)})});
                }
            }
        }

        // The target.
        master.open(o.masterPath);
        if (o.newProject) {
            made = createProject(master, o.templateDir, o.details);
            targetFile = o.details.file;
            docPath = o.details.folder;
            langCode = made.langCode;
        } else {
            db::Statement st(master, QStringLiteral("SELECT P.FILE_NAME, P.DOC_PATH, L.LANG_CODE FROM PROJ AS P INNER JOIN "
                                                    "LANG AS L ON P.LANG_ID = L.LANG_ID WHERE P.PROJ_ID = ?"));
            st.bind(1, o.targetProjectId);
            if (st.step()) {
                targetFile = st.text(0);
                docPath = st.text(1);
                langCode = st.text(2);
            }
        }
        if (targetFile.isEmpty() || !QFileInfo(targetFile).isFile())
            throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(targetFile)}));
        // The run's own connection, used on this thread only.
        target.open(targetFile, db::Connection::Mode::ReadWrite, db::Connection::Journal::Wal,
                    db::Connection::Threads::OneThread);
        targetReady = true;

        scratch.emplace(docPath, QString::fromLatin1(kImportScratchPrefix));
        if (scratch->path().isEmpty())
            throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(docPath)}));

        WriterOptions w;
        w.dateFormat = configInt(target, "DATE_FORMAT");
        w.julianMode = configInt(target, "JULIAN_DATE");
        w.langCode = langCode.toUpper();
        w.docPath = docPath;
        w.gedcomPath = QFileInfo(o.fileName).absoluteFilePath();
        w.mediaFolder = mediaFolder;
        w.downloadFolder = runDir.isValid() ? runDir.filePath(QStringLiteral("download")) : QString();
        w.scratchFolder = scratch->path();
        w.outsideFolder = o.outsideFolder;
        if (o.maxCopyBytes > 0)
            w.maxCopyBytes = o.maxCopyBytes;
        w.jpegQuality = o.jpegQuality;
        w.words = currentDateWords();
        w.geocode = o.geocode;
        w.download = o.download;
        w.checkCancel = checkCancel;
        w.afterRecordRow = o.afterRecordRow;
        w.progress = [&](int pos, int max) { report(ImportProgress::Writing, pos, max); };

        // One large transaction: its pages (the indexes' among them) and the
        // savepoints' journals stay in memory.
        target.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // A new project's pages go into its file once, not through the log first.
        if (o.newProject)
            target.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        target.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        target.beginTrans();
        // A new target is empty: its indexes are built once at the end instead
        // of being kept up row by row (an existing one keeps them, its rows
        // may outnumber the file's).
        std::vector<QString> indexes;
        if (o.newProject)
            indexes = target.dropSecondaryIndexes();
        // The tables most rows go into, most first.
        target.putSequencesFirst({QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("DATES"), QStringLiteral("PERS_EVEN"),
                                  QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS"), QStringLiteral("PERS_HIST"),
                                  QStringLiteral("CHILD"), QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_HIST"),
                                  QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("FAM"), QStringLiteral("FAM_HIST"),
                                  QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("PERS_NAME"),
                                  QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("FAM_SOUR"), QStringLiteral("PERS_FACT_SOUR"),
                                  QStringLiteral("DOC"), QStringLiteral("DOC_HIST"), QStringLiteral("PERS_DOC"),
                                  QStringLiteral("PLACE"), QStringLiteral("PLACE_HIST")});
        if (!o.newProject && o.clearTarget)
            for (const QString& table : clearedTables())
                if (target.tableExists(table))
                    target.exec(QStringLiteral("DELETE FROM ") + table);
        const qint64 firstPerson = target.scalar(QStringLiteral("SELECT COALESCE(MAX(PERS_ID), 0) + 1 FROM PERS")).toLongLong();
        ImportWriter writer(target, model, w, notes);
        try {
            writer.WriteToDatabase();
        } catch (...) {
            copied = writer.copiedFiles();
            throw;
        }
        copied = writer.copiedFiles();
        if (!indexes.empty()) {
            // The index sorter keeps its rows in one growing block with a
            // file store, one allocation per row with a memory one: the block
            // sorts several times faster.
            target.exec(QStringLiteral("PRAGMA temp_store = FILE"));
            target.createIndexes(indexes);
        }
        // A file says who died, rarely who lives: whoever was buried or was
        // born long ago is not living.
        markNotLiving(target, QDate::currentDate().year(), firstPerson);
        if (o.atStage)
            o.atStage(ImportProgress::Writing);
        checkCancel();
        result.persons = target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        target.commitTrans();
        target.close();
        // The rows are in: their files go where the rows say.
        for (const ImportWriter::Copy& c : writer.pendingMoves())
            if (!QFile::rename(c.local, c.final))
                notes.push_back({0, text::Format(GetUIString(sImportRecordFailed),
                                                 {0, QStringLiteral("FILE"), QDir::toNativeSeparators(c.final),
                                                  GetUIString(sWarnFileNotExist)})});
        scratch.reset();
        const int projId = o.newProject ? made.projId : o.targetProjectId;
        master.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"), {{{}, result.persons}, {{}, projId}});
        result.ok = true;
        result.projectId = projId;
        report(ImportProgress::Done, 1, 1, true);
    } catch (const Cancelled&) {
        result.cancelled = true;
        failWith(QString());
    } catch (const NotGedcom& e) {
        failWith(e.message());
    } catch (const std::exception& e) {
        failWith(text::Format(GetUIString(sImportText24), {className(e), messageOf(e)}));
    }
    Q_UNUSED(targetReady);
    for (const ImportNote& n : notes)
        result.lines << n.text;
    return result;
}

} // namespace

ImportResult runGedcomImport(const ImportOptions& o)
{
    ImportResult result = runImport(o);
#ifdef __GLIBC__
    // A large file's model is freed in many small pieces, which the C
    // library keeps for later use (in the worker thread's own arena when the
    // wizard runs it): hand them back to the system now.
    malloc_trim(0);
#endif
    return result;
}

} // namespace kl::gedcom
