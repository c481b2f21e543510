#include "exchange/export/GedcomNoteRecords.h"

#include "exchange/export/GedcomValues.h"

namespace kl::exchange {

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
        notes_[static_cast<size_t>(*it)].rows.push_back(std::move(r));
    }
}

int GedcomNoteRecords::find(const QString& digest) const
{
    return byDigest_.value(digest, -1);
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
        do
            n.xref = QStringLiteral("@N%1@").arg(++last_);
        while (taken_.contains(n.xref));
        order_.push_back(at);
    }
    return n.xref;
}

void GedcomNoteRecords::write(GedcomLineWriter& w, const std::function<QString(const QString& kind, qint64 id)>& resolve)
{
    for (int at : order_) {
        const Note& n = notes_[static_cast<size_t>(at)];
        w.textRecord(n.xref, "NOTE", n.text);
        for (const gedcom::HeldLines& r : n.rows) {
            const std::vector<gedcom::HeldLine> lines = gedcom::resolveHeldLines(r.lines, resolve);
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
