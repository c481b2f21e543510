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
constexpr int kParseAhead = 8192;
// The page cache of the work after the parse (in KiB), which no parse runs beside.
constexpr int kCacheKbAfterParse = 32768;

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
        QStringLiteral("SUBMITTER"),      QStringLiteral("GEDCOM_LINES"),    QStringLiteral("GEDCOM_NAMES"),
        QStringLiteral("GEDCOM_EVENTS"),  QStringLiteral("GEDCOM_FACTS"),
        QStringLiteral("GEDCOM_TEXTS"),   QStringLiteral("GEDCOM_TIES"),     QStringLiteral("GEDCOM_RECORDS"),
        QStringLiteral("GEDCOM_DOCUMENTS"), QStringLiteral("GEDCOM_NOTE_NAMES"), QStringLiteral("GEDCOM_NOTE_LINKS")};
    return tables;
}

namespace {

// The media archive beside a GEDCOM file, "<name without extension>.zip",
// unpacked into `folder` (unsafe entries, and entries named as a database or
// its side file, refuse it whole): the folder, or
// empty when there is none.
QString unpackMediaArchive(const QString& gedcomFile, const QString& folder, std::vector<ImportNote>& notes,
                           const std::atomic<bool>* cancel)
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
        extractReceived(zipPath, folder, limits, cancel);
        return folder;
    } catch (const Cancelled&) {
        throw;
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
// listed once, where it was first met, with how often the lists met it. A
// tag whose lines were kept for the export goes to `kept` the same way.
QStringList listedNotes(std::initializer_list<const std::vector<ImportNote>*> lists, QStringList& kept)
{
    struct Tag {
        int line = 0;
        int count = 0;
    };
    const auto keyOf = [](const ImportNote& n) {
        QString key = n.tag;
        key.prepend(QLatin1Char(n.kept ? '+' : '-'));
        return key;
    };
    QHash<QString, Tag> tags;
    for (const auto* list : lists)
        for (const ImportNote& n : *list)
            if (!n.tag.isEmpty()) {
                Tag& t = tags[keyOf(n)];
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
                out << text::Format(countedText(sImportMediaMissingCount, missingFiles), {missingFiles});
                missingFiles = 0;
            }
            if (n.tag.isEmpty()) {
                out << n.text;
                continue;
            }
            const auto t = tags.find(keyOf(n));
            if (t == tags.end())
                continue; // listed already
            if (n.kept)
                kept << text::Format(t->count == 1 ? GetUIString(sImportKeptTagOnce) : countedText(sImportKeptTag, t->count),
                                     {n.tag, t->line, t->count});
            else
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

// One run of the import, stage by stage: the source is opened and its
// records found, the target opened inside one transaction, the persons
// written while the file is parsed (or the file parsed whole first), and the
// end (indexes, the living rule, the commit, the files moved, the projects'
// list). A failure at any stage leaves the target and the documents as they
// were.
class ImportRun {
public:
    explicit ImportRun(const ImportOptions& o) : o_(o), report_(o) {}

    ImportResult run()
    {
        try {
            openSource();
            const bool together = !o_.parseWholeFirst && personsMayGoFirst(defined_);
            if (!together || !writeWhileParsing())
                parseThenWrite(together);
            finish();
        } catch (const Cancelled&) {
            result_.cancelled = true;
            failWith(QString());
        } catch (const NotGedcom& e) {
            failWith(e.message());
        } catch (const std::exception& e) {
            failWith(text::Format(GetUIString(sImportText24), {className(e), messageOf(e)}));
        }
        // The lines of the parse, of the media archive and of the writer, in that order.
        result_.lines << listedNotes({&parseNotes_, &archiveNotes_, &writeNotes_}, result_.kept);
        return result_;
    }

private:
    void checkCancel() const
    {
        if (o_.cancel && o_.cancel->load())
            throw Cancelled(QStringLiteral("Cancelled"));
    }

    // A parse running beside the writer stops at its next record once
    // `stopParse_` is set (the run failed, was cancelled or starts again).
    void parseCancel() const
    {
        if (stopParse_.load(std::memory_order_relaxed))
            throw Cancelled(QStringLiteral("Cancelled"));
        checkCancel();
    }

    void noteCharset()
    {
        if (const QString line = charsetLine(result_.charset); !line.isEmpty())
            parseNotes_.push_back({0, line});
    }

    void startReader() { reader_.emplace(file_, o_.codePage, [this] { parseCancel(); }); }

    // The file opened (a GEDZIP package unpacked first), its code page and
    // the records it defines found, its media archive unpacked.
    void openSource()
    {
        report_(ImportProgress::Reading, 0, 0, true);
        // A GEDZIP package is read from its copy unpacked into the run's
        // folder, its media beside it as the package's own.
        gedcomFile_ = o_.fileName;
        QString packageFolder;
        if (isZipFile(o_.fileName) && !o_.unpackedPackage.isEmpty()) {
            // Unpacked once, by the look for files from outside before the run.
            packageFolder = o_.unpackedPackage;
            gedcomFile_ = QDir(packageFolder).filePath(QString::fromLatin1(kGedzipGedcomName));
            if (!QFileInfo(gedcomFile_).isFile())
                throw NotGedcom(GetUIString(sImportNotGedcom));
        } else if (isZipFile(o_.fileName)) {
            if (!runDir_.isValid())
                throw Error(runDir_.errorString());
            packageFolder = runDir_.filePath(QStringLiteral("package"));
            gedcomFile_ = unpackGedzip(o_.fileName, packageFolder, {}, o_.cancel);
        }
        file_.setFileName(gedcomFile_);
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(file_.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(o_.fileName));
        // Read, decoded and parsed record by record: neither the file's text
        // nor its rows are ever held whole.
        startReader();
        result_.charset = reader_->charset();
        noteCharset();
        report_(ImportProgress::Reading, reader_->size(), reader_->size(), true);
        checkCancel();
        report_(ImportProgress::Parsing, 0, reader_->size(), true);
        fileSize_ = reader_->size();
        defined_ = reader_->definedRecords();
        mediaFolder_ = !packageFolder.isEmpty()
            ? packageFolder
            : unpackMediaArchive(o_.fileName, runDir_.isValid() ? runDir_.filePath(QStringLiteral("media")) : QString(),
                                 archiveNotes_, o_.cancel);
    }

    // The target project (a new one is made pending), its note of running
    // work, the writer's options and the open transaction.
    void openTarget()
    {
        master_.open(o_.masterPath);
        WorkNote note;
        note.kind = QStringLiteral("import");
        note.subject = QFileInfo(o_.fileName).fileName();
        if (o_.newProject) {
            note.target = o_.details.name;
            note.finalFile = o_.details.file;
            note.buildFile = pendingBuildFile(o_.details.file);
            note.madeFolder = QFileInfo(o_.details.folder).isDir() ? QString() : o_.details.folder;
            record_.emplace(note);
            made_ = startPendingProject(master_, o_.templateDir, o_.details, note.buildFile);
            targetFile_ = made_.buildFile;
            docPath_ = o_.details.folder;
            langCode_ = made_.langCode;
        } else {
            db::Statement st(master_, QStringLiteral("SELECT P.FILE_NAME, P.DOC_PATH, L.LANG_CODE, P.PROJ_NAME FROM PROJ AS P INNER JOIN "
                                                     "LANG AS L ON P.LANG_ID = L.LANG_ID WHERE P.PROJ_ID = ?"));
            st.bind(1, o_.targetProjectId);
            if (st.step()) {
                targetFile_ = st.text(0);
                docPath_ = st.text(1);
                langCode_ = st.text(2);
                note.target = st.text(3);
            }
            note.projectId = o_.targetProjectId;
            record_.emplace(note);
        }
        if (targetFile_.isEmpty() || !QFileInfo(targetFile_).isFile())
            throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(targetFile_)}));
        // The run's own connection, used on this thread only.
        target_.open(targetFile_, db::Connection::Mode::ReadWrite, db::Connection::Journal::Wal,
                     db::Connection::Threads::OneThread);

        scratch_.emplace(docPath_, QString::fromLatin1(kImportScratchPrefix));
        if (scratch_->path().isEmpty())
            throw Error(text::Format(GetUIString(sImportText21), {QDir::toNativeSeparators(docPath_)}));
        setWriterOptions();
        beginTarget();
    }

    void setWriterOptions()
    {
        w_.dateFormat = configInt(target_, "DATE_FORMAT");
        w_.julianMode = configInt(target_, "JULIAN_DATE");
        w_.langCode = langCode_.toUpper();
        w_.docPath = docPath_;
        w_.gedcomPath = QFileInfo(gedcomFile_).absoluteFilePath();
        w_.mediaFolder = mediaFolder_;
        w_.downloadFolder = runDir_.isValid() ? runDir_.filePath(QStringLiteral("download")) : QString();
        w_.scratchFolder = scratch_->path();
        w_.outsideFolder = o_.outsideFolder;
        if (o_.outsideApproved)
            w_.outsideApproved = QSet<QString>(o_.outsideApproved->cbegin(), o_.outsideApproved->cend());
        if (o_.maxCopyBytes > 0)
            w_.maxCopyBytes = o_.maxCopyBytes;
        w_.jpegQuality = o_.jpegQuality;
        w_.words = currentDateWords();
        w_.geocode = o_.geocode;
        w_.download = o_.download;
        w_.checkCancel = [this] { checkCancel(); };
        w_.afterRecordRow = o_.afterRecordRow;
        w_.progress = [this](int pos, int max) { report_(ImportProgress::Writing, pos, max); };
    }

    // The transaction begun and the target made ready for many rows.
    void beginTarget()
    {
        // One large transaction: its pages (the indexes' among them) and
        // the savepoints' journals stay in memory.
        target_.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // A new project's pages go into its file once, not through the log
        // first. They go there as the rows come: a small cache makes the
        // writer's lane put them into the file beside the parse, where a large
        // one leaves them all to the commit, after the index builds, and costs
        // the run the memory it takes more than it saves in reads of the file.
        // A project that has rows keeps the larger cache: its pages spill
        // into the log, where a page written again is written twice.
        if (o_.newProject) {
            target_.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            target_.exec(QStringLiteral("PRAGMA cache_size = -8192"));
            w_.cacheKbAfterParse = kCacheKbAfterParse;
        } else {
            target_.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        }
        target_.beginTrans();
        if (!o_.newProject) {
            // The next start tells from the project itself whether this
            // run was committed, and clears the scratch folder.
            WorkNote begun = record_->note();
            begun.keysBefore = workKeys(target_);
            begun.mark = newWorkMark();
            begun.scratchDir = scratch_->path();
            record_->update(begun);
        }
        // A new target is empty: its indexes are built once at the end
        // instead of being kept up row by row (an existing one keeps
        // them, its rows may outnumber the file's).
        if (o_.newProject)
            indexes_ = target_.dropSecondaryIndexes();
        // The tables most rows go into, most first.
        target_.putSequencesFirst(
            {QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("DATES"), QStringLiteral("PERS_EVEN"),
             QStringLiteral("PERS_EVEN_HIST"), QStringLiteral("PERS"), QStringLiteral("PERS_HIST"), QStringLiteral("CHILD"),
             QStringLiteral("PERS_FACT"), QStringLiteral("PERS_FACT_HIST"), QStringLiteral("PERS_EVEN_SOUR"),
             QStringLiteral("FAM"), QStringLiteral("FAM_HIST"), QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_EVEN_VALUE"),
             QStringLiteral("PERS_NAME"), QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("GEDCOM_NAMES"), QStringLiteral("FAM_SOUR"),
             QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("DOC"), QStringLiteral("DOC_HIST"), QStringLiteral("PERS_DOC"),
             QStringLiteral("PLACE"), QStringLiteral("PLACE_HIST")});
        if (!o_.newProject && o_.clearTarget)
            for (const QString& table : clearedTables())
                if (target_.tableExists(table)) {
                    target_.exec(QStringLiteral("DELETE FROM ") + table);
                    if (o_.restartNumbers)
                        target_.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {{{}, table}});
                }
        firstPerson_ = target_.scalar(QStringLiteral("SELECT COALESCE(MAX(PERS_ID), 0) + 1 FROM PERS")).toLongLong();
    }

    // The file parsed on a thread of its own while this one writes the
    // persons parsed so far: true when it was written, false when the
    // writer met a record it needed too early (nothing of the try stays).
    bool writeWhileParsing()
    {
        ParseShare share;
        // Well over a batch of the writer's and over the time the parse
        // of the families after the persons takes, far below a large file's persons.
        share.ahead = kParseAhead;
        std::atomic<qint64> parsedTo{0};
        std::thread parser([&] {
            try {
                ParseGedcom(*reader_, model_, parseNotes_, [this] { parseCancel(); },
                            [&](qint64 done, qint64) { parsedTo.store(done, std::memory_order_relaxed); }, &defined_, &share);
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
        // Stopped and joined on every way out: a failure, a cancel, the end.
        const auto joinParser = qScopeGuard([&] {
            stopParse_ = true;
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
                report_(ImportProgress::Parsing, parsedTo.load(std::memory_order_relaxed), fileSize_);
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
            if (!target_.isOpen())
                openTarget();
            w_.takePersons = [&](int start, int count, std::vector<TIndi>& batch) {
                std::unique_lock<std::mutex> hold = waitUntil([&] { return share.ready >= start + count; });
                std::vector<TIndi>& persons = model_.IndiList.items;
                const int end = std::min(start + count, share.ended ? static_cast<int>(persons.size()) : share.ready);
                for (int i = start; i < end; ++i)
                    batch.push_back(std::move(persons[static_cast<size_t>(i)]));
                if (share.ended && !parseEndSeen) {
                    parseEndSeen = true;
                    recordsToWrite = model_.RepoList.size() + model_.SourList.size() + model_.IndiList.size()
                                     + model_.FamList.size();
                    hold.unlock();
                    report_(ImportProgress::Parsing, fileSize_, fileSize_, true);
                    if (o_.atStage)
                        o_.atStage(ImportProgress::Parsing);
                }
            };
            w_.returnPersons = [&](int start, std::vector<TIndi>& batch) {
                const std::lock_guard<std::mutex> hold(share.lock);
                for (size_t i = 0; i < batch.size(); ++i) {
                    TIndi& person = model_.IndiList.items[static_cast<size_t>(start) + i];
                    person = std::move(batch[i]);
                    // The parse is over: nobody else frees it.
                    if (share.ended)
                        person.keepOnlyWhatFamiliesAsk();
                }
                share.returned = start + static_cast<int>(batch.size());
                share.written.notify_all();
            };
            w_.progress = [&](int pos, int) {
                // The writer learns how many records there are only once
                // it is past the persons.
                if (parseEndSeen)
                    report_(ImportProgress::Writing, pos, recordsToWrite);
                else
                    report_(ImportProgress::Parsing, parsedTo.load(std::memory_order_relaxed), fileSize_);
            };
            attempt.emplace(target_);
            {
                // The writer reads the header.
                const std::lock_guard<std::mutex> hold(share.lock);
                writer_.emplace(target_, model_, w_, writeNotes_);
            }
            writer_->WriteToDatabase();
            attempt->commit();
            return true;
        } catch (const WrittenTooEarly&) {
            if (attempt)
                attempt->rollback();
        } catch (...) {
            if (writer_)
                copied_ = writer_->copiedFiles();
            throw;
        }
        if (writer_) {
            for (const QString& f : writer_->copiedFiles())
                QFile::remove(f);
            writer_.reset();
        }
        return false;
    }

    // The file parsed whole, then written; `again` after a try with both at
    // once, from the file's start.
    void parseThenWrite(bool again)
    {
        if (again) {
            parseNotes_.clear();
            writeNotes_.clear();
            model_ = GedcomModel();
            stopParse_ = false;
            reader_.reset();
            file_.seek(0);
            startReader();
            noteCharset();
            report_(ImportProgress::Parsing, 0, fileSize_, true);
        }
        // The records the first reader found live as long as it.
        ParseGedcom(*reader_, model_, parseNotes_, [this] { checkCancel(); },
                    [this](qint64 done, qint64 total) { report_(ImportProgress::Parsing, done, total); },
                    again ? nullptr : &defined_);
        report_(ImportProgress::Parsing, fileSize_, fileSize_, true);
        reader_.reset();
        if (o_.atStage)
            o_.atStage(ImportProgress::Parsing);
        checkCancel();
        if (!target_.isOpen())
            openTarget();
        w_.takePersons = nullptr;
        w_.returnPersons = nullptr;
        w_.progress = [this](int pos, int max) { report_(ImportProgress::Writing, pos, max); };
        writer_.emplace(target_, model_, w_, writeNotes_);
        try {
            writer_->WriteToDatabase();
        } catch (...) {
            copied_ = writer_->copiedFiles();
            throw;
        }
    }

    // The indexes built, the living rule run, the counts read, the commit,
    // the copied files moved where their rows say and the projects' list
    // told.
    void finish()
    {
        reader_.reset();
        file_.close();
        result_.gedcomVersion = model_.gedcomVersion;
        // The model and the writer's look-ups are read no more: their many
        // small pieces are freed on another thread while the indexes are
        // built.
        std::thread freeing([gone = std::make_unique<GedcomModel>(std::move(model_)), lookups = writer_->takeLookups()]() mutable {
            gone.reset();
            lookups.reset();
        });
        const auto joinFreeing = qScopeGuard([&] { freeing.join(); });
        copied_ = writer_->copiedFiles();
        if (!indexes_.empty()) {
            // The index sorter keeps its rows in one growing block with a
            // file store, one allocation per row with a memory one: the block
            // sorts several times faster.
            target_.exec(QStringLiteral("PRAGMA temp_store = FILE"));
            // The rows are all in: the small cache that let the writer put
            // its pages into the file beside the parse now only makes each
            // index build read its table again from the file and put its
            // pages out early. A larger one (as a project with rows has all
            // along) builds the indexes faster.
            target_.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKbAfterParse));
            target_.createIndexes(indexes_);
        }
        // A file says who died, rarely who lives: whoever was buried or was
        // born long ago is not living.
        markNotLiving(target_, QDate::currentDate().year(), firstPerson_);
        // Every person of the project was checked: its first opening need
        // not ask the whole project again.
        if (o_.newProject || o_.clearTarget)
            setLivingChecked(target_);
        if (o_.atStage)
            o_.atStage(ImportProgress::Writing);
        checkCancel();
        result_.persons = target_.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        result_.living = target_.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IS_LIFE IS NULL OR IS_LIFE <> 0")).toInt();
        result_.names = namesAsRead(target_, firstPerson_, o_.newProject || o_.clearTarget);
        const QString mark = record_ ? record_->note().mark : QString();
        if (!mark.isEmpty())
            writeWorkMark(target_, mark);
        target_.commitTrans();
        if (o_.afterCommit)
            o_.afterCommit();
        if (record_) {
            WorkNote saved = record_->note();
            saved.committed = true;
            record_->update(saved);
        }
        if (!mark.isEmpty())
            clearWorkMark(target_, mark);
        target_.close();
        moveCopies();
        if (o_.atStage)
            o_.atStage(ImportProgress::Done);
        int projId = o_.targetProjectId;
        if (o_.newProject) {
            // The file comes into the list with its person count, whole.
            projId = finishPendingProject(master_, made_, result_.persons);
            made_ = PendingProject();
        } else {
            master_.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                         {{{}, result_.persons}, {{}, projId}});
        }
        record_.reset();
        result_.ok = true;
        result_.projectId = projId;
        report_(ImportProgress::Done, 1, 1, true);
    }

    // The rows are in: their files go where the rows say.
    void moveCopies()
    {
        for (const ImportWriter::Copy& c : writer_->pendingMoves())
            if (!QFile::rename(c.local, c.final))
                writeNotes_.push_back({0, text::Format(GetUIString(sImportRecordFailed),
                                                       {0, QStringLiteral("FILE"), QDir::toNativeSeparators(c.final),
                                                        GetUIString(sWarnFileNotExist)})});
        scratch_.reset();
    }

    // Nothing of the run stays: the transaction undone, the copies and the
    // pending project removed, the note of running work dropped.
    void failWith(const QString& line)
    {
        reader_.reset();
        file_.close();
        result_.ok = false;
        result_.projectId = -1;
        result_.error = line;
        if (target_.isOpen()) {
            try {
                while (target_.inTransaction())
                    target_.rollbackTrans();
            } catch (...) {
            }
            target_.close();
        }
        for (const QString& f : copied_)
            QFile::remove(f);
        scratch_.reset();
        dropPendingProject(made_);
        made_ = PendingProject();
        record_.reset();
    }

    const ImportOptions& o_;
    ImportResult result_;
    Reporter report_;
    std::vector<ImportNote> parseNotes_;
    std::vector<ImportNote> archiveNotes_;
    std::vector<ImportNote> writeNotes_;
    GedcomModel model_;

    db::Connection master_;
    db::Connection target_;
    PendingProject made_;
    // Kept in the data folder while the run lives: a start after a kill
    // removes what it left and says so.
    std::optional<WorkRecord> record_;
    QString targetFile_;
    QString docPath_;
    QString langCode_;
    QStringList copied_;
    QTemporaryDir runDir_;
    // Copies wait in a scratch folder of the run inside the documents folder
    // until the commit: a run that dies leaves nothing among the documents.
    std::optional<RunFolder> scratch_;
    WriterOptions w_;
    std::optional<ImportWriter> writer_;
    std::atomic<bool> stopParse_{false};

    // The source: the file (or the one a package held), its reader, the
    // records it defines and the folder of its media.
    QString gedcomFile_;
    QFile file_;
    std::optional<GedcomRowReader> reader_;
    qint64 fileSize_ = 0;
    QHash<QStringView, QSet<QStringView>> defined_;
    QString mediaFolder_;
    std::vector<QString> indexes_;
    qint64 firstPerson_ = 0;
};

ImportResult runImport(const ImportOptions& o)
{
    return ImportRun(o).run();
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
