#include "exchange/import/GedcomUnreadLines.h"

#include "exchange/GedcomHeld.h"

#include <algorithm>

namespace kl::gedcom {

// Lists the tags no parser read: once per tag, in the order of first lines.
void GedcomUnreadLines::finish()
{
    for (const Seen& entry : seen_) {
        notes_.push_back({entry.firstLine, {}, entry.tag, entry.count});
        notes_.back().kept = entry.kept;
    }
    seen_.clear();
}

// Every row of the record no parser read, with nothing below it read
// either, is counted once per tag with its first line.
void GedcomUnreadLines::collect()
{
    const int n = rows_.size();
    keptBelow_.clear();
    // The pointers that wait for their note, met in row order.
    std::vector<std::pair<int, int>>& waiting = state_.pointersToMaybeBare;
    std::sort(waiting.begin(), waiting.end());
    size_t nextWaiting = 0;
    for (int i = 0; i < n; ++i) {
        if (rows_.used(i)) {
            for (; nextWaiting < waiting.size() && waiting[nextWaiting].first <= i; ++nextWaiting)
                if (waiting[nextWaiting].first == i)
                    holdIfBare(i, waiting[nextWaiting].second);
            continue;
        }
        const int p = rows_.parent(i);
        if (p >= 0 && !rows_.used(p))
            continue; // listed with the row above it
        bool anyBelow = false;
        for (int j = i + 1; j < end(i) && !anyBelow; ++j)
            anyBelow = rows_.used(j);
        if (anyBelow)
            continue;
        const bool kept = hold(i, p);
        const GedcomRow& r = row(i);
        // A record's own id is kept, not news to list; so are a child's
        // differing ties to its father and mother, which gave its one tie,
        // and the header's lines, which say things of the file, not of
        // the family (the program's own files name their language there).
        if ((r.tag == QLatin1String("_UID") && isRecordUid(i)) || isChildTie(i, p) || row(0).tag == QLatin1String("HEAD"))
            continue;
        if (lastSeen_ < seen_.size() && seen_[lastSeen_].tag == r.tag && seen_[lastSeen_].kept == kept) {
            ++seen_[lastSeen_].count;
            continue;
        }
        const auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& x) { return x.tag == r.tag && x.kept == kept; });
        if (it == seen_.end()) {
            seen_.push_back({r.tag.toString(), r.line, 1, kept});
            lastSeen_ = seen_.size() - 1;
        } else {
            ++it->count;
            lastSeen_ = static_cast<size_t>(it - seen_.begin());
        }
    }
    state_.pointersToMaybeBare.clear();
    state_.documentRows.clear();
}

void GedcomUnreadLines::holdIfBare(int i, int note)
{
    const size_t before = m_.Held.size();
    hold(i, rows_.parent(i));
    if (m_.Held.size() > before)
        m_.Held.back().IfBareNote = note;
}

bool GedcomUnreadLines::isChildTie(int i, int parent) const
{
    const GedcomRow& r = row(i);
    if (parent <= 0 || row(parent).level != 1)
        return false;
    const bool family = row(0).tag == QLatin1String("FAM") && row(parent).tag == QLatin1String("CHIL");
    const bool person = row(0).tag == QLatin1String("INDI") && row(parent).tag == QLatin1String("FAMC");
    return (family || person) && (r.tag == QLatin1String("_FREL") || r.tag == QLatin1String("_MREL") || r.tag == QLatin1String("PEDI"));
}

// Keeps an unread line with all below it for the export, when its
// record is one the project has a table for, or is itself a record of
// another kind.
bool GedcomUnreadLines::hold(int i, int parent)
{
    THeld h;
    if (parent < 0) {
        // A record without a cross-reference is no record the export
        // can write back.
        if (i != 0 || row(0).level != 0 || row(0).xref.isEmpty())
            return false;
    } else {
        const GedcomRow& top = row(0);
        const QStringView t = top.tag;
        h.Kind = t == QLatin1String("INDI") ? 'I'
               : t == QLatin1String("FAM")  ? 'F'
               : t == QLatin1String("SOUR") ? 'S'
               : t == QLatin1String("REPO") ? 'R'
               : t == QLatin1String("OBJE") ? 'O'
               : t == QLatin1String("HEAD") ? 'H'
               : t == QLatin1String("NOTE") ? 'N'
                                             : 0;
        // The submitter the project keeps: the file's first, read from this
        // very record (a later one is kept whole).
        if (t == QLatin1String("SUBM") && m_.Submitter.defined && m_.Submitter.line == top.line)
            h.Kind = 'U';
        if (h.Kind == 0 || (top.xref.isEmpty() && h.Kind != 'H' && h.Kind != 'U'))
            return false;
        const QString xref = top.xref.toString();
        h.Index = h.Kind == 'H' || h.Kind == 'U' ? 0
                  : h.Kind == 'I'                ? m_.IndiList.find(xref)
                  : h.Kind == 'F'                ? m_.FamList.find(xref)
                  : h.Kind == 'S'                ? m_.SourList.find(xref)
                  : h.Kind == 'R'                ? m_.RepoList.find(xref)
                  : h.Kind == 'N'                ? m_.NoteList.find(xref)
                                                 : m_.ObjeList.find(xref);
        if (h.Index < 0)
            return false;
        h.Holder = holderPath(parent);
        for (const auto& [first, held] : state_.documentRows)
            if (i > first && i < end(first))
                h.InDocument = held;
        // The position among the holder's kept lines only: the export writes
        // them after the holder's own lines, so counting the read lines too
        // would give the same lines other numbers once read back. `collect`
        // holds a record's lines in file order.
        h.Ord = keptBelow_[parent]++;
    }
    for (int j = i; j < end(i); ++j) {
        const GedcomRow& r = row(j);
        appendHeldLine(h.Lines, r.level, j == 0 ? r.xref : QStringView(), r.tag, r.value);
    }
    m_.Held.push_back(std::move(h));
    return true;
}

// The tag the export writes a read line under: a misspelt one as the
// reader takes it.
QStringView GedcomUnreadLines::writtenTag(QStringView tag)
{
    if (tag == QLatin1String("BIRTH"))
        return u"BIRT";
    if (tag == QLatin1String("SOURCES") || tag == QLatin1String("SOURCE"))
        return u"SOUR";
    return tag;
}

// The path of a read line inside its record: each step its tag and its
// count among the read lines of that tag below the same line.
QString GedcomUnreadLines::holderPath(int a)
{
    const int p = rows_.parent(a);
    if (p < 0)
        return {};
    const QStringView tag = writtenTag(row(a).tag);
    int count = 0;
    children(p, [&](int k, const GedcomRow& r) {
        count += k <= a && rows_.used(k) && writtenTag(r.tag) == tag ? 1 : 0;
    });
    const QString above = holderPath(p);
    const QString step = heldStep(tag, count);
    return above.isEmpty() ? step : above + QLatin1Char('/') + step;
}

} // namespace kl::gedcom
