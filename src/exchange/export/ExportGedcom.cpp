#include "exchange/export/ExportGedcom.h"

#include "exchange/Gedcom7Terms.h"

#include "exchange/HeldStore.h"
#include "exchange/export/ExportGedzip.h"
#include "exchange/export/Gedcom7Converter.h"
#include "exchange/export/GedcomFamilyWriter.h"
#include "exchange/export/GedcomLookupReader.h"
#include "exchange/export/GedcomMediaLines.h"
#include "exchange/export/GedcomPersonWriter.h"
#include "exchange/export/GedcomRun.h"
#include "exchange/export/GedcomWorkers.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>

namespace kl::exchange {

namespace gedcomout {

void GedcomRun::flush()
{
    QByteArray& b = w_.buffer();
    if (b.isEmpty())
        return;
    if (file_->write(b) != b.size())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    b.clear();
}
void GedcomRun::writeMediaObjects()
{
    if (!o_.includeMedia)
        return;
    // Documents linked to nothing are records of their own too.
    for (qint64 id : l_->docOrder)
        l_->objects.add(id);
    // By position: a kept line's pointer may add a record while they are written.
    for (size_t at = 0; at < l_->objects.order().size(); ++at) {
        const auto [id, xref] = l_->objects.order()[at];
        held_->nextRecord("OBJE", id);
        if (!l_->docs.contains(id)) {
            // Left out for want of its file: the record as the file wrote
            // it, under the export's own cross-reference.
            const std::vector<gedcom::HeldLine> lines = mediaFieldsUnderFile(resolvedLines(l_->docLines.value(id)), false);
            w_.raw(0, xref, "OBJE");
            const int shift = lines.empty() ? 0 : -lines.front().level;
            for (size_t i = 1; i < lines.size(); ++i)
                if (lines[i].level + shift > 0)
                    w_.heldLine(lines[i].level + shift, {}, lines[i].tag, lines[i].value, lines[i].pointer);
            continue;
        }
        const Doc& d = l_->docs[id];
        w_.raw(0, xref, "OBJE");
        w_.setNoteHolder("OBJE", id);
        const QString name = d.fileName.trimmed().isEmpty() ? QFileInfo(d.filePath).fileName() : d.fileName;
        const QString path = l_->media->document(name, d.filePath);
        QString form = d.ext.trimmed().toLower();
        if (form.startsWith(QLatin1Char('.')))
            form = form.mid(1);
        if (form.isEmpty())
            form = QFileInfo(path).suffix().toLower();
        if (form.isEmpty())
            form = QStringLiteral("unknown");
        w_.line(1, "FILE", path);
        w_.line(2, "FORM", form);
        if (!d.name.isEmpty())
            w_.line(2, "TITL", d.name);
        w_.text(1, "NOTE", d.notes);
        citations(1, find(l_->docCit, id));
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(d.created, d.modified);
        if (w_.buffer().size() > (1 << 20))
            flush();
    }
}
void GedcomRun::startHeldLines()
{
    // A NOTE record's lines leave with the record, not at a holder's place;
    // a record kept whole as a record of its own.
    gedcom::HeldSet set = gedcom::HeldStore(c_).read();
    l_->wholeRecords.load(set);
    std::vector<gedcom::HeldLines> notes;
    for (gedcom::HeldLines& r : set.lines)
        if (r.kind == QLatin1String("NOTE"))
            notes.push_back(std::move(r));
    std::erase_if(set.lines, [](const gedcom::HeldLines& r) { return r.kind == QLatin1String("NOTE"); });
    GedcomShared* shared = l_.get();
    held_ = std::make_unique<GedcomHeldPlacer>(
        std::move(set.lines), [this](const QString& kind, qint64 id) { return heldPointer(kind, id); },
        [shared](const QString& xref) { return shared->wholeRecords.pointTo(xref); });
    l_->noteRecords.load(std::move(notes), set.noteNames, set.noteLinks, l_->wholeRecords.names());
    // The persons and families an export leaves out or hides leave out
    // the records kept whole that name them.
    QSet<qint64> hiddenFamilies;
    if (o_.hideLiving)
        for (const FamilyRow& f : l_->familyRows)
            if (l_->living.contains(f.p1) || l_->living.contains(f.p2))
                hiddenFamilies.insert(f.id);
    l_->wholeRecords.start([&](const QString& kind, qint64 id) {
        if (kind == QLatin1String("INDI"))
            return l_->written.find(id) != nullptr && !(o_.hideLiving && l_->living.contains(id));
        if (kind == QLatin1String("FAM"))
            return !l_->families.find(id).isEmpty() && !hiddenFamilies.contains(id);
        return true;
    });
    if (!held_->empty())
        w_.setPlacer(held_.get());
    w_.setMarkupTexts(&l_->markupTexts);
    w_.setNoteRecords(&l_->noteRecords, false);
}

void GedcomRun::writeNoteRecords()
{
    // Written after every other record: a pointer of their lines names a
    // record the export wrote, or the line goes (no record is added now
    // that would not be written).
    GedcomShared* shared = l_.get();
    l_->noteRecords.write(
        w_,
        [this](const QString& kind, qint64 id) -> QString {
            if (kind == QLatin1String("SOUR"))
                return l_->sources.find(id);
            if (kind == QLatin1String("REPO"))
                return l_->repos.find(id);
            if (kind == QLatin1String("OBJE"))
                return o_.includeMedia ? l_->objects.find(id) : QString();
            return heldPointer(kind, id);
        },
        [shared](const QString& xref) { return shared->wholeRecords.pointTo(xref); });
}

void GedcomRun::writeHeader()
{
    // 7.0 asks for no submitter: a project without one gets none made up.
    // The row a new project starts with names no one (a language at most)
    // until someone fills it in or a file brings one.
    if (o_.gedcom7) {
        Statement s(c_, QStringLiteral("SELECT SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, EMAIL, WWW, NOTES, PHONE1, "
                                       "PHONE2, PHONE3, FAX FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
        bool someone = held_->keeps("SUBM", 0);
        if (s.step()) {
            for (int i = 0; i < 9 && !someone; ++i)
                someone = !str(s, i).trimmed().isEmpty();
            // A phone mask left untouched holds no digit.
            for (int i = 9; i < 13 && !someone; ++i) {
                const QString phone = str(s, i);
                someone = std::any_of(phone.begin(), phone.end(), [](QChar ch) { return ch.isDigit(); });
            }
        }
        l_->submitter = someone;
    }
    held_->nextRecord("HEAD", 0);
    w_.line(0, "HEAD");
    // The lines an imported file's header kept go back below the export's
    // own, except where the export writes its own line of that tag.
    if (!o_.languageName.isEmpty())
        held_->dropBelowLast({QLatin1StringView("LANG")});
    if (!o_.description.trimmed().isEmpty())
        held_->dropBelowLast({QLatin1StringView("NOTE")});
    // A 7.0 file's extension URIs mean nothing to a 5.5.1 reader.
    if (!o_.gedcom7)
        held_->dropBelowLast({QLatin1StringView("SCHMA")});
    w_.line(1, "SOUR", QStringLiteral("KINLOOM"));
    w_.line(2, "VERS", o_.version);
    w_.line(2, "NAME", QStringLiteral("Kinloom"));
    w_.line(2, "CORP", QStringLiteral("Kinloom Software"));
    // The shipping organisation's contact data: only the lines it has a
    // value for (a reader shows a line of "unknown" as if it were one).
    w_.line(3, "ADDR", QStringLiteral("Kinloom Software"));
    const QDateTime now = o_.now.isValid() ? o_.now : QDateTime::currentDateTime();
    w_.line(1, "DATE", gedcomDay(now.date()));
    w_.line(2, "TIME", now.time().toString(QStringLiteral("HH:mm:ss")));
    if (l_->submitter)
        w_.raw(1, {}, "SUBM", QStringLiteral("@SUBM1@"));
    w_.line(1, "FILE", QFileInfo(o_.target).fileName());
    w_.line(1, "GEDC");
    w_.line(2, "VERS", QStringLiteral("5.5.1"));
    w_.line(2, "FORM", QStringLiteral("LINEAGE-LINKED"));
    w_.line(1, "CHAR", QStringLiteral("UTF-8"));
    if (!o_.languageName.isEmpty()) {
        // 5.5.1 names the language in English ("Russian", not "Русский").
        const QString english = gedcom7::languageName(gedcom7::languageTag(o_.languageName));
        w_.line(1, "LANG", english.isEmpty() ? o_.languageName : english);
    }
    // The header's note is a text of its own kind: never a pointer.
    w_.setNoteRecords(nullptr, false);
    w_.text(1, "NOTE", o_.description);
    w_.setNoteRecords(&l_->noteRecords, false);
    writePlaceTree();
    held_->endRecords(w_);
}

void GedcomRun::writePlaceTree()
{
    // GEDCOM names a place by its text alone: the places under the root
    // place are listed once here, each after its parent, so that the
    // program's own import builds the tree again. Other readers pass over
    // these lines.
    QHash<qint64, std::vector<qint64>> children;
    for (auto it = l_->places.constBegin(); it != l_->places.constEnd(); ++it)
        if (it.key() != kRootPlace && it->parent >= kRootPlace && !it->name.isEmpty())
            children[it->parent].push_back(it.key());
    std::vector<qint64> queue = children.value(kRootPlace);
    std::sort(queue.begin(), queue.end());
    QSet<qint64> seen;
    for (size_t i = 0; i < queue.size(); ++i) {
        const qint64 id = queue[i];
        if (seen.contains(id))
            continue; // a damaged tree that runs in a circle
        seen.insert(id);
        const Place& p = l_->places[id];
        w_.line(1, "_PLAC", p.name);
        if (!p.shortName.isEmpty() && p.shortName != p.name)
            w_.line(2, "_SHORT", p.shortName);
        if (!p.longName.isEmpty() && p.longName != p.name)
            w_.line(2, "_LONG", p.longName);
        if (!p.type.isEmpty())
            w_.line(2, "TYPE", p.type);
        if (!p.lat.isEmpty() || !p.lon.isEmpty()) {
            w_.bytes(2, "MAP", {});
            if (!p.lat.isEmpty())
                w_.bytes(3, "LATI", p.lat);
            if (!p.lon.isEmpty())
                w_.bytes(3, "LONG", p.lon);
        }
        if (p.parent != kRootPlace)
            w_.line(2, "_PARENT", l_->places[p.parent].name);
        std::vector<qint64> below = children.value(id);
        std::sort(below.begin(), below.end());
        queue.insert(queue.end(), below.begin(), below.end());
    }
}

void GedcomRun::writeSubmitter()
{
    if (!l_->submitter)
        return;
    Statement s(c_, QStringLiteral("SELECT SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, EMAIL, "
                                   "FAX, WWW, LANG, NOTES, CREATE_DATE, MODIFY_DATE FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
    const bool any = s.step();
    // The lines an imported file's submitter kept stand with the row.
    held_->nextRecord("SUBM", 0);
    w_.raw(0, QStringLiteral("@SUBM1@"), "SUBM");
    if (!any) {
        w_.line(1, "NAME", QStringLiteral("unknown"));
        held_->endRecords(w_);
        return;
    }
    const QString name = str(s, 0).trimmed();
    w_.line(1, "NAME", name.isEmpty() ? QStringLiteral("unknown") : name);
    const QString address = str(s, 1).trimmed();
    const QString city = str(s, 2).trimmed(), state = str(s, 3).trimmed(), post = str(s, 4).trimmed(),
                  country = str(s, 5).trimmed();
    // The address line also for the street lines kept below it alone.
    if (!address.isEmpty() || !city.isEmpty() || !state.isEmpty() || !post.isEmpty() || !country.isEmpty()
        || held_->recordHoldsWithin(u"ADDR:1")) {
        w_.line(1, "ADDR", address);
        if (!city.isEmpty())
            w_.line(2, "CITY", city);
        if (!state.isEmpty())
            w_.line(2, "STAE", state);
        if (!post.isEmpty())
            w_.line(2, "POST", post);
        if (!country.isEmpty())
            w_.line(2, "CTRY", country);
    }
    // A phone mask left untouched holds no digit.
    auto phone = [](const QString& v) {
        for (const QChar ch : v)
            if (ch.isDigit())
                return v.trimmed();
        return QString();
    };
    for (int i : {6, 7, 8})
        if (!phone(str(s, i)).isEmpty())
            w_.line(1, "PHON", phone(str(s, i)));
    if (!str(s, 9).trimmed().isEmpty())
        w_.line(1, "EMAIL", str(s, 9).trimmed());
    if (!phone(str(s, 10)).isEmpty())
        w_.line(1, "FAX", phone(str(s, 10)));
    if (!str(s, 11).trimmed().isEmpty())
        w_.line(1, "WWW", str(s, 11).trimmed());
    if (!str(s, 12).trimmed().isEmpty())
        w_.line(1, "LANG", str(s, 12).trimmed());
    w_.text(1, "NOTE", str(s, 13));
    // The row every new project starts with carries the template's stamp,
    // not a change of the user's: a submitter never edited has no change date.
    const QString kTemplateStamp = QStringLiteral("2024-01-01 00:00:00");
    if (!(str(s, 14) == kTemplateStamp && (str(s, 15).isEmpty() || str(s, 15) == kTemplateStamp)))
        change(str(s, 14), str(s, 15));
    held_->endRecords(w_);
}
void GedcomRun::writeSources()
{
    // The whole project: its sources and repositories that nothing cites too.
    if (wholeProject()) {
        Statement all(c_, QStringLiteral("SELECT SOUR_ID FROM SOUR ORDER BY SOUR_ID"));
        while (all.step())
            l_->sources.add(all.int64(0));
    }
    struct Sour {
        QString name, abbr, auth, publ, agnc, call, media, link, notes, created, modified;
        qint64 repo = 0;
    };
    QHash<qint64, Sour> rows;
    {
        Statement s(c_, QStringLiteral("SELECT SOUR_ID, SOUR_NAME, ABBR, AUTH, PUBL, AGNC, CALL_NUMBER, MEDIA_TYPE, REPO_ID, "
                                       "LINK, NOTES, CREATE_DATE, MODIFY_DATE FROM SOUR"));
        while (s.step()) {
            const qint64 id = s.int64(0);
            if (l_->sources.find(id).isEmpty())
                continue;
            rows.insert(id, {str(s, 1), str(s, 2), str(s, 3), str(s, 4), str(s, 5), str(s, 6), str(s, 7), str(s, 9),
                             str(s, 10), str(s, 11), str(s, 12), idOr(s, 8)});
        }
    }
    // By position: a kept line's pointer may add a record while they are written.
    for (size_t at = 0; at < l_->sources.order().size(); ++at) {
        const auto [id, xref] = l_->sources.order()[at];
        held_->nextRecord("SOUR", id);
        w_.raw(0, xref, "SOUR");
        w_.setNoteHolder("SOUR", id);
        auto it = rows.constFind(id);
        if (it == rows.constEnd())
            continue;
        const Sour& r = *it;
        if (!r.agnc.trimmed().isEmpty()) {
            w_.line(1, "DATA");
            w_.line(2, "AGNC", r.agnc);
        }
        w_.text(1, "AUTH", r.auth);
        w_.text(1, "TITL", r.name);
        if (!r.abbr.trimmed().isEmpty())
            w_.line(1, "ABBR", r.abbr);
        w_.text(1, "PUBL", r.publ);
        if (r.repo > 0) {
            pointerLine(1, "REPO", 'R', r.repo);
            if (!r.call.trimmed().isEmpty()) {
                w_.line(2, "CALN", r.call);
                if (!r.media.trimmed().isEmpty())
                    w_.line(3, "MEDI", r.media);
            }
        }
        // The source's media type where no repository line carried it; no
        // reference number is made up from the source's key.
        if (!r.media.trimmed().isEmpty() && (r.repo <= 0 || r.call.trimmed().isEmpty()))
            w_.line(1, "_MEDI", r.media);
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(r.created, r.modified);
        w_.text(1, "NOTE", r.notes);
        if (!r.link.trimmed().isEmpty())
            w_.line(1, "_LINK", r.link);
    }
}

void GedcomRun::writeRepositories()
{
    if (wholeProject()) {
        Statement all(c_, QStringLiteral("SELECT REPO_ID FROM REPO ORDER BY REPO_ID"));
        while (all.step())
            l_->repos.add(all.int64(0));
    }
    if (l_->repos.order().empty())
        return;
    Statement s(c_, QStringLiteral("SELECT REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, NOTES, "
                                   "CREATE_DATE, MODIFY_DATE FROM REPO WHERE REPO_ID = ?"));
    // By position: a kept line's pointer may add a record while they are written.
    for (size_t at = 0; at < l_->repos.order().size(); ++at) {
        const auto [id, xref] = l_->repos.order()[at];
        held_->nextRecord("REPO", id);
        w_.raw(0, xref, "REPO");
        w_.setNoteHolder("REPO", id);
        s.reset();
        s.bind(1, id);
        if (!s.step())
            continue;
        // NAME is required in a 5.5.1 repository record.
        const QString name = str(s, 0).trimmed();
        w_.line(1, "NAME", name.isEmpty() ? QStringLiteral("unknown") : name);
        w_.line(1, "ADDR", str(s, 1).trimmed());
        const char* tags[] = {"CITY", "STAE", "POST", "CTRY"};
        for (int i = 0; i < 4; ++i)
            if (!str(s, 2 + i).trimmed().isEmpty())
                w_.line(2, tags[i], str(s, 2 + i).trimmed());
        for (int i : {6, 7, 8}) {
            const QString v = str(s, i).trimmed();
            if (std::any_of(v.begin(), v.end(), [](QChar ch) { return ch.isDigit(); }))
                w_.line(1, "PHON", v);
        }
        w_.bytes(1, "RIN", QByteArray::number(id));
        change(str(s, 10), str(s, 11));
        w_.text(1, "NOTE", str(s, 9));
    }
}

void GedcomRun::choosePersons()
{
    Statement s(c_, QStringLiteral("SELECT PERS_ID FROM PERS WHERE %1 ORDER BY PERS_ID").arg(privacy("")));
    while (s.step()) {
        const qint64 id = s.int64(0);
        if (inScope(id)) {
            persons_.push_back(id);
            l_->written[id] = 1;
        }
    }
}

void GedcomRun::writePersons()
{
    writeInChunks(persons_, true);
}

void GedcomRun::writeFamilies()
{
    std::vector<qint64> keys;
    keys.reserve(l_->familyRows.size());
    for (const FamilyRow& f : l_->familyRows)
        keys.push_back(f.id);
    writeInChunks(keys, false);
}

void GedcomRun::writeInChunks(const std::vector<qint64>& keys, bool persons)
{
    // Enough records that a chunk pays for its queries, few enough that
    // the threads share the work out evenly.
    constexpr size_t kChunk = 512;
    const int chunks = static_cast<int>((keys.size() + kChunk - 1) / kChunk);
    const qint64 total = static_cast<qint64>(keys.size());
    const qint64 step = std::max<qint64>(1, total / 200);
    const bool progress = persons && o_.progress;
    if (progress)
        o_.progress(0, total);

    std::mutex mutex;
    std::vector<GedcomLineWriter> lines(static_cast<size_t>(chunks));
    std::vector<char> ready(static_cast<size_t>(chunks), 0);
    const auto make = [&](db::Connection& connection) -> GedcomTaskRunner {
        std::shared_ptr<GedcomPersonWriter> people = persons ? std::make_shared<GedcomPersonWriter>(connection, *this) : nullptr;
        std::shared_ptr<GedcomFamilyWriter> families = persons ? nullptr : std::make_shared<GedcomFamilyWriter>(connection, *this);
        return [&, people, families](int chunk) {
            const size_t from = static_cast<size_t>(chunk) * kChunk;
            const size_t to = std::min(keys.size(), from + kChunk);
            if (persons)
                people->personChunk(keys[from], keys[to - 1]);
            else
                families->familyChunk(from, to);
            GedcomLineWriter written = persons ? people->takeChunkLines() : families->takeChunkLines();
            const std::lock_guard<std::mutex> lock(mutex);
            lines[static_cast<size_t>(chunk)] = std::move(written);
            ready[static_cast<size_t>(chunk)] = 1;
        };
    };
    // The chunks in key order, their slots numbered as they come.
    int next = 0;
    qint64 done = 0;
    const auto xref = [this](char kind, qint64 id) {
        return kind == GedcomLineWriter::kNoteSlot ? l_->noteRecords.xref(static_cast<int>(id)) : xrefs(kind).add(id);
    };
    const auto between = [&] {
        while (true) {
            GedcomLineWriter chunk;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (next >= chunks || !ready[static_cast<size_t>(next)])
                    return;
                chunk = std::move(lines[static_cast<size_t>(next)]);
            }
            ++next;
            w_.append(chunk, xref);
            if (w_.buffer().size() > (1 << 20))
                flush();
            const qint64 before = done;
            done = std::min(total, static_cast<qint64>(next) * static_cast<qint64>(kChunk));
            if (progress && done < total && done / step > before / step)
                o_.progress(done, total);
        }
    };
    runGedcomTasks(c_, threads_, chunks, make, between);
    if (progress)
        o_.progress(total, total);
}

bool GedcomRun::run()
{
    const QString folder = gedcomMediaFolder(o_.target);
    if (o_.includeMedia) {
        QFileInfo fi(folder);
        if (fi.exists() || fi.isSymLink()) {
            if (!o_.clearMediaFolder)
                return false;
            // Only ever our own folder beside the file: a link is removed, never followed.
            if (fi.isSymLink() || !fi.isDir()) {
                if (!QFile::remove(folder))
                    throw Error(QStringLiteral("The folder %1 cannot be cleared").arg(folder));
            } else if (!QDir(folder).removeRecursively()) {
                throw Error(QStringLiteral("The folder %1 cannot be cleared").arg(folder));
            }
        }
        // A documents folder that lies behind a link below the project file's folder gives no file.
        const bool behindLink = !o_.docFolder.isEmpty()
                                && checkFolderWay(o_.docFolder, QFileInfo(c_.path()).absolutePath()) == FileRefusal::Link;
        l_->media = std::make_unique<MediaFolder>(folder, QFileInfo(folder).fileName() + QLatin1Char('/'), o_.docFolder,
                                               behindLink);
    }
    file_ = std::make_unique<QSaveFile>(file7_);
    if (!file_->open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    w_.buffer() = QByteArrayLiteral("\xEF\xBB\xBF");

    // Workers read the file through connections of their own: what this
    // connection has not committed they would not see. Media are copied into
    // the folder one after another.
    const bool ownTransaction = c_.inTransaction();
    threads_ = o_.includeMedia || ownTransaction || c_.path().isEmpty() ? 1 : o_.threads;
    db::Transaction read(c_);
    GedcomLookupReader(c_, o_, l_, threads_).loadLookups();
    choosePersons();
    startHeldLines();
    writeHeader();
    writeSubmitter();
    writePersons();
    writeFamilies();
    // The records kept whole that leave are known now: the records their
    // lines point to are written with the others.
    l_->wholeRecords.choose([this](const QString& kind, qint64 id) { return heldPointer(kind, id); });
    writeMediaObjects();
    writeSources();
    writeRepositories();
    writeNoteRecords();
    held_->endRecords(w_);
    l_->wholeRecords.write(w_);
    w_.line(0, "TRLR");
    read.commit();
    flush();
    if (!file_->commit())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(o_.target, file_->errorString()));
    return true;
}

} // namespace gedcomout

QString gedcomMediaFolder(const QString& target)
{
    return QFileInfo(target).absoluteFilePath() + QStringLiteral("_files");
}

bool ExportGedcom(db::Connection& connection, const ExportOptions& options)
{
    if (options.target.trimmed().isEmpty())
        throw Error(QStringLiteral("No file name was given"));
    if (isGedzipTarget(options.target)) {
        ExportGedzip(connection, options);
        return true;
    }
    if (!options.gedcom7) {
        gedcomout::GedcomRun run(connection, options);
        return run.run();
    }
    // 7.0: the 5.5.1 lines in a scratch folder beside the target, then turned.
    const QFileInfo target(options.target.trimmed());
    QTemporaryDir work(target.absoluteDir().filePath(QStringLiteral(".ged7-XXXXXX")));
    if (!work.isValid())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(options.target, work.errorString()));
    gedcomout::GedcomRun run(connection, options, work.filePath(QStringLiteral("gedcom.ged")));
    if (!run.run())
        return false;
    QFile in(work.filePath(QStringLiteral("gedcom.ged")));
    QSaveFile out(options.target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(options.target, out.errorString()));
    Gedcom7Converter().convert(in, out);
    if (!out.commit())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(options.target, out.errorString()));
    return true;
}

} // namespace kl::exchange
