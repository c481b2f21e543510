// The lines of the file that no reader maps, stored for the export.

#include "database/schema/GedcomLines.h"
#include "database/schema/GedcomTexts.h"
#include "exchange/GedcomHeld.h"
#include "exchange/import/HeldLinesWriter.h"
#include "exchange/import/ChildTieLines.h"
#include "platform/db/Statement.h"

#include <QSet>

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

} // namespace

void HeldLinesWriter::writeHeldLines()
{
    ChildTieLines(m_).keep();
    std::vector<HeldLines> rows;
    rows.reserve(m_.Held.size());
    // The records kept whole keep their cross-references: a pointer to one
    // stays as it is.
    QSet<QString> whole;
    for (const THeld& h : m_.Held)
        if (h.Kind == 0)
            whole.insert(h.Lines.section(QLatin1Char(' '), 1, 1).toUpper());
    // A pointer kept in case the note it names held markup alone goes when
    // the note has words; the lines kept after it at its holder close up.
    QHash<QString, int> dropped;
    auto holderKey = [](const THeld& h) -> QString {
        return QString::number(h.Kind) + QLatin1Char(':') + QString::number(h.Index) + QLatin1Char('/') + h.Holder;
    };
    QSet<int> notesKept; // the NOTE records whose own line is kept
    // A NOTE record no line points to gives no holder its text: it stays
    // whole, its text and its other lines, as a record of a kind the
    // project has no table for.
    const auto unpointed = [this](int note) {
        const TNote& n = m_.NoteList.items[static_cast<size_t>(note)];
        return n.defined && !n.Bare && !n.Xref.isEmpty() && !m_.NotePointers.contains(n.Xref.toUpper());
    };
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
        HeldLines row;
        if (h.Document) {
            const auto doc = documentsWithoutFile_.constFind(static_cast<int>(at));
            if (doc == documentsWithoutFile_.constEnd())
                continue;
            row.kind = QStringLiteral("OBJE");
            row.recId = doc.value();
            row.holder = QString::fromLatin1(kGedcomDocumentHolder);
        }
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
            continue; // the submitter was not written: nor are its lines
        if (h.Kind == 'N') {
            // A shared note leaves as text at each of its holders, where
            // its record's other lines have no place: they stay with the
            // project, under the note's text.
            const TNote& note = m_.NoteList.items[static_cast<size_t>(h.Index)];
            if (!note.defined || note.Bare)
                continue;
            row.holder = gedcomTextDigest(note.Text);
        } else if (h.Kind != 0 && h.Kind != 'H' && h.Kind != 'U' && h.Kind != 'D') {
            auto key = [&](auto& list) {
                return h.Index >= 0 && h.Index < list.size() ? list.items[static_cast<size_t>(h.Index)].DbId : 0;
            };
            row.recId = h.Kind == 'I'   ? key(m_.IndiList)
                        : h.Kind == 'F' ? key(m_.FamList)
                        : h.Kind == 'S' ? key(m_.SourList)
                        : h.Kind == 'R' ? key(m_.RepoList)
                                        : key(m_.ObjeList);
            if (row.recId <= 0)
                continue; // the record was not written: nor are its lines
        }
        if (h.Kind != 'N' && h.Kind != 'D')
            row.holder = h.Holder;
        // A negative place is not a position but the child tie it stands
        // for (kept tie lines): nothing closes up there.
        row.ord = h.Ord >= 0 && !dropped.isEmpty() ? h.Ord - dropped.value(holderKey(h)) : h.Ord;
        // Pointers name the records as this project keys them; a note
        // record's pointer becomes its text, as every other note does. A
        // pointer to a record the file does not have leaves with all below
        // it.
        int skipBelow = -1;
        for (const HeldLine& l : splitHeldLines(h.Lines)) {
            if (skipBelow >= 0 && l.level > skipBelow)
                continue;
            skipBelow = -1;
            QString value = l.value;
            const QString xref = value.trimmed().toUpper();
            if (m_.gedcom7 && l.tag != QLatin1String("CONT") && xref == QLatin1String("@VOID@")) {
                // No one: a pointer of its own kind, which only a 7.0
                // export writes back.
                value = heldPointer(QStringLiteral("VOID"), 0);
            } else if (l.tag != QLatin1String("CONT") && isHeldXref(xref) && !whole.contains(xref)) {
                value.clear();
                struct Kind {
                    const char* name;
                    qint64 key;
                };
                const Kind kinds[] = {{"INDI", keyOf(m_.IndiList, xref)}, {"FAM", keyOf(m_.FamList, xref)},
                                      {"SOUR", keyOf(m_.SourList, xref)}, {"REPO", keyOf(m_.RepoList, xref)},
                                      {"OBJE", keyOf(m_.ObjeList, xref)}};
                for (const Kind& k : kinds)
                    if (k.key > 0) {
                        value = heldPointer(QString::fromLatin1(k.name), k.key);
                        break;
                    }
                // The submitter the import keeps is the one every export
                // writes: a pointer to it stays one; to any other, it goes.
                if (value.isEmpty() && !m_.Submitter.Xref.isEmpty() && xref == m_.Submitter.Xref.toUpper())
                    value = heldPointer(QStringLiteral("SUBM"), 0);
                const int note = m_.NoteList.find(xref);
                const bool noted = note >= 0 && m_.NoteList.items[static_cast<size_t>(note)].defined;
                if (noted)
                    value = m_.NoteList.items[static_cast<size_t>(note)].Text;
                if (value.isEmpty() && !noted) {
                    skipBelow = l.level;
                    continue;
                }
            }
            appendHeldLine(row.lines, l.level, l.xref, l.tag, value);
        }
        if (row.lines.isEmpty())
            continue;
        if (h.Kind == 'N' && unpointed(h.Index)) {
            QString& lines = unpointedLines[h.Index];
            lines += QLatin1Char('\n') + row.lines;
            continue;
        }
        if (h.Kind == 'N' && !notesKept.contains(h.Index)) {
            // The record's own level-0 line, first: the export names the
            // record as the file did.
            notesKept.insert(h.Index);
            HeldLines own;
            own.kind = row.kind;
            own.holder = row.holder;
            own.ord = -1;
            appendHeldLine(own.lines, 0, m_.NoteList.items[static_cast<size_t>(h.Index)].Xref, u"NOTE", {});
            rows.push_back(std::move(own));
            // The records that pointed to it: the export points to it from
            // them alone, and writes the same words in place at any other.
            // A record not written leaves a pointer to no one, so that the
            // note still has its list.
            const QString noteXref = m_.NoteList.items[static_cast<size_t>(h.Index)].Xref.toUpper();
            QStringList pointers;
            QSet<QString> named;
            for (const auto& [tag, xref] : m_.NotePointers.value(noteXref)) {
                const QString kind = tag.toUpper();
                const qint64 key = kind == QLatin1String("INDI")   ? keyOf(m_.IndiList, xref)
                                   : kind == QLatin1String("FAM")  ? keyOf(m_.FamList, xref)
                                   : kind == QLatin1String("SOUR") ? keyOf(m_.SourList, xref)
                                   : kind == QLatin1String("REPO") ? keyOf(m_.RepoList, xref)
                                   : kind == QLatin1String("OBJE") ? keyOf(m_.ObjeList, xref)
                                                                   : 0;
                const QString pointer = key > 0 ? heldPointer(kind, key) : QString();
                if (!named.contains(pointer)) {
                    named.insert(pointer);
                    pointers.append(pointer);
                }
            }
            if (pointers.isEmpty())
                pointers.append(QString());
            for (const QString& pointer : pointers) {
                HeldLines from;
                from.kind = row.kind;
                from.holder = row.holder;
                from.ord = kGedcomNotePointerOrd;
                appendHeldLine(from.lines, 1, {}, u"NOTE", pointer);
                rows.push_back(std::move(from));
            }
        }
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < m_.NoteList.size(); ++i) {
        if (!unpointed(i))
            continue;
        const TNote& n = m_.NoteList.items[static_cast<size_t>(i)];
        HeldLines row;
        appendHeldLine(row.lines, 0, n.Xref, u"NOTE", n.Text);
        row.lines += unpointedLines.value(i);
        rows.push_back(std::move(row));
    }
    // A record kept whole that the project holds already, from an earlier
    // import of the same file, stays once: a second would give the export
    // two records of one name.
    if (std::any_of(rows.begin(), rows.end(), [](const HeldLines& r) { return r.kind.isEmpty(); })) {
        db::Statement known(db(), QStringLiteral("SELECT 1 FROM GEDCOM_LINES WHERE REC_KIND = '' AND REC_ID = 0 AND LINES = ?"));
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const HeldLines& r) {
                                      if (!r.kind.isEmpty())
                                          return false;
                                      known.reset();
                                      known.bind(1, r.lines);
                                      return known.step();
                                  }),
                   rows.end());
    }
    // The project has one header and one submitter to keep lines with: a
    // file that brings its own replaces what an earlier file left there.
    const bool header = std::any_of(rows.begin(), rows.end(), [](const HeldLines& r) { return r.kind == QLatin1String("HEAD"); });
    if (header)
        deleteGedcomLines(db(), "HEAD", 0);
    if (m_.Submitter.DbId > 0)
        deleteGedcomLines(db(), "SUBM", 0);
    // A note's lines kept by an earlier import of the same note stay once.
    if (std::any_of(rows.begin(), rows.end(), [](const HeldLines& r) { return r.kind == QLatin1String("NOTE"); })) {
        db::Statement known(db(), QStringLiteral("SELECT 1 FROM GEDCOM_LINES WHERE REC_ID = 0 AND REC_KIND = 'NOTE' AND HOLDER = ? "
                                                 "AND LINES = ?"));
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const HeldLines& r) {
                                      if (r.kind != QLatin1String("NOTE"))
                                          return false;
                                      known.reset();
                                      known.bind(1, r.holder);
                                      known.bind(2, r.lines);
                                      return known.step();
                                  }),
                   rows.end());
    }
    insertHeldLines(db(), rows);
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
