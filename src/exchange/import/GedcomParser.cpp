#include "exchange/import/GedcomParser.h"

#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"
#include "exchange/import/Gedcom7Rows.h"
#include "exchange/import/GedcomReader.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QDate>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kl::gedcom {

namespace {

// The text in upper case: the view itself when it has no lower-case letter
// (files write their cross-references so), else a copy in `buffer`.
QStringView upperView(QStringView v, QString& buffer)
{
    for (const QChar c : v)
        if (c.isLower()) {
            buffer = v.toString().toUpper();
            return buffer;
        }
    return v;
}

bool isPointer(QStringView v)
{
    return v.size() >= 3 && v.front() == QLatin1Char('@') && v.back() == QLatin1Char('@')
           && !v.mid(1, v.size() - 2).contains(QLatin1Char('@'));
}

// A CHAN date ("5 MAR 2024") and time ("09:07:03") as a stored time stamp;
// empty when the date is unreadable.
QString changeStamp(const QString& date, const QString& time)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QStringList w = date.simplified().toUpper().split(QLatin1Char(' '));
    if (w.size() != 3)
        return {};
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (w[1] == QLatin1String(kMonths[i]))
            month = i + 1;
    const QDate d(w[2].toInt(), month, w[0].toInt());
    if (month == 0 || !d.isValid())
        return {};
    QTime t = QTime::fromString(time.trimmed(), QStringLiteral("H:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(time.trimmed(), QStringLiteral("H:mm"));
    if (!t.isValid())
        t = QTime(0, 0);
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

// The event and attribute lines of a person or a family, as the tag table
// reads them; the look-up runs for every line below a record.
bool isIndiEventTag(QStringView tag)
{
    return personLineTag(tag) != nullptr;
}

// A child's tie that says nothing beyond natural.
bool isNaturalTie(QStringView word)
{
    const QStringView w = word.trimmed();
    for (const char* natural : {"", "birth", "natural", "biological"})
        if (w.compare(QLatin1String(natural), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The name types of the standard and their kin, any case.
bool isNameTypeWord(QStringView word)
{
    const QStringView w = word.trimmed();
    for (const char* known : {"aka", "birth", "immigrant", "maiden", "married", "other", "religious", "user_defined"})
        if (w.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isFamEventTag(QStringView tag)
{
    return familyLineTag(tag) != nullptr;
}

class Parser {
public:
    Parser(GedcomModel& model, std::vector<ImportNote>& notes, const QHash<QStringView, QSet<QStringView>>& defined,
           const ParseShare* share = nullptr)
        : m_(model), notes_(notes), share_(share)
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
        reserve(m_.IndiList, u"INDI");
        reserve(m_.FamList, u"FAM");
        reserve(m_.SourList, u"SOUR");
        reserve(m_.NoteList, u"NOTE");
        reserve(m_.ObjeList, u"OBJE");
        reserve(m_.RepoList, u"REPO");
    }

    // One record: rows[0] at level 0 and the rows below it (rows before the
    // first record belong to none).
    void parseRecord(const GedcomRow* rows, int count)
    {
        rows_ = rows;
        n_ = count;
        used_.assign(static_cast<size_t>(count), false);
        end_.assign(static_cast<size_t>(count), 0);
        parent_.assign(static_cast<size_t>(count), -1);
        std::vector<int>& stack = stack_;
        stack.clear();
        for (int i = 0; i < count; ++i) {
            while (!stack.empty() && rows[stack.back()].level >= rows[i].level) {
                end_[static_cast<size_t>(stack.back())] = i;
                stack.pop_back();
            }
            parent_[static_cast<size_t>(i)] = stack.empty() ? -1 : stack.back();
            stack.push_back(i);
        }
        for (int i : stack)
            end_[static_cast<size_t>(i)] = count;
        for (int i = 0; i < count; i = end(i)) {
            const GedcomRow& r = row(i);
            if (r.level != 0)
                continue;
            const QStringView tag = r.tag;
            if (tag == QLatin1String("HEAD"))
                parseHeader(i);
            else if (tag == QLatin1String("TRLR"))
                used_[static_cast<size_t>(i)] = true;
            else if (r.xref.isEmpty() && tag != QLatin1String("SUBM"))
                continue; // a record without cross-reference: listed below
            else if (tag == QLatin1String("SUBM"))
                parseSubmitter(i);
            else if (tag == QLatin1String("INDI"))
                parseIndi(i);
            else if (tag == QLatin1String("FAM"))
                parseFam(i);
            else if (tag == QLatin1String("SOUR"))
                parseSour(i);
            else if (tag == QLatin1String("REPO"))
                parseRepo(i);
            else if (tag == QLatin1String("NOTE"))
                parseNote(i);
            else if (tag == QLatin1String("OBJE"))
                parseObje(i);
        }
        collectUnread();
    }

    // Lists the tags no parser read: once per tag, in the order of first lines.
    void finish()
    {
        for (const Seen& entry : seen_)
            notes_.push_back({entry.firstLine, {}, entry.tag, entry.count});
        seen_.clear();
    }

private:
    const GedcomRow& row(int i) const { return rows_[i]; }
    int end(int i) const { return end_[static_cast<size_t>(i)]; }
    void use(int i) { used_[static_cast<size_t>(i)] = true; }
    void useTree(int i)
    {
        for (int j = i; j < end(i); ++j)
            use(j);
    }
    // Calls f(childIndex, childRow) for each row directly below row i.
    template <class F>
    void children(int i, F&& f)
    {
        for (int j = i + 1; j < end(i); j = end(j))
            f(j, row(j));
    }
    // The rows directly below row i whose tag passes `test`: room made once
    // instead of a list grown step by step.
    size_t countChildren(int i, bool (*test)(QStringView))
    {
        size_t n = 0;
        children(i, [&](int, const GedcomRow& r) { n += test(r.tag) ? 1 : 0; });
        return n;
    }
    // Reads a value into `field` and marks the row read.
    void take(int j, QString& field)
    {
        use(j);
        field = row(j).value.toString();
    }
    // The same for values a file repeats (places, types, parts of names):
    // one shared copy of each text instead of one per line. Their texts are
    // few, so that their table stays in the cache.
    void takeShared(int j, QString& field)
    {
        use(j);
        field = shared(words_, row(j).value);
    }
    // Dates, shared in a table of their own: they are many more texts. The
    // writer reads each text once.
    void takeDate(int j, QString& field)
    {
        use(j);
        field = shared(dates_, row(j).value);
    }
    static QString shared(TextTable<char>& pool, QStringView v)
    {
        if (v.isEmpty())
            return {};
        // The pool keeps its own copy: the file's text of this record goes
        // once the record is read.
        return *pool.insert(v).key;
    }

    bool isMyHeritage() const { return m_.Header.Sour.toUpper() == QLatin1String("MYHERITAGE"); }

    // A pointer to a record of kind `kind`: its position, or -1 with the
    // broken link listed when the file does not define it.
    template <class T>
    int pointer(RecordList<T>& list, int j)
    {
        const GedcomRow& r = row(j);
        QString buffer;
        const QStringView key = upperView(r.value, buffer);
        if (!list.defines(key)) {
            notes_.push_back({r.line, text::Format(GetUIString(sImportBrokenXref), {r.line, r.tag.toString(), r.value.toString()})});
            return -1;
        }
        return list.getOrCreate(key);
    }

    void noteValue(int j, int& noteIndex, QString& text)
    {
        use(j);
        const QStringView v = row(j).value;
        QString buffer;
        if (isPointer(v) && m_.NoteList.defines(upperView(v, buffer)))
            noteIndex = m_.NoteList.getOrCreate(upperView(v, buffer));
        else
            text = v.toString();
    }
    TNoteStr note(int j)
    {
        TNoteStr n;
        noteValue(j, n.NoteIndex, n.Text);
        return n;
    }

    // CHAN, "_UID" and the like: read past; a record's change time is kept.
    bool common(int j, const GedcomRow& r, RecordBase* rec = nullptr)
    {
        if (r.tag == QLatin1String("CHAN") || r.tag == QLatin1String("_UID") || r.tag == QLatin1String("_UPD")) {
            useTree(j);
            if (rec && r.tag == QLatin1String("CHAN")) {
                QStringView date, time;
                children(j, [&](int k, const GedcomRow& rr) {
                    if (rr.tag != QLatin1String("DATE"))
                        return;
                    date = rr.value;
                    children(k, [&](int, const GedcomRow& r3) {
                        if (r3.tag == QLatin1String("TIME"))
                            time = r3.value;
                    });
                });
                // Records of one file often share their change times: each
                // is read once (a file of ever new times keeps the last few
                // thousand).
                chanKey_.resize(0);
                chanKey_ += date;
                chanKey_ += QChar(0x1F);
                chanKey_ += time;
                TextTable<QString>::Entry stamp = chanStamps_.find(chanKey_);
                if (!stamp.value) {
                    if (chanStamps_.size() >= 4096)
                        chanStamps_ = {};
                    stamp = chanStamps_.insert(chanKey_, changeStamp(date.toString(), time.toString()));
                }
                rec->Chan = *stamp.value;
            }
            return true;
        }
        return false;
    }

    TSourceCitation citation(int j)
    {
        use(j);
        TSourceCitation c;
        const QStringView v = row(j).value;
        if (isPointer(v))
            c.SourIndex = pointer(m_.SourList, j);
        else if (!v.trimmed().isEmpty())
            c.SourIndex = inlineSource(v.trimmed());
        children(j, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (t == QLatin1String("_LINK") || t == QLatin1String("FSID") || t == QLatin1String("_FSID")) {
                // A web address of the cited page, or the record id at the
                // source's publisher: the citation's note keeps them.
                use(k);
                const QString value = r.value.trimmed().toString();
                if (!value.isEmpty())
                    c.Extra += (c.Extra.isEmpty() ? QString() : QStringLiteral("\n"))
                             + (t == QLatin1String("_LINK") ? value : QStringLiteral("FSID ") + value);
            } else if (t == QLatin1String("PAGE"))
                takeShared(k, c.Page);
            else if (t == QLatin1String("QUAY"))
                takeShared(k, c.Quay);
            else if (t == QLatin1String("EVEN")) {
                takeShared(k, c.Even);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("ROLE"))
                        takeShared(l, c.Role);
                });
            } else if (t == QLatin1String("DATA")) {
                use(k);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("DATE")) {
                        takeDate(l, c.DataDate);
                        c.DataDateLine = rr.line;
                    } else if (rr.tag == QLatin1String("TEXT"))
                        take(l, c.DataText);
                });
            } else if (t == QLatin1String("DATE")) {
                takeDate(k, c.DataDate);
                c.DataDateLine = r.line;
            } else if (t == QLatin1String("TEXT"))
                take(k, c.DataText);
            else if (t == QLatin1String("ROLE"))
                takeShared(k, c.Role);
            else if (t == QLatin1String("NOTE"))
                noteValue(k, c.NoteIndex, c.NoteText);
        });
        return c;
    }

    // A source described in place ("2 SOUR Footnote: ...") instead of a
    // record: a source of its own, one for each text.
    int inlineSource(QStringView text)
    {
        QString key = QStringLiteral("\x1F") + text.toString();
        if (const auto e = m_.SourList.index.find(key); e.value && *e.value >= 0)
            return *e.value;
        m_.SourList.define(key);
        const int at = m_.SourList.getOrCreate(key);
        TSour& s = m_.SourList.items[static_cast<size_t>(at)];
        s.defined = true;
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        s.Titl = text.left(end).trimmed().toString();
        if (end >= 0) {
            TNoteStr whole;
            whole.Text = text.toString();
            s.Notes.push_back(std::move(whole));
        }
        return at;
    }

    // The citations below a line that has no citations of its own (a date,
    // a place, a note): they cite what the line belongs to.
    void citationsBelow(int j, std::vector<TSourceCitation>& out)
    {
        children(j, [&](int k, const GedcomRow& r) {
            if (r.tag == QLatin1String("SOUR"))
                out.push_back(citation(k));
        });
    }

    // FORM and TITL fill the link wherever they stand below it.
    void mediaFields(int j, TMultimediaLink& link)
    {
        children(j, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (t == QLatin1String("FILE")) {
                if (link.FileLine == 0)
                    link.FileLine = r.line;
                take(k, link.File);
                mediaFields(k, link);
            } else if (t == QLatin1String("FORM")) {
                takeShared(k, link.Form);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("TYPE") || rr.tag == QLatin1String("MEDI"))
                        use(l);
                });
            } else if (t == QLatin1String("TITL"))
                take(k, link.Titl);
            else if (t == QLatin1String("NOTE"))
                noteValue(k, link.NoteIndex, link.NoteText);
            else if (t == QLatin1String("_PRIM"))
                take(k, link.Prim);
            else if (t == QLatin1String("_AREA"))
                take(k, link.Area);
            else if (t == QLatin1String("_PERSONALPHOTO") && isMyHeritage())
                take(k, link.Prim);
            // A transcription ("_TEXT") stays unread: the project keeps it
            // as the file's own line, and the export writes it back there.
        });
    }

    TMultimediaLink media(int j)
    {
        use(j);
        TMultimediaLink link;
        const QStringView v = row(j).value;
        if (isPointer(v)) {
            link.ObjeIndex = pointer(m_.ObjeList, j);
            if (link.ObjeIndex < 0)
                link.ObjeIndex = -2; // broken: no link is made
        }
        mediaFields(j, link);
        return link;
    }

    void address(int j, QString& adr1, QString& adr2, QString& city, QString& stae, QString& post, QString& ctry)
    {
        children(j, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (t == QLatin1String("ADR1"))
                take(k, adr1);
            else if (t == QLatin1String("ADR2"))
                take(k, adr2);
            else if (t == QLatin1String("ADR3"))
                use(k);
            else if (t == QLatin1String("CITY"))
                take(k, city);
            else if (t == QLatin1String("STAE"))
                take(k, stae);
            else if (t == QLatin1String("POST"))
                take(k, post);
            else if (t == QLatin1String("CTRY"))
                take(k, ctry);
        });
    }

    TEvent event(int j, bool person)
    {
        use(j);
        TEvent e;
        e.line = row(j).line;
        e.Tag = row(j).tag == QLatin1String("BIRTH") ? QStringLiteral("BIRT") : shared(words_, row(j).tag);
        e.Value = shared(words_, row(j).value);
        int phon = 0;
        int email = 0;
        int www = 0;
        // Only a person's residence keeps an address and contacts; an age,
        // a fax, a further e-mail or web address have no place and stay
        // unread, as does an address of another event.
        const bool residence = person && e.Tag == QLatin1String("RESI");
        int quay = -1; // the certainty line straight below the event
        // A cause has a place only in an event of a standard kind.
        const bool causes = !isCustomTag(row(j).tag) && row(j).tag != QLatin1String("EVEN") && row(j).tag != QLatin1String("FACT");
        children(j, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            // The first TYPE names the event; a further one stays unread
            // and the finish list names it.
            if (t == QLatin1String("TYPE")) {
                if (e.Type.isEmpty())
                    takeShared(k, e.Type);
            } else if (t == QLatin1String("_UID")) {
                use(k);
                e.TwinUid = e.HasUid;
                e.HasUid = true;
            } else if (t == QLatin1String("DATE")) {
                e.DateLine = r.line;
                takeDate(k, e.Date);
                citationsBelow(k, e.Citations);
            } else if (t == QLatin1String("QUAY") && quay < 0) {
                quay = k;
                takeShared(k, e.editMore().Quay);
            } else if (t == QLatin1String("PLAC")) {
                takeShared(k, e.Plac);
                citationsBelow(k, e.Citations);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("FORM"))
                        takeShared(l, e.editMore().PlacForm);
                    else if (rr.tag == QLatin1String("MAP")) {
                        use(l);
                        children(l, [&](int m, const GedcomRow& r3) {
                            if (r3.tag == QLatin1String("LATI"))
                                takeShared(m, e.Lati);
                            else if (r3.tag == QLatin1String("LONG"))
                                takeShared(m, e.Long);
                        });
                    } else if (rr.tag == QLatin1String("NOTE")) {
                        e.Notes.push_back(note(l));
                        citationsBelow(l, e.Citations);
                    }
                });
            } else if (residence && t == QLatin1String("ADDR")) {
                TEventMore& more = e.editMore();
                take(k, more.Addr);
                address(k, more.Adr1, more.Adr2, more.City, more.Stae, more.Post, more.Ctry);
            } else if (residence && t == QLatin1String("ADR1"))
                take(k, e.editMore().Adr1);
            else if (residence && t == QLatin1String("ADR2"))
                take(k, e.editMore().Adr2);
            else if (residence && t == QLatin1String("CITY"))
                take(k, e.editMore().City);
            else if (residence && t == QLatin1String("STAE"))
                take(k, e.editMore().Stae);
            else if (residence && t == QLatin1String("POST"))
                take(k, e.editMore().Post);
            else if (residence && t == QLatin1String("CTRY"))
                take(k, e.editMore().Ctry);
            else if (residence && t == QLatin1String("PHON") && phon < 3) {
                use(k);
                e.editMore().Phon[static_cast<size_t>(phon)] = r.value.toString();
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("_TYPE") || rr.tag == QLatin1String("TYPE"))
                        take(l, e.editMore().PhonType[static_cast<size_t>(phon)]);
                });
                ++phon;
            } else if (residence && t == QLatin1String("EMAIL") && email++ == 0)
                take(k, e.editMore().Email[0]);
            else if (residence && t == QLatin1String("WWW") && www++ == 0)
                take(k, e.editMore().Www[0]);
            else if (t == QLatin1String("AGNC"))
                takeShared(k, e.Agnc);
            else if (t == QLatin1String("CAUS") && causes && e.Caus.isEmpty())
                takeShared(k, e.Caus);
            else if (t == QLatin1String("RESN"))
                takeShared(k, e.editMore().Resn);
            else if (person && t == QLatin1String("FAMC")) {
                use(k);
                if (isPointer(r.value))
                    e.FamIndex = pointer(m_.FamList, k);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("ADOP"))
                        takeShared(l, e.editMore().Adop);
                });
            } else if (t == QLatin1String("NOTE")) {
                e.Notes.push_back(note(k));
                citationsBelow(k, e.Citations);
            } else if (t == QLatin1String("SOUR"))
                e.Citations.push_back(citation(k));
            else if (t == QLatin1String("OBJE"))
                e.Media.push_back(media(k));
        });
        // A certainty with no citation to give it to stays the file's own
        // line.
        if (quay >= 0 && e.Citations.empty()) {
            used_[static_cast<size_t>(quay)] = false;
            e.editMore().Quay.clear();
        }
        return e;
    }

    TPersonalName name(int j)
    {
        use(j);
        TPersonalName n;
        // A person's own: nothing to share.
        n.Name = row(j).value.toString();
        children(j, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (t == QLatin1String("TYPE")) {
                // A type in words of the writer's own ("Also known as")
                // stays the file's own line: the name keeps no kind.
                if (n.Type.isEmpty() && isNameTypeWord(r.value))
                    takeShared(k, n.Type);
                else if (n.Type.isEmpty())
                    n.FreeType = true;
            } else if (t == QLatin1String("DISPLAY"))
                take(k, n.editMore().Display);
            else if (t == QLatin1String("SURN"))
                takeShared(k, n.Surn);
            else if (t == QLatin1String("GIVN"))
                takeShared(k, n.Givn);
            else if (t == QLatin1String("NPFX"))
                takeShared(k, n.editMore().Npfx);
            else if (t == QLatin1String("NSFX"))
                takeShared(k, n.editMore().Nsfx);
            else if (t == QLatin1String("NICK") && n.more().Nick.isEmpty())
                take(k, n.editMore().Nick);
            else if (t == QLatin1String("SPFX"))
                takeShared(k, n.editMore().Spfx);
            else if (t == QLatin1String("MIDDLE") || t == QLatin1String("_MIDN"))
                takeShared(k, n.Middle);
            else if (t == QLatin1String("LAST2") || t == QLatin1String("_MARNM"))
                takeShared(k, n.editMore().Marnm);
            else if ((t == QLatin1String("ALIA") || t == QLatin1String("_RNAME")) && n.more().Alia.isEmpty()) {
                // One alias has a place beside a name; a further one stays
                // the file's own line.
                take(k, n.editMore().Alia);
                citationsBelow(k, n.editMore().Citations);
            } else if (t == QLatin1String("NOTE")) {
                TPersonalNameMore& more = n.editMore();
                noteValue(k, more.NoteIndex, more.NoteText);
                citationsBelow(k, more.Citations);
            }
            else if (t == QLatin1String("SOUR") || t == QLatin1String("SOURCE"))
                n.editMore().Citations.push_back(citation(k));
        });
        return n;
    }

    // The citations below a line whose own value has a place but whose
    // citations have none there.
    void looseCitations(int j, TIndi& rec)
    {
        children(j, [&](int k, const GedcomRow& r) {
            if (r.tag == QLatin1String("SOUR"))
                rec.LooseCitations.push_back(citation(k));
        });
    }

    // A record defined again: its lists start afresh.
    template <class T>
    T& record(RecordList<T>& list, int i)
    {
        const GedcomRow& r = row(i);
        use(i);
        const int at = list.getOrCreate(r.xref);
        // A person the writer may hold already: never touched again here.
        if constexpr (std::is_same_v<T, TIndi>)
            if (share_ && at < share_->ready)
                throw WrittenTooEarly(QStringLiteral("INDI ") + r.xref.toString());
        T& rec = list.items[static_cast<size_t>(at)];
        if (rec.defined) {
            T fresh;
            fresh.Xref = rec.Xref;
            rec = std::move(fresh);
        }
        rec.defined = true;
        rec.line = r.line;
        return rec;
    }

    void parseHeader(int i)
    {
        useTree(i);
        THeader& h = m_.Header;
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (t == QLatin1String("SOUR")) {
                h.Sour = r.value.toString();
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("VERS"))
                        h.SourVers = rr.value.toString();
                    else if (rr.tag == QLatin1String("NAME"))
                        h.SourName = rr.value.toString();
                    else if (rr.tag == QLatin1String("CORP"))
                        h.Corp = rr.value.toString();
                });
            } else if (t == QLatin1String("GEDC")) {
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("VERS"))
                        h.GedcVers = rr.value.toString();
                    else if (rr.tag == QLatin1String("FORM"))
                        h.GedcForm = rr.value.toString();
                });
            } else if (t == QLatin1String("PLAC")) {
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("FORM"))
                        h.PlacForm = rr.value.toString();
                });
            } else if (t == QLatin1String("_PLAC")) {
                // A parent is named by the text of an entry before it, so
                // that no entry can be its own ancestor.
                THeaderPlace p;
                p.Name = r.value.trimmed().toString();
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("_SHORT"))
                        p.Short = rr.value.toString();
                    else if (rr.tag == QLatin1String("_LONG"))
                        p.Long = rr.value.toString();
                    else if (rr.tag == QLatin1String("TYPE"))
                        p.Type = rr.value.trimmed().toString();
                    else if (rr.tag == QLatin1String("_PARENT"))
                        p.Parent = headerPlaces_.value(rr.value.trimmed().toString().toUpper(), -1);
                    else if (rr.tag == QLatin1String("MAP"))
                        children(l, [&](int, const GedcomRow& c) {
                            if (c.tag == QLatin1String("LATI"))
                                p.Lati = c.value.toString();
                            else if (c.tag == QLatin1String("LONG"))
                                p.Long_ = c.value.toString();
                        });
                });
                if (!p.Name.isEmpty() && !headerPlaces_.contains(p.Name.toUpper())) {
                    headerPlaces_.insert(p.Name.toUpper(), static_cast<int>(h.Places.size()));
                    h.Places.push_back(std::move(p));
                }
            } else if (t == QLatin1String("CHAR"))
                h.Char = r.value.toString();
            else if (t == QLatin1String("DEST"))
                h.Dest = r.value.toString();
            else if (t == QLatin1String("DATE"))
                h.Date = r.value.toString();
            else if (t == QLatin1String("SUBM"))
                h.Subm = r.value.toString();
            else if (t == QLatin1String("FILE"))
                h.File = r.value.toString();
            else if (t == QLatin1String("COPR"))
                h.Copr = r.value.toString();
            else if (t == QLatin1String("LANG"))
                h.Lang = r.value.toString();
            else if (t == QLatin1String("NOTE"))
                h.Note = r.value.toString();
        });
    }

    void parseSubmitter(int i)
    {
        use(i);
        TSubmitter& s = m_.Submitter;
        s.Xref = row(i).xref.isEmpty() ? QStringLiteral("@SUBM@") : row(i).xref.toString();
        int phon = 0;
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r))
                return;
            // The submitter has one e-mail, fax and web address: the first
            // of each is kept, wherever the file puts it (beside ADDR or
            // below it); a further one stays unread and is listed.
            const auto contact = [&](int j, const GedcomRow& rr) {
                QString* field = rr.tag == QLatin1String("EMAIL") ? &s.Email
                               : rr.tag == QLatin1String("FAX")   ? &s.Fax
                               : rr.tag == QLatin1String("WWW")   ? &s.Www
                                                                  : nullptr;
                if (!field || !field->isEmpty())
                    return false;
                take(j, *field);
                return true;
            };
            if (t == QLatin1String("NAME"))
                take(k, s.Name);
            else if (t == QLatin1String("ADDR")) {
                take(k, s.Addr);
                address(k, s.Adr1, s.Adr2, s.City, s.Stae, s.Post, s.Ctry);
                children(k, [&](int l, const GedcomRow& rr) { contact(l, rr); });
            } else if (t == QLatin1String("LANG"))
                take(k, s.Lang);
            else if (contact(k, r))
                return;
            else if (t == QLatin1String("RFN"))
                take(k, s.Rfn);
            else if (t == QLatin1String("RIN"))
                take(k, s.Rin);
            else if (t == QLatin1String("PHON")) {
                use(k);
                if (phon < 3)
                    s.Phon[static_cast<size_t>(phon++)] = r.value.toString();
            }
        });
    }

    void parseRepo(int i)
    {
        TRepo& rec = record(m_.RepoList, i);
        int phon = 0;
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r, &rec))
                return;
            if (t == QLatin1String("NAME"))
                take(k, rec.Name);
            else if (t == QLatin1String("ADDR")) {
                take(k, rec.Addr);
                address(k, rec.Adr1, rec.Adr2, rec.City, rec.Stae, rec.Post, rec.Ctry);
            } else if (t == QLatin1String("RIN"))
                take(k, rec.Rin);
            else if (t == QLatin1String("PHON")) {
                use(k);
                if (phon < 3)
                    rec.Phon[static_cast<size_t>(phon++)] = r.value.toString();
            } else if (t == QLatin1String("NOTE"))
                rec.Notes.push_back(note(k));
        });
    }

    void parseNote(int i)
    {
        TNote& rec = record(m_.NoteList, i);
        rec.Text = row(i).value.trimmed().toString();
        children(i, [&](int k, const GedcomRow& r) {
            if (common(k, r, &rec))
                return;
            // A reference number has no place in a note: it stays unread.
            if (r.tag == QLatin1String("RIN"))
                useTree(k);
        });
    }

    void parseObje(int i)
    {
        TObje& rec = record(m_.ObjeList, i);
        TMultimediaLink link;
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r, &rec))
                return;
            if (t == QLatin1String("SOUR"))
                rec.Citations.push_back(citation(k));
            else if (t == QLatin1String("NOTE"))
                rec.Notes.push_back(note(k));
            else if (t == QLatin1String("BLOB"))
                take(k, rec.Blob);
            else if (t == QLatin1String("RIN"))
                take(k, rec.Rin);
        });
        // FILE, FORM and TITL at any depth below the record.
        mediaFields(i, link);
        rec.File = link.File;
        rec.FileLine = link.FileLine;
        rec.Form = link.Form;
        rec.Titl = link.Titl;
    }

    void parseSour(int i)
    {
        TSour& rec = record(m_.SourList, i);
        QString titleByName;
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r, &rec))
                return;
            if (t == QLatin1String("TITL"))
                take(k, rec.Titl);
            else if (t == QLatin1String("NAME") && titleByName.isEmpty())
                take(k, titleByName); // some programs title a source so
            else if (t == QLatin1String("ABBR"))
                take(k, rec.Abbr);
            else if (t == QLatin1String("AUTH"))
                take(k, rec.Auth);
            else if (t == QLatin1String("PUBL"))
                take(k, rec.Publ);
            else if (t == QLatin1String("TEXT"))
                take(k, rec.Text);
            else if (t == QLatin1String("REFN") && m_.Header.Sour.toUpper() == QLatin1String("KINLOOM")) {
                // Our own earlier files wrote the source's key here, with its
                // media type below; another file's reference number has no
                // place in a source and stays unread.
                take(k, rec.Refn), useTree(k);
                children(k, [&](int, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("TYPE") && rec.Medi.isEmpty())
                        rec.Medi = rr.value.toString();
                });
            } else if (t == QLatin1String("_MEDI"))
                take(k, rec.Medi);
            else if (t == QLatin1String("RIN"))
                take(k, rec.Rin);
            else if (t == QLatin1String("_LINK"))
                take(k, rec.Link);
            else if (t == QLatin1String("NOTE"))
                rec.Notes.push_back(note(k));
            else if (t == QLatin1String("REPO")) {
                use(k);
                if (isPointer(r.value))
                    rec.RepoIndex = pointer(m_.RepoList, k);
                else if (!r.value.isEmpty())
                    return;
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag != QLatin1String("CALN"))
                        return;
                    take(l, rec.Caln);
                    children(l, [&](int m, const GedcomRow& r3) {
                        if (r3.tag == QLatin1String("MEDI"))
                            take(m, rec.Medi);
                    });
                });
            } else if (t == QLatin1String("DATA")) {
                use(k);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("AGNC"))
                        take(l, rec.Agnc);
                });
            }
        });
        if (rec.Titl.isEmpty())
            rec.Titl = titleByName;
    }

    void parseIndi(int i)
    {
        TIndi& rec = record(m_.IndiList, i);
        rec.Events.reserve(countChildren(i, isIndiEventTag));
        std::vector<TPersonalName> aliases; // after the names, which give the main one first
        std::vector<QString> causes;        // "_DCAUSE": the cause of the person's death
        std::vector<TSourceCitation> causeCitations; // and what cites it
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r, &rec))
                return;
            if (t == QLatin1String("RESN")) {
                takeShared(k, rec.Resn);
                looseCitations(k, rec);
            } else if (t == QLatin1String("SEX")) {
                takeShared(k, rec.Sex);
                looseCitations(k, rec);
            }
            else if (t == QLatin1String("REFN")) {
                // The person's reference number becomes a fact of its own;
                // its TYPE, which a fact has no place for, stays unread.
                use(k);
                TEvent e;
                e.line = r.line;
                e.Tag = QStringLiteral("REFN");
                e.Value = r.value.toString();
                rec.Events.push_back(std::move(e));
            } else if (t == QLatin1String("RIN")) {
                take(k, rec.Rin);
                looseCitations(k, rec);
            } else if (t == QLatin1String("ALIA") && !isPointer(r.value) && !r.value.trimmed().isEmpty()) {
                // Another name the person is known by (a pointer to
                // another person's record has no place and stays unread).
                use(k);
                TPersonalName alias;
                alias.Name = r.value.trimmed().toString();
                alias.Type = QStringLiteral("aka");
                alias.Alias = true;
                aliases.push_back(std::move(alias));
            }
            else if (t == QLatin1String("NOTE")) {
                rec.Notes.push_back(note(k));
                citationsBelow(k, rec.Citations);
            } else if (t == QLatin1String("OBJE"))
                rec.Media.push_back(media(k));
            else if (t == QLatin1String("SOUR") || t == QLatin1String("SOURCES"))
                rec.Citations.push_back(citation(k));
            else if (t == QLatin1String("NAME"))
                rec.Names.push_back(name(k));
            else if (t == QLatin1String("FAMC")) {
                use(k);
                TChildFamilyLink link;
                link.FamIndex = pointer(m_.FamList, k);
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag == QLatin1String("PEDI"))
                        takeShared(l, link.Pedi);
                    else if (rr.tag == QLatin1String("NOTE"))
                        noteValue(l, link.NoteIndex, link.NoteText);
                    else if (rr.tag == QLatin1String("_FREL") || rr.tag == QLatin1String("_MREL")) {
                        // The father's and the mother's tie as other programs
                        // write it beside PEDI.
                        use(l);
                        if (rr.value.trimmed().compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0)
                            link.Adopted = true;
                        else if (link.Rel.isEmpty() && !isNaturalTie(rr.value))
                            link.Rel = rr.value.trimmed().toString();
                    }
                });
                if (link.FamIndex >= 0)
                    rec.ChildLinks.push_back(link);
            } else if (t == QLatin1String("FAMS")) {
                // A person's own families come from the FAM records.
                useTree(k);
                looseCitations(k, rec);
            } else if (isIndiEventTag(t) || ownEvent(k))
                rec.Events.push_back(event(k, true));
            else if (t == QLatin1String("_DCAUSE")) {
                use(k);
                if (!r.value.trimmed().isEmpty())
                    causes.push_back(r.value.trimmed().toString());
                citationsBelow(k, causeCitations);
            }
        });
        keepDeathCauses(rec, causes, causeCitations, row(i).line);
        for (TPersonalName& alias : aliases)
            rec.Names.push_back(std::move(alias));
        markAdoptions(rec);
    }

    // A program's own tag with a date or a place below it (or the record key
    // our own files give every event): an event of its own kind.
    bool ownEvent(int k)
    {
        if (!isCustomTag(row(k).tag))
            return false;
        bool dated = false;
        children(k, [&](int, const GedcomRow& r) {
            dated = dated || r.tag == QLatin1String("DATE") || r.tag == QLatin1String("PLAC") || r.tag == QLatin1String("_UID");
        });
        return dated;
    }

    // The cause of death another program writes apart ("1 _DCAUSE"): the
    // cause of the person's first death, made when the file has none.
    static void keepDeathCauses(TIndi& rec, const std::vector<QString>& causes, std::vector<TSourceCitation>& citations,
                                int line)
    {
        if (causes.empty() && citations.empty())
            return;
        auto death = std::find_if(rec.Events.begin(), rec.Events.end(),
                                  [](const TEvent& e) { return e.Tag == QLatin1String("DEAT"); });
        if (death == rec.Events.end()) {
            TEvent e;
            e.line = line;
            e.Tag = QStringLiteral("DEAT");
            death = rec.Events.insert(rec.Events.end(), std::move(e));
        }
        for (const QString& cause : causes)
            if (!death->Caus.contains(cause))
                death->Caus = death->Caus.isEmpty() ? cause : death->Caus + QStringLiteral("; ") + cause;
        for (TSourceCitation& c : citations)
            death->Citations.push_back(std::move(c));
    }

    // An adoption event naming the family the person was adopted into
    // ("2 FAMC @F1@", "3 ADOP BOTH") makes the person's link to it adopted,
    // whatever its PEDI says.
    static void markAdoptions(TIndi& rec)
    {
        for (const TEvent& e : rec.Events) {
            if (e.FamIndex < 0 || e.Tag.compare(QLatin1String("ADOP"), Qt::CaseInsensitive) != 0)
                continue;
            const QString by = e.more().Adop.trimmed().toUpper();
            if (!by.isEmpty() && by != QLatin1String("HUSB") && by != QLatin1String("WIFE") && by != QLatin1String("BOTH"))
                continue;
            auto link = std::find_if(rec.ChildLinks.begin(), rec.ChildLinks.end(),
                                     [&](const TChildFamilyLink& l) { return l.FamIndex == e.FamIndex; });
            if (link == rec.ChildLinks.end()) {
                TChildFamilyLink added;
                added.FamIndex = e.FamIndex;
                link = rec.ChildLinks.insert(rec.ChildLinks.end(), added);
            }
            link->Adopted = true;
        }
    }

    void parseFam(int i)
    {
        TFAM& rec = record(m_.FamList, i);
        rec.Events.reserve(countChildren(i, isFamEventTag));
        children(i, [&](int k, const GedcomRow& r) {
            const QStringView t = r.tag;
            if (common(k, r, &rec))
                return;
            if (t == QLatin1String("HUSB") || t == QLatin1String("WIFE")) {
                use(k);
                if (!r.value.isEmpty()) {
                    const int who = pointer(m_.IndiList, k);
                    if (who >= 0)
                        (t == QLatin1String("HUSB") ? rec.HusbIndex : rec.WifeIndex) = who;
                }
            } else if (t == QLatin1String("CHIL")) {
                use(k);
                // The child's tie as the family's own line gives it.
                QString rel;
                children(k, [&](int l, const GedcomRow& rr) {
                    if (rr.tag != QLatin1String("_FREL") && rr.tag != QLatin1String("_MREL") && rr.tag != QLatin1String("PEDI"))
                        return;
                    use(l);
                    if (!isNaturalTie(rr.value)
                        && (rel.isEmpty() || rr.value.trimmed().compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0))
                        rel = rr.value.trimmed().toString();
                });
                if (!r.value.isEmpty()) {
                    const int who = childOrPlaceholder(k);
                    if (who >= 0) {
                        rec.Children.push_back(who);
                        rec.ChildRel.push_back(rel);
                    }
                }
            } else if (t == QLatin1String("RESN"))
                takeShared(k, rec.Resn);
            else if (t == QLatin1String("NCHI"))
                take(k, rec.Nchi);
            else if (t == QLatin1String("RIN"))
                take(k, rec.Rin);
            else if (t == QLatin1String("SUBM"))
                use(k);
            else if (t == QLatin1String("NOTE"))
                rec.Notes.push_back(note(k));
            else if (t == QLatin1String("OBJE"))
                rec.Media.push_back(media(k));
            else if (t == QLatin1String("SOUR"))
                rec.Citations.push_back(citation(k));
            else if (t == QLatin1String("DIV") && saysNo(r.value))
                return; // "not divorced" (PAF): no divorce, the line left as the file wrote it
            else if (isFamEventTag(t) || ownEvent(k))
                rec.Events.push_back(event(k, false));
        });
    }

    static bool saysNo(QStringView value)
    {
        const QStringView v = value.trimmed();
        return v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
    }

    // A child the file names but never defines: a person of its own, named
    // by the link and marked as made by the import, so that the family
    // keeps its child count; listed as well.
    int childOrPlaceholder(int k)
    {
        const GedcomRow& r = row(k);
        QString buffer;
        const QStringView key = upperView(r.value, buffer);
        // A pointer to a record of another kind stays a broken link.
        const bool otherKind = m_.FamList.defines(key) || m_.SourList.defines(key) || m_.NoteList.defines(key)
                               || m_.ObjeList.defines(key) || m_.RepoList.defines(key);
        if (m_.IndiList.defines(key) || !isPointer(r.value) || otherKind)
            return pointer(m_.IndiList, k);
        m_.IndiList.define(key);
        const int at = m_.IndiList.getOrCreate(key);
        TIndi& p = m_.IndiList.items[static_cast<size_t>(at)];
        p.defined = true;
        p.line = r.line;
        p.Placeholder = true;
        TPersonalName name;
        name.Name = r.value.mid(1, r.value.size() - 2).toString();
        p.Names.push_back(std::move(name));
        TNoteStr made;
        made.Text = text::Format(GetUIString(sImportPlaceholderNote), {r.value.toString()});
        p.Notes.push_back(std::move(made));
        notes_.push_back({r.line, text::Format(GetUIString(sImportPlaceholderChild), {r.line, r.value.toString()})});
        return at;
    }

    // Every row of the record no parser read, with nothing below it read
    // either, is counted once per tag with its first line.
    void collectUnread()
    {
        const int n = n_;
        for (int i = 0; i < n; ++i) {
            if (used_[static_cast<size_t>(i)])
                continue;
            const int p = parent_[static_cast<size_t>(i)];
            if (p >= 0 && !used_[static_cast<size_t>(p)])
                continue; // listed with the row above it
            bool anyBelow = false;
            for (int j = i + 1; j < end(i) && !anyBelow; ++j)
                anyBelow = used_[static_cast<size_t>(j)];
            if (anyBelow)
                continue;
            hold(i, p);
            const GedcomRow& r = row(i);
            if (lastSeen_ < seen_.size() && seen_[lastSeen_].tag == r.tag) {
                ++seen_[lastSeen_].count;
                continue;
            }
            const auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& x) { return x.tag == r.tag; });
            if (it == seen_.end()) {
                seen_.push_back({r.tag.toString(), r.line, 1});
                lastSeen_ = seen_.size() - 1;
            } else {
                ++it->count;
                lastSeen_ = static_cast<size_t>(it - seen_.begin());
            }
        }
    }

    // Keeps an unread line with all below it for the export, when its
    // record is one the project has a table for, or is itself a record of
    // another kind.
    void hold(int i, int parent)
    {
        THeld h;
        if (parent < 0) {
            // A record without a cross-reference is no record the export
            // can write back.
            if (i != 0 || row(0).level != 0 || row(0).xref.isEmpty())
                return;
        } else {
            const GedcomRow& top = row(0);
            const QStringView t = top.tag;
            h.Kind = t == QLatin1String("INDI") ? 'I'
                   : t == QLatin1String("FAM")  ? 'F'
                   : t == QLatin1String("SOUR") ? 'S'
                   : t == QLatin1String("REPO") ? 'R'
                   : t == QLatin1String("OBJE") ? 'O'
                                                 : 0;
            if (h.Kind == 0 || top.xref.isEmpty())
                return;
            h.Index = h.Kind == 'I'   ? m_.IndiList.find(top.xref.toString())
                      : h.Kind == 'F' ? m_.FamList.find(top.xref.toString())
                      : h.Kind == 'S' ? m_.SourList.find(top.xref.toString())
                      : h.Kind == 'R' ? m_.RepoList.find(top.xref.toString())
                                      : m_.ObjeList.find(top.xref.toString());
            if (h.Index < 0)
                return;
            h.Holder = holderPath(parent);
            children(parent, [&](int k, const GedcomRow&) { h.Ord += k < i ? 1 : 0; });
        }
        for (int j = i; j < end(i); ++j) {
            const GedcomRow& r = row(j);
            appendHeldLine(h.Lines, r.level, j == 0 ? r.xref : QStringView(), r.tag, r.value);
        }
        m_.Held.push_back(std::move(h));
    }
    // The tag the export writes a read line under: a misspelt one as the
    // reader takes it.
    static QStringView writtenTag(QStringView tag)
    {
        if (tag == QLatin1String("BIRTH"))
            return u"BIRT";
        if (tag == QLatin1String("SOURCES") || tag == QLatin1String("SOURCE"))
            return u"SOUR";
        return tag;
    }
    // The path of a read line inside its record: each step its tag and its
    // count among the read lines of that tag below the same line.
    QString holderPath(int a)
    {
        const int p = parent_[static_cast<size_t>(a)];
        if (p < 0)
            return {};
        const QStringView tag = writtenTag(row(a).tag);
        int count = 0;
        children(p, [&](int k, const GedcomRow& r) {
            count += k <= a && used_[static_cast<size_t>(k)] && writtenTag(r.tag) == tag ? 1 : 0;
        });
        const QString above = holderPath(p);
        const QString step = heldStep(tag, count);
        return above.isEmpty() ? step : above + QLatin1Char('/') + step;
    }

    GedcomModel& m_;
    std::vector<ImportNote>& notes_;
    const ParseShare* share_ = nullptr;
    // The shared copies of repeated values, by their text.
    TextTable<char> words_;
    TextTable<char> dates_;
    // The change times read, and their stamps.
    QString chanKey_; // date and time of the change being read
    TextTable<QString> chanStamps_;
    // The record being parsed: its rows, which rows were read, where each
    // row's structure ends and the row above each.
    const GedcomRow* rows_ = nullptr;
    int n_ = 0;
    std::vector<bool> used_;
    std::vector<int> end_;
    std::vector<int> parent_;
    std::vector<int> stack_;
    // The unread tags so far: few kinds, each often (a file's own "_UID"
    // below every event), searched from the last one found.
    struct Seen {
        QString tag;
        int firstLine = 0;
        int count = 0;
    };
    std::vector<Seen> seen_;
    size_t lastSeen_ = 0;
    // The header's place tree entries by their text in upper case.
    QHash<QString, int> headerPlaces_;
};

} // namespace

namespace {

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
        if (r.level == 0 && !r.xref.isEmpty())
            defined[r.tag].insert(r.xref);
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
                 const QHash<QStringView, QSet<QStringView>>* defined, ParseShare* share)
{
    std::vector<ImportNote> parsed;
    std::optional<Parser> made;
    std::vector<GedcomRow> record;
    bool more = reader.next(record);
    // A 7.0 file is read in the forms of 5.5.1 (see adaptGedcom7Rows).
    const QString version = more ? declaredGedcomVersion(record).toString() : QString();
    const bool seven = isGedcom7(version);
    if (seven)
        parsed.push_back({0, gedcomVersionLine(version)});
    {
        std::unique_lock<std::mutex> hold;
        if (share)
            hold = std::unique_lock<std::mutex>(share->lock);
        model.gedcom7 = seven;
        if (seven) {
            QHash<QStringView, QSet<QStringView>> known = defined ? *defined : reader.definedRecords();
            adaptGedcom7Defined(known);
            made.emplace(model, parsed, known, share);
        } else if (defined) {
            made.emplace(model, parsed, *defined, share);
        } else {
            made.emplace(model, parsed, reader.definedRecords(), share);
        }
    }
    Parser& p = *made;
    int kept = 0; // persons given back and cut down to what families ask
    for (; more; more = reader.next(record)) {
        if (checkCancel)
            checkCancel();
        if (seven)
            adaptGedcom7Rows(record);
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
    notes.insert(notes.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    sortNotes(notes);
}

} // namespace kl::gedcom
