#include "exchange/export/GedcomNoteRecords.h"

#include "exchange/export/GedcomHeldPlacer.h"
#include "exchange/export/GedcomValues.h"

#include <QRegularExpression>

namespace kl::exchange {

namespace {

// A cross-reference a file may name a record by that none of the export's
// own can be (theirs are a letter and a number, and the submitter's).
bool isOwnXref(const QString& xref)
{
    static const QRegularExpression kFileXref(QStringLiteral("^@[A-Z0-9_][A-Z0-9_-]{0,19}@$"));
    return kFileXref.match(xref).hasMatch() && !isExportXrefForm(xref);
}

} // namespace

int GedcomNoteRecords::noteOf(const QString& digest)
{
    auto it = byDigest_.constFind(digest);
    if (it == byDigest_.constEnd()) {
        it = byDigest_.insert(digest, static_cast<int>(notes_.size()));
        notes_.emplace_back();
    }
    return *it;
}

void GedcomNoteRecords::load(std::vector<gedcom::HeldLines> rows, const std::vector<gedcom::HeldNoteName>& names,
                             const std::vector<gedcom::HeldNoteLink>& links, QSet<QString> taken)
{
    taken_ = std::move(taken);
    for (const gedcom::HeldNoteLink& l : links) {
        if (l.digest.isEmpty())
            continue;
        Note& n = notes_[static_cast<size_t>(noteOf(l.digest))];
        n.listed = true;
        if (!l.kind.isEmpty())
            n.from.insert(gedcom::heldPointer(l.kind, l.recId));
    }
    // The record's own name as the file gave it: the first such name that no
    // other record of the export has.
    for (const gedcom::HeldNoteName& name : names) {
        if (name.digest.isEmpty())
            continue;
        Note& n = notes_[static_cast<size_t>(noteOf(name.digest))];
        const QString xref = name.xref.toUpper();
        if (n.fileXref.isEmpty() && isOwnXref(xref) && !taken_.contains(xref)) {
            n.fileXref = xref;
            taken_.insert(xref);
        }
    }
    for (gedcom::HeldLines& r : rows)
        if (!r.holder.isEmpty())
            notes_[static_cast<size_t>(noteOf(r.holder))].rows.push_back(std::move(r));
}

int GedcomNoteRecords::find(const QString& digest) const
{
    return byDigest_.value(digest, -1);
}

bool GedcomNoteRecords::pointsFrom(int at, const char* kind, qint64 id) const
{
    const Note& n = notes_[static_cast<size_t>(at)];
    return !n.listed || !kind || n.from.contains(gedcom::heldPointer(QString::fromLatin1(kind), id));
}

void GedcomNoteRecords::use(int at, const QString& form)
{
    // Holders on several threads may write one text in different forms (one
    // in markup, one plain): the record's is the same whichever came first.
    const std::lock_guard<std::mutex> lock(mutex_);
    QString& text = notes_[static_cast<size_t>(at)].text;
    if (text.isEmpty() || form < text)
        text = form;
}

QString GedcomNoteRecords::xref(int at)
{
    Note& n = notes_[static_cast<size_t>(at)];
    if (n.xref.isEmpty()) {
        n.xref = n.fileXref;
        while (n.xref.isEmpty() || (n.xref != n.fileXref && taken_.contains(n.xref)))
            n.xref = QStringLiteral("@N%1@").arg(++last_);
        order_.push_back(at);
    }
    return n.xref;
}

void GedcomNoteRecords::write(GedcomLineWriter& w, const std::function<QString(const QString& kind, qint64 id)>& resolve,
                              const std::function<QString(const QString& xref)>& whole)
{
    for (int at : order_) {
        const Note& n = notes_[static_cast<size_t>(at)];
        w.textRecord(n.xref, "NOTE", n.text);
        for (const gedcom::HeldLines& r : n.rows) {
            const std::vector<gedcom::HeldLine> lines = gedcom::resolveHeldLines(r.lines, resolve, whole);
            if (lines.empty())
                continue;
            const int shift = 1 - lines.front().level;
            for (const gedcom::HeldLine& l : lines)
                if (l.level + shift >= 1)
                    w.heldLine(l.level + shift, {}, l.tag, l.value, l.pointer);
        }
    }
}

} // namespace kl::exchange
