// The lines of the file that no reader maps, stored for the export.

#include "database/schema/GedcomLines.h"
#include "database/schema/GedcomTexts.h"
#include "exchange/GedcomHeld.h"
#include "exchange/HeldStore.h"
#include "exchange/import/HeldLinesWriter.h"
#include "exchange/import/ChildTieLines.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl::gedcom {

namespace {

// The key of the record `xref` points at in `list`, 0 when none was made.
template <class T>
qint64 keyOf(RecordList<T>& list, const QString& xref)
{
    const int at = list.find(xref);
    return at >= 0 ? list.items[static_cast<size_t>(at)].DbId : 0;
}

// A text the export would read as a pointer where it stood as a line's value.
bool readsAsPointer(QStringView text)
{
    QString kind;
    qint64 id = 0;
    const QStringView first = text.left(text.indexOf(QLatin1Char('\n'))).trimmed();
    return readHeldPointer(first, kind, id) || isHeldXref(first);
}

// Appends a line whose value is a file's text, never a pointer: a text that
// has a pointer's form starts on the line's first continuation.
void appendTextLine(QString& out, int level, QStringView xref, QStringView tag, const QString& text)
{
    appendHeldLine(out, level, xref, tag, readsAsPointer(text) ? QLatin1Char('\n') + text : text);
}

} // namespace

void HeldLinesWriter::nameWholeRecords()
{
    QSet<QString> names;
    for (const THeld& h : m_.Held)
        if (h.Kind == 0)
            names.insert(h.Lines.section(QLatin1Char(' '), 1, 1).toUpper());
    wholeNames_ = names;
    for (const QString& name : std::as_const(wholeNames_)) {
        QString kind;
        qint64 id = 0;
        if (!readHeldPointer(name, kind, id))
            continue;
        // A name of the stored pointer form ("@INDI:1@") would read as the
        // project's own record: the record keeps its name with the colon
        // turned, numbered on where the file has that name too.
        QString inner = name.mid(1, name.size() - 2);
        inner.replace(QLatin1Char(':'), QLatin1Char('_'));
        QString fresh = QLatin1Char('@') + inner + QLatin1Char('@');
        const auto taken = [&](const QString& x) {
            return names.contains(x) || m_.IndiList.find(x) >= 0 || m_.FamList.find(x) >= 0 || m_.SourList.find(x) >= 0
                   || m_.RepoList.find(x) >= 0 || m_.ObjeList.find(x) >= 0 || m_.NoteList.find(x) >= 0;
        };
        for (int n = 2; taken(fresh); ++n)
            fresh = QStringLiteral("@%1_%2@").arg(inner).arg(n);
        names.insert(fresh);
        renamed_.insert(name, fresh);
    }
}

QString HeldLinesWriter::storedPointer(const QString& xref)
{
    struct Kind {
        const char* name;
        qint64 key;
    };
    const Kind kinds[] = {{"INDI", keyOf(m_.IndiList, xref)}, {"FAM", keyOf(m_.FamList, xref)},
                          {"SOUR", keyOf(m_.SourList, xref)}, {"REPO", keyOf(m_.RepoList, xref)},
                          {"OBJE", keyOf(m_.ObjeList, xref)}};
    for (const Kind& k : kinds)
        if (k.key > 0)
            return heldPointer(QString::fromLatin1(k.name), k.key);
    // The submitter the import keeps is the one every export writes: a
    // pointer to it stays one; to any other, it goes.
    if (!m_.Submitter.Xref.isEmpty() && xref == m_.Submitter.Xref.toUpper())
        return heldPointer(QStringLiteral("SUBM"), 0);
    return {};
}

QString HeldLinesWriter::storedLines(const QString& lines)
{
    QString out;
    int skipBelow = -1;
    for (const HeldLine& l : splitHeldLines(lines)) {
        if (skipBelow >= 0 && l.level > skipBelow)
            continue;
        skipBelow = -1;
        const QString xref = l.xref.isEmpty() ? QString() : renamed_.value(l.xref.toUpper(), l.xref);
        // A continuation is text whatever it says.
        if (l.tag == QLatin1String("CONT") || l.tag == QLatin1String("CONC")) {
            appendHeldLine(out, l.level, xref, l.tag, l.value);
            continue;
        }
        const QString value = l.value.trimmed().toUpper();
        if (m_.gedcom7 && value == QLatin1String("@VOID@")) {
            // No one: a pointer of its own kind, which only a 7.0 export
            // writes back.
            appendHeldLine(out, l.level, xref, l.tag, heldPointer(QStringLiteral("VOID"), 0));
            continue;
        }
        // A pointer to a record kept whole names it as the file did, or by
        // its new name.
        if (!isHeldXref(value) || wholeNames_.contains(value)) {
            appendHeldLine(out, l.level, xref, l.tag, renamed_.value(value, l.value));
            continue;
        }
        const QString pointer = storedPointer(value);
        if (!pointer.isEmpty()) {
            appendHeldLine(out, l.level, xref, l.tag, pointer);
            continue;
        }
        // A note record's pointer becomes its text, as every other note does.
        const int note = m_.NoteList.find(value);
        if (note >= 0 && m_.NoteList.items[static_cast<size_t>(note)].defined) {
            appendTextLine(out, l.level, xref, l.tag, m_.NoteList.items[static_cast<size_t>(note)].Text);
            continue;
        }
        skipBelow = l.level;
    }
    return out;
}

bool HeldLinesWriter::placeRow(const THeld& h, HeldLines& row)
{
    switch (h.Kind) {
    case 'I': row.kind = QStringLiteral("INDI"); break;
    case 'F': row.kind = QStringLiteral("FAM"); break;
    case 'S': row.kind = QStringLiteral("SOUR"); break;
    case 'R': row.kind = QStringLiteral("REPO"); break;
    case 'O': row.kind = QStringLiteral("OBJE"); break;
    case 'H': row.kind = QStringLiteral("HEAD"); break;
    case 'U': row.kind = QStringLiteral("SUBM"); break;
    case 'N': row.kind = QStringLiteral("NOTE"); break;
    default: break;
    }
    if (h.Kind == 'U' && m_.Submitter.DbId <= 0)
        return false; // the submitter was not written: nor are its lines
    if (h.Kind == 'N') {
        // A shared note leaves as text at each of its holders, where its
        // record's other lines have no place: they stay with the project,
        // under the note's text.
        const TNote& note = m_.NoteList.items[static_cast<size_t>(h.Index)];
        if (!note.defined || note.Bare)
            return false;
        row.holder = gedcomTextDigest(note.Text);
        return true;
    }
    if (h.Kind != 0 && h.Kind != 'H' && h.Kind != 'U' && h.Kind != 'D') {
        auto key = [&](auto& list) {
            return h.Index >= 0 && h.Index < list.size() ? list.items[static_cast<size_t>(h.Index)].DbId : 0;
        };
        row.recId = h.Kind == 'I'   ? key(m_.IndiList)
                    : h.Kind == 'F' ? key(m_.FamList)
                    : h.Kind == 'S' ? key(m_.SourList)
                    : h.Kind == 'R' ? key(m_.RepoList)
                                    : key(m_.ObjeList);
        if (row.recId <= 0)
            return false; // the record was not written: nor are its lines
    }
    if (h.Kind != 'D')
        row.holder = h.Holder;
    return true;
}

void HeldLinesWriter::noteRecord(int note, const QString& digest, HeldSet& set)
{
    // The name the file gave the record: the export names it so.
    const TNote& n = m_.NoteList.items[static_cast<size_t>(note)];
    set.noteNames.push_back({digest, n.Xref});
    // The records that pointed to it: the export points to it from them
    // alone, and writes the same words in place at any other. A record not
    // written leaves a link to no one, so that the note still has its list.
    std::vector<HeldNoteLink> links;
    for (const auto& [tag, xref] : m_.NotePointers.value(n.Xref.toUpper())) {
        const QString kind = tag.toUpper();
        const qint64 key = kind == QLatin1String("INDI")   ? keyOf(m_.IndiList, xref)
                           : kind == QLatin1String("FAM")  ? keyOf(m_.FamList, xref)
                           : kind == QLatin1String("SOUR") ? keyOf(m_.SourList, xref)
                           : kind == QLatin1String("REPO") ? keyOf(m_.RepoList, xref)
                           : kind == QLatin1String("OBJE") ? keyOf(m_.ObjeList, xref)
                                                           : 0;
        HeldNoteLink link{digest, key > 0 ? kind : QString(), key > 0 ? key : 0};
        if (std::none_of(links.begin(), links.end(),
                         [&](const HeldNoteLink& l) { return l.kind == link.kind && l.recId == link.recId; }))
            links.push_back(std::move(link));
    }
    if (links.empty())
        links.push_back({digest, {}, 0});
    set.noteLinks.insert(set.noteLinks.end(), links.begin(), links.end());
}

void HeldLinesWriter::collectRows(HeldSet& set)
{
    // A pointer kept in case the note it names held markup alone goes when
    // the note has words; the lines kept after it at its holder close up.
    QHash<QString, int> dropped;
    auto holderKey = [](const THeld& h) -> QString {
        return QString::number(h.Kind) + QLatin1Char(':') + QString::number(h.Index) + QLatin1Char('/') + h.Holder;
    };
    QSet<int> notesKept; // the NOTE records whose name and links are kept
    QHash<int, QString> unpointedLines;
    for (size_t at = 0; at < m_.Held.size(); ++at) {
        const THeld& h = m_.Held[at];
        if (h.IfBareNote >= 0 && !m_.NoteList.items[static_cast<size_t>(h.IfBareNote)].Bare) {
            ++dropped[holderKey(h)];
            continue;
        }
        // A document whose file was not found keeps its lines as the file
        // wrote them, the unread ones among them; one whose file came in is
        // the project's document alone.
        if (h.InDocument >= 0 && documentsWithoutFile_.contains(h.InDocument))
            continue;
        if (h.Document) {
            const auto doc = documentsWithoutFile_.constFind(static_cast<int>(at));
            if (doc == documentsWithoutFile_.constEnd())
                continue;
            if (QString lines = storedLines(h.Lines); !lines.isEmpty())
                set.documents.push_back({doc.value(), std::move(lines)});
            continue;
        }
        HeldLines row;
        if (!placeRow(h, row))
            continue;
        row.tie = h.Tie;
        // Tie lines go back by their tie, not at a position: nothing closes
        // up there.
        row.ord = h.Tie == 0 && !dropped.isEmpty() ? h.Ord - dropped.value(holderKey(h)) : h.Ord;
        row.lines = storedLines(h.Lines);
        if (row.lines.isEmpty())
            continue;
        if (h.Kind == 0) {
            set.records.push_back({h.Ord, std::move(row.lines)});
            continue;
        }
        if (h.Kind == 'N' && unpointed(h.Index)) {
            unpointedLines[h.Index] += QLatin1Char('\n') + row.lines;
            continue;
        }
        if (h.Kind == 'N' && !notesKept.contains(h.Index)) {
            notesKept.insert(h.Index);
            noteRecord(h.Index, row.holder, set);
        }
        set.lines.push_back(std::move(row));
    }
    // A NOTE record no line points to gives no holder its text: it stays
    // whole, its text and its other lines, as a record of a kind the
    // project has no table for.
    for (int i = 0; i < m_.NoteList.size(); ++i) {
        if (!unpointed(i))
            continue;
        const TNote& n = m_.NoteList.items[static_cast<size_t>(i)];
        HeldRecord record;
        appendTextLine(record.lines, 0, n.Xref, u"NOTE", n.Text);
        record.lines += unpointedLines.value(i);
        set.records.push_back(std::move(record));
    }
}

bool HeldLinesWriter::unpointed(int note) const
{
    const TNote& n = m_.NoteList.items[static_cast<size_t>(note)];
    return n.defined && !n.Bare && !n.Xref.isEmpty() && !m_.NotePointers.contains(n.Xref.toUpper());
}

void HeldLinesWriter::writeHeldLines()
{
    ChildTieLines(m_).keep();
    nameWholeRecords();
    HeldSet set;
    set.lines.reserve(m_.Held.size());
    collectRows(set);
    const HeldStore store(db());
    store.dropKnown(set);
    // The project has one header and one submitter to keep lines with: a
    // file that brings its own replaces what an earlier file left there.
    const bool header = std::any_of(set.lines.begin(), set.lines.end(), [](const HeldLines& r) { return r.kind == QLatin1String("HEAD"); });
    if (header)
        deleteGedcomLines(db(), "HEAD", 0);
    if (m_.Submitter.DbId > 0)
        deleteGedcomLines(db(), "SUBM", 0);
    store.add(set);
    writeMarkupTexts();
}

void HeldLinesWriter::writeMarkupTexts()
{
    // A form of one record's notes names the record as this project keys
    // it; one of a record not written goes.
    std::vector<HeldGedcomText> texts;
    texts.reserve(m_.MarkupTexts.size());
    for (MarkupText& t : m_.MarkupTexts) {
        qint64 id = 0;
        if (!t.kind.isEmpty()) {
            id = t.kind == QLatin1String("INDI")   ? keyOf(m_.IndiList, t.xref)
                 : t.kind == QLatin1String("FAM")  ? keyOf(m_.FamList, t.xref)
                 : t.kind == QLatin1String("SOUR") ? keyOf(m_.SourList, t.xref)
                 : t.kind == QLatin1String("REPO") ? keyOf(m_.RepoList, t.xref)
                 : t.kind == QLatin1String("OBJE") ? keyOf(m_.ObjeList, t.xref)
                                                   : 0;
            if (id <= 0)
                continue;
        }
        texts.push_back({std::move(t.plain), std::move(t.written), std::move(t.kind), id, std::move(t.holder)});
    }
    addHeldGedcomTexts(db(), texts);
}

} // namespace kl::gedcom
