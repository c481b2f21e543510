#include "exchange/import/GedcomStructureReader.h"

#include "exchange/GedcomHeld.h"
#include "exchange/import/Gedcom7Rows.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QDate>
#include <QTime>

namespace kl::gedcom {

namespace {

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

} // namespace

GedcomStructureReader::GedcomStructureReader(GedcomParseState& state)
    : m_(state.model), notes_(state.notes), share_(state.share), rows_(state.rows), state_(state)
{
}

// The text in upper case: the view itself when it has no lower-case letter
// (files write their cross-references so), else a copy in `buffer`.
QStringView GedcomStructureReader::upperView(QStringView v, QString& buffer)
{
    for (const QChar c : v)
        if (c.isLower()) {
            buffer = v.toString().toUpper();
            return buffer;
        }
    return v;
}

bool GedcomStructureReader::isPointer(QStringView v)
{
    return v.size() >= 3 && v.front() == QLatin1Char('@') && v.back() == QLatin1Char('@')
           && !v.mid(1, v.size() - 2).contains(QLatin1Char('@'));
}

// The line at `j` and every line below it, as the file wrote them.
QString GedcomStructureReader::keptText(int j) const
{
    QString out;
    for (int k = j; k < end(j); ++k)
        appendHeldLine(out, row(k).level, {}, row(k).tag, row(k).value);
    return out;
}

int GedcomStructureReader::keepDocumentLines(int j)
{
    THeld h;
    h.Kind = 'D';
    h.Document = true;
    for (int k = j; k < end(j); ++k)
        appendHeldLine(h.Lines, row(k).level, k == 0 ? row(k).xref : QStringView(), row(k).tag, row(k).value);
    const int at = static_cast<int>(m_.Held.size());
    m_.Held.push_back(std::move(h));
    state_.documentRows.emplace_back(j, at);
    return at;
}

// Reads a value into `field` and marks the row read.
void GedcomStructureReader::take(int j, QString& field)
{
    use(j);
    field = row(j).value.toString();
}

// The same for values a file repeats (places, types, parts of names):
// one shared copy of each text instead of one per line. Their texts are
// few, so that their table stays in the cache.
void GedcomStructureReader::takeShared(int j, QString& field)
{
    use(j);
    field = shared(state_.words, row(j).value);
}

// Dates, shared in a table of their own: they are many more texts. The
// writer reads each text once.
void GedcomStructureReader::takeDate(int j, QString& field)
{
    use(j);
    field = shared(state_.dates, row(j).value);
}

QString GedcomStructureReader::shared(TextTable<char>& pool, QStringView v)
{
    if (v.isEmpty())
        return {};
    // The pool keeps its own copy: the file's text of this record goes
    // once the record is read.
    return *pool.insert(v).key;
}

bool GedcomStructureReader::isMyHeritage() const
{
    return m_.Header.Sour.toUpper() == QLatin1String("MYHERITAGE");
}

bool GedcomStructureReader::isVoid(QStringView value) const
{
    return m_.gedcom7 && isVoidPointer(value);
}

void GedcomStructureReader::listBrokenPointer(const GedcomRow& r)
{
    notes_.push_back({r.line, text::Format(GetUIString(sImportBrokenXref), {r.line, r.tag.toString(), r.value.toString()})});
}

void GedcomStructureReader::noteValue(int j, int& noteIndex, QString& text)
{
    // Markup with no words gives the holder no note. With nothing below it
    // the line is left unread: kept where it stood and written back there.
    if (row(j).wordless) {
        if (end(j) != j + 1)
            use(j);
        return;
    }
    const QStringView v = row(j).value;
    QString buffer;
    if (isVoid(v)) {
        use(j);
        return; // a shared note that is not there
    }
    if (isPointer(v) && m_.NoteList.defines(upperView(v, buffer))) {
        const QStringView xref = upperView(v, buffer);
        const int at = m_.NoteList.getOrCreate(xref);
        const TNote& shared = m_.NoteList.items[static_cast<size_t>(at)];
        // A pointer to a note of markup alone is left unread as the line of
        // one is; to one not read yet that may be such a note, it is kept
        // until that note is read.
        if (shared.Bare) {
            if (end(j) != j + 1)
                use(j);
            return;
        }
        use(j);
        noteIndex = at;
        if (!shared.defined && !state_.maybeBareNotes.isEmpty() && state_.maybeBareNotes.contains(xref.toString()))
            state_.pointersToMaybeBare.emplace_back(j, at);
        return;
    }
    use(j);
    text = v.toString();
}

TNoteStr GedcomStructureReader::note(int j)
{
    TNoteStr n;
    noteValue(j, n.NoteIndex, n.Text);
    return n;
}

// CHAN, "_UID" and the like: read past; a record's change time is kept.
// A person's or a family's own "_UID" is the id other programs know the
// record by: it stays the file's line and leaves again as written.
bool GedcomStructureReader::common(int j, const GedcomRow& r, RecordBase* rec)
{
    // Asked of nearly every line below a record: the tags it takes start
    // with C or _, which most lines are told by at once.
    if (r.tag.isEmpty() || (r.tag.front() != QLatin1Char('C') && r.tag.front() != QLatin1Char('_')))
        return false;
    if (r.tag == QLatin1String("_UID") && isRecordUid(j))
        return true;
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
            state_.chanKey.resize(0);
            state_.chanKey += date;
            state_.chanKey += QChar(0x1F);
            state_.chanKey += time;
            TextTable<QString>::Entry stamp = state_.chanStamps.find(state_.chanKey);
            if (!stamp.value) {
                if (state_.chanStamps.size() >= 4096)
                    state_.chanStamps = {};
                stamp = state_.chanStamps.insert(state_.chanKey, changeStamp(date.toString(), time.toString()));
            }
            rec->Chan = *stamp.value;
        }
        return true;
    }
    return false;
}

bool GedcomStructureReader::isRecordUid(int j) const
{
    if (rows_.parent(j) != 0)
        return false;
    // A NOTE record's id is never made by an export: it is always the one
    // the record came with.
    const QStringView top = row(0).tag;
    if (top == QLatin1String("NOTE"))
        return true;
    // Our own files' ids are made anew from the project by every export.
    if (m_.Header.Sour.compare(QLatin1String("KINLOOM"), Qt::CaseInsensitive) == 0)
        return false;
    return top == QLatin1String("INDI") || top == QLatin1String("FAM");
}

TSourceCitation GedcomStructureReader::citation(int j)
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
        else if (t == QLatin1String("NOTE") && c.NoteIndex < 0 && c.NoteText.isEmpty())
            noteValue(k, c.NoteIndex, c.NoteText);
        // A citation holds one note: a later one stays the file's own line,
        // written back at its citation after the first, in its order.
    });
    return c;
}

// A source described in place ("2 SOUR Footnote: ...") instead of a
// record: a source of its own, one for each text.
int GedcomStructureReader::inlineSource(QStringView text)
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
void GedcomStructureReader::citationsBelow(int j, std::vector<TSourceCitation>& out)
{
    children(j, [&](int k, const GedcomRow& r) {
        if (r.tag == QLatin1String("SOUR"))
            out.push_back(citation(k));
    });
}

// FORM and TITL fill the link wherever they stand below it.
void GedcomStructureReader::mediaFields(int j, TMultimediaLink& link)
{
    const bool record = row(j).level == 0;
    // A pointer's title and note (7.0 gives a link a title of its own) say
    // nothing of the record it points to: they stay the file's own lines.
    const bool pointerLink = !record && isPointer(row(j).value);
    children(j, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (pointerLink && (t == QLatin1String("TITL") || t == QLatin1String("NOTE")))
            return;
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
        // A link's main-picture mark and area; on a media record itself
        // they mark nothing of the project's and stay the file's own lines.
        else if (t == QLatin1String("_PRIM") && !record)
            take(k, link.Prim);
        else if (t == QLatin1String("_AREA") && !record)
            take(k, link.Area);
        else if (t == QLatin1String("_PERSONALPHOTO") && isMyHeritage() && !record)
            take(k, link.Prim);
        // A transcription ("_TEXT") stays unread: the project keeps it
        // as the file's own line, and the export writes it back there.
    });
}

TMultimediaLink GedcomStructureReader::media(int j)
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
    if (link.ObjeIndex == -1 && !link.File.trimmed().isEmpty())
        link.Held = keepDocumentLines(j);
    return link;
}

void GedcomStructureReader::address(int j, QString& adr1, QString& adr2, QString& city, QString& stae, QString& post, QString& ctry,
                                    QString* adr3, QString* held, bool keepsUnread)
{
    children(j, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        QString* field = t == QLatin1String("ADR1")   ? &adr1
                       : t == QLatin1String("ADR2") ? &adr2
                       : t == QLatin1String("ADR3") ? adr3
                       : t == QLatin1String("CITY") ? &city
                       : t == QLatin1String("STAE") ? &stae
                       : t == QLatin1String("POST") ? &post
                       : t == QLatin1String("CTRY") ? &ctry
                                                    : nullptr;
        if (field) {
            take(k, *field);
            if (held)
                appendHeldLine(*held, 3, {}, t, r.value);
        } else if (t == QLatin1String("ADR3") && !keepsUnread) {
            use(k); // a record with no field for it, which keeps no unread lines either
        }
    });
}

} // namespace kl::gedcom
