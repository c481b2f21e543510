#include "exchange/import/GedcomParser.h"

#include "exchange/import/Gedcom7Rows.h"
#include "exchange/import/GedcomFamilyReader.h"
#include "exchange/import/GedcomOtherRecords.h"
#include "exchange/import/GedcomPersonReader.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/GedcomUnreadLines.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace kl::gedcom {

namespace {

// Reads records one by one: each kind of record to its reader, then what no
// reader took to the unread lines.
class Parser {
public:
    Parser(GedcomModel& model, std::vector<ImportNote>& notes, const QHash<QStringView, QSet<QStringView>>& defined,
           const ParseShare* share = nullptr)
        : state_(model, notes, share), others_(state_), persons_(state_), families_(state_), unread_(state_)
    {
        // Each list knows the records the file defines, and has room for
        // them made once.
        auto reserve = [&defined](auto& list, QStringView tag) {
            const auto it = defined.constFind(tag);
            if (it != defined.constEnd()) {
                list.items.reserve(static_cast<size_t>(it->size()));
                list.index.reserve(it->size());
                for (const QStringView xref : *it)
                    list.define(xref);
            }
        };
        reserve(model.IndiList, u"INDI");
        reserve(model.FamList, u"FAM");
        reserve(model.SourList, u"SOUR");
        reserve(model.NoteList, u"NOTE");
        reserve(model.ObjeList, u"OBJE");
        reserve(model.RepoList, u"REPO");
        const auto bare = defined.constFind(kMaybeBareNotes);
        if (bare != defined.constEnd())
            for (const QStringView xref : *bare)
                state_.maybeBareNotes.insert(xref.toString());
    }

    // One record: rows[0] at level 0 and the rows below it (rows before the
    // first record belong to none).
    void parseRecord(const GedcomRow* rows, int count)
    {
        if (count > 0 && rows[0].level == 0 && rows[0].xref.isEmpty()) {
            // A record that nothing points to needs no cross-reference (7.0
            // leaves it out): it is read under a name of its own.
            const QString name = nameForUnnamed(rows[0].tag);
            if (!name.isEmpty()) {
                named_.assign(rows, rows + count);
                madeNames_.push_back(name);
                named_[0].xref = madeNames_.back();
                rows = named_.data();
            }
        }
        state_.rows.load(rows, count);
        const GedcomRecordRows& r0 = state_.rows;
        for (int i = 0; i < count; i = r0.end(i)) {
            const GedcomRow& r = r0.row(i);
            if (r.level != 0)
                continue;
            const QStringView tag = r.tag;
            if (tag == QLatin1String("HEAD")) {
                // The writer beside the parse has read the first header:
                // another one would change what it wrote by.
                if (state_.share && headerRead_)
                    throw WrittenTooEarly(QStringLiteral("HEAD"));
                headerRead_ = true;
                others_.parseHeader(i);
            } else if (tag == QLatin1String("TRLR"))
                state_.rows.use(i);
            else if (r.xref.isEmpty() && tag != QLatin1String("SUBM"))
                continue; // a record without cross-reference: listed below
            else if (tag == QLatin1String("SUBM"))
                others_.parseSubmitter(i);
            else if (tag == QLatin1String("INDI"))
                persons_.read(i);
            else if (tag == QLatin1String("FAM"))
                families_.read(i);
            else if (tag == QLatin1String("SOUR"))
                others_.parseSour(i);
            else if (tag == QLatin1String("REPO"))
                others_.parseRepo(i);
            else if (tag == QLatin1String("NOTE"))
                others_.parseNote(i);
            else if (tag == QLatin1String("OBJE"))
                others_.parseObje(i);
        }
        // A 7.0 pointer to no one ("@VOID@"), with its PHRASE, stays the
        // file's own line at its holder.
        if (state_.model.gedcom7)
            for (int i = 1; i < count; ++i)
                if (isVoidPointer(r0.row(i).value))
                    for (int j = i; j < r0.end(i); ++j)
                        state_.rows.unuse(j);
        unread_.collect();
    }

    void finish() { unread_.finish(); }

private:
    // A name in the form the export gives its own records that the file
    // does not define or point to; empty for a kind of record that is not
    // read under a name.
    QString nameForUnnamed(QStringView tag)
    {
        auto free = [this](auto& list, QLatin1Char letter, int& counter) {
            QString name;
            do
                name = QLatin1Char('@') + letter + QString::number(++counter) + QLatin1Char('@');
            while (list.defines(name));
            return name;
        };
        GedcomModel& m = state_.model;
        if (tag == QLatin1String("INDI"))
            return free(m.IndiList, QLatin1Char('I'), unnamedCount_[0]);
        if (tag == QLatin1String("FAM"))
            return free(m.FamList, QLatin1Char('F'), unnamedCount_[1]);
        if (tag == QLatin1String("SOUR"))
            return free(m.SourList, QLatin1Char('S'), unnamedCount_[2]);
        if (tag == QLatin1String("REPO"))
            return free(m.RepoList, QLatin1Char('R'), unnamedCount_[3]);
        if (tag == QLatin1String("OBJE"))
            return free(m.ObjeList, QLatin1Char('O'), unnamedCount_[4]);
        if (tag == QLatin1String("NOTE"))
            return free(m.NoteList, QLatin1Char('N'), unnamedCount_[5]);
        return {};
    }

    GedcomParseState state_;
    GedcomOtherRecords others_;
    GedcomPersonReader persons_;
    GedcomFamilyReader families_;
    GedcomUnreadLines unread_;
    bool headerRead_ = false;
    // The rows of a record read under a name of its own, and the names made.
    std::vector<GedcomRow> named_;
    std::deque<QString> madeNames_;
    int unnamedCount_[6] = {};
};

void sortNotes(std::vector<ImportNote>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
}

} // namespace

void ParseRecords(const std::vector<GedcomRow>& rows, GedcomModel& model, std::vector<ImportNote>& notes,
                  const std::function<void()>& checkCancel)
{
    // Which records the file defines: a pointer to any other is broken, and a
    // note value is a pointer only when it names a NOTE record.
    QHash<QStringView, QSet<QStringView>> defined;
    for (const GedcomRow& r : rows)
        if (r.level == 0 && !r.xref.isEmpty()) {
            defined[r.tag].insert(r.xref);
            if (r.tag == QLatin1String("NOTE") && r.wordless)
                defined[kMaybeBareNotes].insert(r.xref);
        }
    Parser p(model, notes, std::move(defined));
    const int n = static_cast<int>(rows.size());
    for (int start = 0; start < n;) {
        int stop = start + 1;
        while (stop < n && rows[static_cast<size_t>(stop)].level != 0)
            ++stop;
        if (checkCancel)
            checkCancel();
        p.parseRecord(rows.data() + start, stop - start);
        start = stop;
    }
    p.finish();
    model.rowCount = n;
    sortNotes(notes);
}

void ParseGedcom(GedcomRowReader& reader, GedcomModel& model, std::vector<ImportNote>& notes,
                 const std::function<void()>& checkCancel, const std::function<void(qint64, qint64)>& progress,
                 QHash<QStringView, QSet<QStringView>>* defined, ParseShare* share)
{
    std::vector<ImportNote> parsed;
    std::optional<Parser> made;
    std::vector<GedcomRow> record;
    bool more = reader.next(record);
    // A 7.0 file is read in the forms of 5.5.1 (see adaptGedcom7Rows).
    const QString version = more ? declaredGedcomVersion(record).toString() : QString();
    const bool seven = isGedcom7(version);
    {
        std::unique_lock<std::mutex> hold;
        if (share)
            hold = std::unique_lock<std::mutex>(share->lock);
        model.gedcom7 = seven;
        model.gedcomVersion = version;
        if (seven) {
            QHash<QStringView, QSet<QStringView>> known = defined ? *defined : reader.definedRecords();
            adaptGedcom7Defined(known);
            made.emplace(model, parsed, known, share);
        } else if (defined) {
            made.emplace(model, parsed, *defined, share);
        } else {
            made.emplace(model, parsed, reader.definedRecords(), share);
        }
        // The record lists have their own copies of the cross-references
        // now: a large file's pass over its records is let go before the
        // records are read.
        if (defined)
            *defined = {};
        reader.forgetDefined();
    }
    Parser& p = *made;
    const Gedcom7Schema schema = seven && more ? readGedcom7Schema(record) : Gedcom7Schema();
    std::deque<QString> texts7; // the values 7.0 gives in other forms, as the rows read them
    int kept = 0; // persons given back and cut down to what families ask
    for (; more; more = reader.next(record)) {
        if (checkCancel)
            checkCancel();
        if (seven)
            adaptGedcom7Rows(record, schema, texts7);
        if (share) {
            bool grew = false;
            {
                std::unique_lock<std::mutex> hold(share->lock);
                // Far enough ahead of the writer: the persons it has not
                // written yet wait for it rather than pile up.
                while (share->ahead > 0 && !share->writerGone && share->ready - share->returned >= share->ahead)
                    share->written.wait(hold);
                p.parseRecord(record.data(), static_cast<int>(record.size()));
                ++share->records;
                // The persons ready: each one up to the first the file has
                // not defined yet (a pointer named it first).
                auto& persons = model.IndiList.items;
                const int before = share->ready;
                while (share->ready < static_cast<int>(persons.size()) && persons[static_cast<size_t>(share->ready)].defined)
                    ++share->ready;
                grew = share->ready != before || share->records == 1;
                for (; kept < share->returned; ++kept)
                    persons[static_cast<size_t>(kept)].keepOnlyWhatFamiliesAsk();
            }
            if (grew)
                share->grown.notify_all();
        } else {
            p.parseRecord(record.data(), static_cast<int>(record.size()));
        }
        if (progress)
            progress(reader.position(), reader.size());
    }
    p.finish();
    model.rowCount = reader.rowCount();
    model.lastLine = reader.lastLine();
    // The reader's lines before the parser's where two share a line, as when
    // the file was read whole before parsing.
    std::vector<ImportNote>& read = reader.notes();
    notes.insert(notes.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    read.clear();
    model.NotePointers = reader.notePointerRecords();
    model.MarkupTexts = reader.takeMarkupTexts([&model](QStringView xref) {
        const int i = model.NoteList.find(xref.toString());
        if (i < 0 || !model.NoteList.items[static_cast<size_t>(i)].defined)
            return QString();
        const QString& text = model.NoteList.items[static_cast<size_t>(i)].Text;
        return text.isNull() ? QStringLiteral("") : text;
    });
    notes.insert(notes.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    sortNotes(notes);
}

} // namespace kl::gedcom
