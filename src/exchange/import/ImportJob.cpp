#include "exchange/import/ImportJob.h"

#include "common/utils/WorkRecord.h"
#include "common/strings/CountedText.h"
#include "database/projects/InterruptedWork.h"
#include "common/dates/DateWords.h"
#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"
#include "database/persons/LivingPersons.h"
#include "exchange/import/GedcomParser.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/GedzipPackage.h"
#include "exchange/import/ImportWriter.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/RunFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <cxxabi.h>
#include <typeinfo>

namespace kl::gedcom {

namespace {

// The persons the parse may hold ready ahead of the writer.
constexpr int kParseAhead = 16384;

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
        QStringLiteral("SUBMITTER"),      QStringLiteral("GEDCOM_LINES")};
    return tables;
}

namespace {

// The media archive beside a GEDCOM file, "<name without extension>.zip",
// unpacked into `folder` (unsafe entries, and entries named as a database or
// its side file, refuse it whole): the folder, or
// empty when there is none.
QString unpackMediaArchive(const QString& gedcomFile, const QString& folder, std::vector<ImportNote>& notes)
{
    const QFileInfo gi(gedcomFile);
    QString base = gi.fileName();
    if (!gi.suffix().isEmpty())
        base.remove(QLatin1Char('.') + gi.suffix());
    const QString zipPath = QDir(gi.absolutePath()).filePath(base + QStringLiteral(".zip"));
    if (folder.isEmpty() || !QFileInfo(zipPath).isFile())
        return {};
    try {
        // Nothing is unpacked under a database's or a side file's name.
        zip::ExtractLimits limits;
        limits.allowEntry = [](const QString& name) { return !db::isDatabaseFileName(name.section(QLatin1Char('/'), -1)); };
        zip::extractAll(zipPath, folder, {}, limits);
        return folder;
    } catch (const std::exception& e) {
        notes.push_back({0, text::Format(GetUIString(sImportText24), {className(e), messageOf(e)})});
    }
    return {};
}

// Persons may be written while the rest of the file is parsed unless the
// file has note or media records: rows of those come before the persons'
// (or go into them), so the persons wait for the whole file then.
bool personsMayGoFirst(const QHash<QStringView, QSet<QStringView>>& defined)
{
    return !defined.contains(u"NOTE") && !defined.contains(u"SNOTE") && !defined.contains(u"OBJE");
}

// The lines of the lists in their order; a tag that was not imported is
// listed once, where it was first met, with how often the lists met it.
QStringList listedNotes(std::initializer_list<const std::vector<ImportNote>*> lists)
{
    struct Tag {
        int line = 0;
        int count = 0;
    };
    QHash<QString, Tag> tags;
    for (const auto* list : lists)
        for (const ImportNote& n : *list)
            if (!n.tag.isEmpty()) {
                Tag& t = tags[n.tag];
                if (t.count == 0)
                    t.line = n.line;
                t.count += n.count;
            }
    // Many media files not found are counted before their list.
    int missingFiles = 0;
    for (const auto* list : lists)
        for (const ImportNote& n : *list)
            missingFiles += n.missingFile ? 1 : 0;
    QStringList out;
    for (const auto* list : lists)
        for (const ImportNote& n : *list) {
            if (n.missingFile && missingFiles > 1) {
                out << text::Format(GetUIString(sImportMediaMissingCount), {missingFiles});
                missingFiles = 0;
            }
            if (n.tag.isEmpty()) {
                out << n.text;
                continue;
            }
            const auto t = tags.find(n.tag);
            if (t == tags.end())
                continue; // listed already
            out << text::Format(t->count == 1 ? GetUIString(sImportUnknownTagOnce) : countedText(sImportUnknownTag, t->count),
                                {n.tag, t->line, t->count});
            tags.erase(t);
        }
    return out;
}

// The finish list's line on a code page the file did not name itself.
QString charsetLine(const CharsetChoice& c)
{
    const QString page = codePageCaption(c.codePage);
    switch (c.reason) {
    case CharsetReason::Language:
        return text::Format(GetUIString(sImportCodePageLanguage), {c.declared, page, c.language});
    case CharsetReason::Letters:
        return text::Format(GetUIString(sImportCodePageLetters), {c.declared, page});
    case CharsetReason::NotUtf8:
        return text::Format(GetUIString(sImportCodePageNotUtf8), {page});
    case CharsetReason::Chosen:
        return text::Format(GetUIString(sImportCodePageChosen), {page});
    case CharsetReason::Declared:
        break;
    }
    return {};
}

// A few names of the persons (and, in a project of this file alone, the
// places) the run wrote, those with letters beyond ASCII first: they show
// whether the code page was the right one.
QStringList namesAsRead(db::Connection& target, qint64 firstPerson, bool placesToo)
{
    constexpr int kShown = 6;
    QStringList telling;
    QStringList plain;
    auto take = [&](const QString& name) {
        const QString n = name.simplified();
        if (n.isEmpty() || telling.contains(n) || plain.contains(n))
            return;
        bool beyond = false;
        for (const QChar c : n)
            beyond = beyond || c.unicode() >= 0x80;
        if (beyond && telling.size() < kShown)
            telling << n;
        else if (!beyond && plain.size() < kShown)
            plain << n;
    };
    {
        db::Statement st(target, QStringLiteral("SELECT GIVN, MIDN, SURN FROM PERS WHERE PERS_ID >= ? ORDER BY PERS_ID LIMIT 5000"));
        st.bind(1, firstPerson);
        while (st.step() && telling.size() < kShown)
            take(st.text(0) + QLatin1Char(' ') + st.text(1) + QLatin1Char(' ') + st.text(2));
    }
    if (placesToo && telling.size() < kShown) {
        db::Statement st(target, QStringLiteral("SELECT LONG_NAME FROM PLACE ORDER BY PLACE_ID LIMIT 5000"));
        while (st.step() && telling.size() < kShown)
            take(st.text(0));
    }
    return (telling + plain).mid(0, kShown);
}

ImportResult runImport(const ImportOptions& o)
{
    ImportResult result;
    Reporter report(o);
    auto checkCancel = [&o] {
        if (o.cancel && o.cancel->load())
            throw Cancelled(QStringLiteral("Cancelled"));
    };
    // The lines of the parse, of the media archive and of the writer, listed
    // in that order.
    std::vector<ImportNote> parseNotes;
    std::vector<ImportNote> archiveNotes;
    std::vector<ImportNote> writeNotes;
    auto listNotes = [&] { result.lines << listedNotes({&parseNotes, &archiveNotes, &writeNotes}); };
    GedcomModel model;

    db::Connection master;
    db::Connection target;
    PendingProject made;
    // Kept in the data folder while the run lives: a start after a kill
    // removes what it left and says so.
    std::optional<WorkRecord> record;
    QString targetFile;
    QString docPath;
    QString langCode;
    QStringList copied;
    QTemporaryDir runDir;
    // Copies wait in a scratch folder of the run inside the documents folder
    // until the commit: a run that dies leaves nothing among the documents.
    std::optional<RunFolder> scratch;
    std::optional<ImportWriter> writer;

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
        dropPendingProject(made);
        made = PendingProject();
        record.reset();
    };

    // A parse running beside the writer stops at its next record once this
    // is set (the run failed, was cancelled or starts again).
    std::atomic<bool> stopParse{false};
    auto parseCancel = [&] {
        if (stopParse.load(std::memory_order_relaxed))
            throw Cancelled(QStringLiteral("Cancelled"));
        checkCancel();
    };

    try {
        report(ImportProgress::Reading, 0, 0, true);
        // A GEDZIP package is read from its copy unpacked into the run's
        // folder, its media beside it as the package's own.
        QString gedcomFile = o.fileName;
        QString packageFolder;
        if (isZipFile(o.fileName)) {
            if (!runDir.isValid())
                throw Error(runDir.errorString());
            packageFolder = runDir.filePath(QStringLiteral("package"));
            gedcomFile = unpackGedzip(o.fileName, packageFolder);
        }
        QFile file(gedcomFile);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(file.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(o.fileName));
        // Read, decoded and parsed record by record: neither the file's text
        // nor its rows are ever held whole.
        std::optional<GedcomRowReader> reader;
        reader.emplace(file, o.codePage, parseCancel);
        result.charset = reader->charset();
        auto noteCharset = [&] {
            if (const QString line = charsetLine(result.charset); !line.isEmpty())
                parseNotes.push_back({0, line});
        };
        noteCharset();
        report(ImportProgress::Reading, reader->size(), reader->size(), true);
        checkCancel();
        report(ImportProgress::Parsing, 0, reader->size(), true);
        const qint64 fileSize = reader->size();
        const QHash<QStringView, QSet<QStringView>> defined = reader->definedRecords();
        const QString mediaFolder = !packageFolder.isEmpty()
            ? packageFolder
            : unpackMediaArchive(o.fileName, runDir.isValid() ? runDir.filePath(QStringLiteral("media")) : QString(), archiveNotes);

        // The target; `w` and the open transaction come with it.
        WriterOptions w;
        std::vector<QString> indexes;
        qint64 firstPerson = 0;
        auto openTarget = [&] {
            master.open(o.masterPath);
            WorkNote note;
            note.kind = QStringLiteral("import");
            note.subject = QFileInfo(o.fileName).fileName();
            if (o.newProject) {
                note.target = o.details.name;
                note.finalFile = o.details.file;
                note.buildFile = pendingBuildFile(o.details.file);
                note.madeFolder = QFileInfo(o.details.folder).isDir() ? QString() : o.details.folder;
                record.emplace(note);
                made = startPendingProject(master, o.templateDir, o.details, note.buildFile);
                targetFile = made.buildFile;
                docPath = o.details.folder;
                langCode = made.langCode;
            } else {
                db::Statement st(master, QStringLiteral("SELECT P.FILE_NAME, P.DOC_PATH, L.LANG_CODE, P.PROJ_NAME FROM PROJ AS P INNER JOIN "
                                                        "LANG AS L ON P.LANG_ID = L.LANG_ID WHERE P.PROJ_ID = ?"));
                st.bind(1, o.targetProjectId);
                if (st.step()) {
                    targetFile = st.text(0);
                    docPath = st.text(1);
                    langCode = st.text(2);
                    note.target = st.text(3);
                }
                note.projectId = o.targetProjectId;
                record.emplace(note);
            }
            if (targetFile.isEmpty() || !QFileInfo(targetFile).isFile())
                throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(targetFile)}));
            // The run's own connection, used on this thread only.
            target.open(targetFile, db::Connection::Mode::ReadWrite, db::Connection::Journal::Wal,
                        db::Connection::Threads::OneThread);

            scratch.emplace(docPath, QString::fromLatin1(kImportScratchPrefix));
            if (scratch->path().isEmpty())
                throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(docPath)}));

            w.dateFormat = configInt(target, "DATE_FORMAT");
            w.julianMode = configInt(target, "JULIAN_DATE");
            w.langCode = langCode.toUpper();
            w.docPath = docPath;
            w.gedcomPath = QFileInfo(gedcomFile).absoluteFilePath();
            w.mediaFolder = mediaFolder;
            w.downloadFolder = runDir.isValid() ? runDir.filePath(QStringLiteral("download")) : QString();
            w.scratchFolder = scratch->path();
            w.outsideFolder = o.outsideFolder;
            if (o.outsideApproved)
                w.outsideApproved = QSet<QString>(o.outsideApproved->cbegin(), o.outsideApproved->cend());
            if (o.maxCopyBytes > 0)
                w.maxCopyBytes = o.maxCopyBytes;
            w.jpegQuality = o.jpegQuality;
            w.words = currentDateWords();
            w.geocode = o.geocode;
            w.download = o.download;
            w.checkCancel = checkCancel;
            w.afterRecordRow = o.afterRecordRow;
            w.progress = [&](int pos, int max) { report(ImportProgress::Writing, pos, max); };

            // One large transaction: its pages (the indexes' among them) and
            // the savepoints' journals stay in memory.
            target.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
            // A new project's pages go into its file once, not through the log first.
            if (o.newProject)
                target.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            target.exec(QStringLiteral("PRAGMA cache_size = -32768"));
            target.beginTrans();
            if (!o.newProject) {
                // The next start tells from the project itself whether this
                // run was committed, and clears the scratch folder.
                WorkNote begun = record->note();
                begun.keysBefore = workKeys(target);
                begun.scratchDir = scratch->path();
                record->update(begun);
            }
            // A new target is empty: its indexes are built once at the end
            // instead of being kept up row by row (an existing one keeps
            // them, its rows may outnumber the file's).
            if (o.newProject)
                indexes = target.dropSecondaryIndexes();
            // The tables most rows go into, most first.
            target.putSequencesFirst(
                {QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("DATES"), QStringLiteral("PERS_EVEN"),
                 QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS"), QStringLiteral("PERS_HIST"), QStringLiteral("CHILD"),
                 QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_HIST"), QStringLiteral("PERS_EVEN_SOUR"),
                 QStringLiteral("FAM"), QStringLiteral("FAM_HIST"), QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_EVEN_VALUE"),
                 QStringLiteral("PERS_NAME"), QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("FAM_SOUR"),
                 QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("DOC"), QStringLiteral("DOC_HIST"), QStringLiteral("PERS_DOC"),
                 QStringLiteral("PLACE"), QStringLiteral("PLACE_HIST")});
            if (!o.newProject && o.clearTarget)
                for (const QString& table : clearedTables())
                    if (target.tableExists(table)) {
                        target.exec(QStringLiteral("DELETE FROM ") + table);
                        if (o.restartNumbers)
                            target.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {{{}, table}});
                    }
            firstPerson = target.scalar(QStringLiteral("SELECT COALESCE(MAX(PERS_ID), 0) + 1 FROM PERS")).toLongLong();
        };

        bool written = false;
        const bool together = !o.parseWholeFirst && personsMayGoFirst(defined);
        if (together) {
            // The file is parsed on a thread of its own while this one
            // writes the persons parsed so far.
            ParseShare share;
            // Well over a batch of the writer's and over the time the parse
            // of the families after the persons takes, far below a large file's persons.
            share.ahead = kParseAhead;
            std::atomic<qint64> parsedTo{0};
            std::thread parser([&] {
                try {
                    ParseGedcom(*reader, model, parseNotes, parseCancel,
                                [&](qint64 done, qint64) { parsedTo.store(done, std::memory_order_relaxed); }, &defined, &share);
                } catch (...) {
                    const std::lock_guard<std::mutex> hold(share.lock);
                    share.failure = std::current_exception();
                }
                {
                    const std::lock_guard<std::mutex> hold(share.lock);
                    share.ended = true;
                }
                share.grown.notify_all();
            });
            // Stopped and joined on every way out: a failure, a cancel, the
            // end.
            const auto joinParser = qScopeGuard([&] {
                stopParse = true;
                {
                    const std::lock_guard<std::mutex> hold(share.lock);
                    share.writerGone = true;
                }
                share.written.notify_all();
                parser.join();
            });
            bool parseEndSeen = false;
            int recordsToWrite = 0;
            // Waits until `enough` holds or the parse ended, showing how far
            // the parse is; what the parse failed with is thrown here.
            auto waitUntil = [&](const std::function<bool()>& enough) {
                std::unique_lock<std::mutex> hold(share.lock);
                while (!share.ended && !enough()) {
                    share.grown.wait_for(hold, std::chrono::milliseconds(100));
                    hold.unlock();
                    report(ImportProgress::Parsing, parsedTo.load(std::memory_order_relaxed), fileSize);
                    checkCancel();
                    hold.lock();
                }
                if (share.failure)
                    std::rethrow_exception(share.failure);
                return hold;
            };
            std::optional<db::Transaction> attempt;
            try {
                // A file that is not GEDCOM is told by its first record:
                // nothing is made for it.
                waitUntil([&] { return share.records > 0; });
                if (!target.isOpen())
                    openTarget();
                w.takePersons = [&](int start, int count, std::vector<TIndi>& batch) {
                    std::unique_lock<std::mutex> hold = waitUntil([&] { return share.ready >= start + count; });
                    std::vector<TIndi>& persons = model.IndiList.items;
                    const int end = std::min(start + count, share.ended ? static_cast<int>(persons.size()) : share.ready);
                    for (int i = start; i < end; ++i)
                        batch.push_back(std::move(persons[static_cast<size_t>(i)]));
                    if (share.ended && !parseEndSeen) {
                        parseEndSeen = true;
                        recordsToWrite = model.RepoList.size() + model.SourList.size() + model.IndiList.size()
                                         + model.FamList.size();
                        hold.unlock();
                        report(ImportProgress::Parsing, fileSize, fileSize, true);
                        if (o.atStage)
                            o.atStage(ImportProgress::Parsing);
                    }
                };
                w.returnPersons = [&](int start, std::vector<TIndi>& batch) {
                    const std::lock_guard<std::mutex> hold(share.lock);
                    for (size_t i = 0; i < batch.size(); ++i) {
                        TIndi& person = model.IndiList.items[static_cast<size_t>(start) + i];
                        person = std::move(batch[i]);
                        // The parse is over: nobody else frees it.
                        if (share.ended)
                            person.keepOnlyWhatFamiliesAsk();
                    }
                    share.returned = start + static_cast<int>(batch.size());
                    share.written.notify_all();
                };
                w.progress = [&](int pos, int) {
                    // The writer learns how many records there are only once
                    // it is past the persons.
                    if (parseEndSeen)
                        report(ImportProgress::Writing, pos, recordsToWrite);
                    else
                        report(ImportProgress::Parsing, parsedTo.load(std::memory_order_relaxed), fileSize);
                };
                attempt.emplace(target);
                {
                    // The writer reads the header.
                    const std::lock_guard<std::mutex> hold(share.lock);
                    writer.emplace(target, model, w, writeNotes);
                }
                writer->WriteToDatabase();
                attempt->commit();
                written = true;
            } catch (const WrittenTooEarly&) {
                if (attempt)
                    attempt->rollback();
            } catch (...) {
                if (writer)
                    copied = writer->copiedFiles();
                throw;
            }
            if (!written && writer) {
                for (const QString& f : writer->copiedFiles())
                    QFile::remove(f);
                writer.reset();
            }
        }
        if (!written) {
            // Parsed whole first, then written (after a try with both at once:
            // from the file's start again).
            if (together) {
                parseNotes.clear();
                writeNotes.clear();
                model = GedcomModel();
                stopParse = false;
                reader.reset();
                file.seek(0);
                reader.emplace(file, o.codePage, parseCancel);
                noteCharset();
                report(ImportProgress::Parsing, 0, fileSize, true);
            }
            // The records the first reader found live as long as it.
            ParseGedcom(*reader, model, parseNotes, checkCancel,
                        [&](qint64 done, qint64 total) { report(ImportProgress::Parsing, done, total); },
                        together ? nullptr : &defined);
            report(ImportProgress::Parsing, fileSize, fileSize, true);
            reader.reset();
            if (o.atStage)
                o.atStage(ImportProgress::Parsing);
            checkCancel();
            if (!target.isOpen())
                openTarget();
            w.takePersons = nullptr;
            w.returnPersons = nullptr;
            w.progress = [&](int pos, int max) { report(ImportProgress::Writing, pos, max); };
            writer.emplace(target, model, w, writeNotes);
            try {
                writer->WriteToDatabase();
            } catch (...) {
                copied = writer->copiedFiles();
                throw;
            }
        }
        reader.reset();
        file.close();
        // The model and the writer's look-ups are read no more: their many
        // small pieces are freed on another thread while the indexes are
        // built.
        std::thread freeing([gone = std::make_unique<GedcomModel>(std::move(model)), lookups = writer->takeLookups()]() mutable {
            gone.reset();
            lookups.reset();
        });
        const auto joinFreeing = qScopeGuard([&] { freeing.join(); });
        copied = writer->copiedFiles();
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
        // Every person of the project was checked: its first opening need
        // not ask the whole project again.
        if (o.newProject || o.clearTarget)
            setLivingChecked(target);
        if (o.atStage)
            o.atStage(ImportProgress::Writing);
        checkCancel();
        result.persons = target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        result.living = target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IS_LIFE IS NULL OR IS_LIFE <> 0")).toInt();
        result.names = namesAsRead(target, firstPerson, o.newProject || o.clearTarget);
        target.commitTrans();
        if (o.afterCommit)
            o.afterCommit();
        if (record) {
            WorkNote saved = record->note();
            saved.committed = true;
            record->update(saved);
        }
        target.close();
        // The rows are in: their files go where the rows say.
        for (const ImportWriter::Copy& c : writer->pendingMoves())
            if (!QFile::rename(c.local, c.final))
                writeNotes.push_back({0, text::Format(GetUIString(sImportRecordFailed),
                                                      {0, QStringLiteral("FILE"), QDir::toNativeSeparators(c.final),
                                                       GetUIString(sWarnFileNotExist)})});
        scratch.reset();
        if (o.atStage)
            o.atStage(ImportProgress::Done);
        int projId = o.targetProjectId;
        if (o.newProject) {
            // The file comes into the list with its person count, whole.
            projId = finishPendingProject(master, made, result.persons);
            made = PendingProject();
        } else {
            master.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                        {{{}, result.persons}, {{}, projId}});
        }
        record.reset();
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
    listNotes();
    return result;
}

} // namespace

ImportResult runGedcomImport(const ImportOptions& o)
{
    ImportResult result = runImport(o);
    // A large file's model is freed in many small pieces (in the worker
    // thread's own arena when the wizard runs it).
    releaseFreedMemory();
    return result;
}

} // namespace kl::gedcom
