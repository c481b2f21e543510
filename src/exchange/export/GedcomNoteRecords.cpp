#include "exchange/export/GedcomNoteRecords.h"

#include "database/schema/GedcomLines.h"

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

void GedcomNoteRecords::load(std::vector<gedcom::HeldLines> rows, QSet<QString> taken)
{
    taken_ = std::move(taken);
    for (gedcom::HeldLines& r : rows) {
        if (r.holder.isEmpty())
            continue;
        auto it = byDigest_.constFind(r.holder);
        if (it == byDigest_.constEnd()) {
            it = byDigest_.insert(r.holder, static_cast<int>(notes_.size()));
            notes_.emplace_back();
        }
        Note& n = notes_[static_cast<size_t>(*it)];
        if (r.ord == kGedcomNotePointerOrd) {
            n.listed = true;
            const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
            QString kind;
            qint64 id = 0;
            if (!lines.empty() && gedcom::readHeldPointer(QStringView(lines.front().value).trimmed(), kind, id))
                n.from.insert(gedcom::heldPointer(kind, id));
            continue;
        }
        // The record's own line names it as the file did: the first such
        // name that no other record of the export has.
        const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
        if (!lines.empty() && lines.front().level == 0) {
            const QString xref = lines.front().xref.toUpper();
            if (n.fileXref.isEmpty() && isOwnXref(xref) && !taken_.contains(xref)) {
                n.fileXref = xref;
                taken_.insert(xref);
            }
            continue;
        }
        n.rows.push_back(std::move(r));
    }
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
