#include "exchange/export/GedcomWholeRecords.h"

#include "exchange/export/GedcomHeldPlacer.h"

namespace kl::exchange {

namespace {

bool isContinuation(const QString& tag)
{
    return tag == QLatin1String("CONT") || tag == QLatin1String("CONC");
}

} // namespace

void GedcomWholeRecords::load(const gedcom::HeldSet& set)
{
    for (const gedcom::HeldRecord& r : set.records) {
        Record rec;
        const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
        rec.name = lines.empty() ? QString() : lines.front().xref.toUpper();
        rec.xref = lines.empty() ? QString() : lines.front().xref;
        rec.lines = r.lines;
        if (!rec.name.isEmpty()) {
            names_.insert(rec.name);
            if (!byName_.contains(rec.name))
                byName_.insert(rec.name, static_cast<int>(records_.size()));
        }
        records_.push_back(std::move(rec));
    }
    // A record keeps the cross-reference the file gave it, unless the export
    // may give that one to a record of its own (a file whose second
    // submitter is "@SUBM1@"): two records of one id would leave. It gets a
    // free one of another form, and the pointers to it follow.
    int n = 0;
    for (Record& rec : records_) {
        if (!isExportXrefForm(rec.name))
            continue;
        names_.remove(rec.name);
        QString fresh;
        do
            fresh = QStringLiteral("@X%1@").arg(++n);
        while (names_.contains(fresh) || byName_.contains(fresh));
        names_.insert(fresh);
        rec.xref = fresh;
    }
    // What points to each: the records themselves, and every other kept line.
    for (const gedcom::HeldRecord& r : set.records)
        findPointers(r.lines, true);
    for (const gedcom::HeldLines& r : set.lines)
        findPointers(r.lines, false);
    for (const gedcom::HeldDocument& d : set.documents)
        findPointers(d.lines, false);
}

void GedcomWholeRecords::findPointers(const QString& rowLines, bool record)
{
    const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(rowLines);
    const auto self = record && !lines.empty() ? byName_.constFind(lines.front().xref.toUpper()) : byName_.constEnd();
    for (const gedcom::HeldLine& l : lines) {
        if (isContinuation(l.tag))
            continue;
        const QString value = l.value.trimmed().toUpper();
        QString kind;
        qint64 id = 0;
        if (self != byName_.constEnd() && gedcom::readHeldPointer(value, kind, id)) {
            records_[static_cast<size_t>(*self)].names = true;
            continue;
        }
        const auto to = byName_.constFind(value);
        if (to == byName_.constEnd())
            continue;
        pointedAt_.insert(value);
        if (self != byName_.constEnd())
            records_[static_cast<size_t>(*self)].points.push_back(*to);
    }
}

void GedcomWholeRecords::start(const Written& written)
{
    for (Record& rec : records_)
        for (const gedcom::HeldLine& l : gedcom::splitHeldLines(rec.lines)) {
            QString kind;
            qint64 id = 0;
            if (isContinuation(l.tag) || !gedcom::readHeldPointer(QStringView(l.value).trimmed(), kind, id))
                continue;
            // The submitter and the 7.0 pointer to no one are no one's.
            if (kind != QLatin1String("SUBM") && kind != QLatin1String("VOID") && !written(kind, id))
                rec.out = true;
        }
    // A record that names one left out says something of it too.
    for (bool more = true; more;) {
        more = false;
        for (Record& rec : records_)
            if (!rec.out)
                for (int to : rec.points)
                    if (records_[static_cast<size_t>(to)].out) {
                        rec.out = more = true;
                        break;
                    }
    }
}

QString GedcomWholeRecords::pointTo(const QString& xref)
{
    const auto it = byName_.constFind(xref.trimmed().toUpper());
    if (it == byName_.constEnd())
        return xref;
    Record& rec = records_[static_cast<size_t>(*it)];
    const std::lock_guard<std::mutex> lock(mutex_);
    if (settled_)
        return rec.chosen ? rec.xref : QString();
    if (rec.out)
        return {};
    used_.insert(*it);
    return rec.xref;
}

void GedcomWholeRecords::choose(const Resolve& resolve)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        settled_ = true;
        for (size_t i = 0; i < records_.size(); ++i) {
            Record& rec = records_[i];
            rec.chosen = !rec.out && (used_.contains(static_cast<int>(i)) || rec.names || !pointedAt_.contains(rec.name));
        }
        for (bool more = true; more;) {
            more = false;
            for (const Record& rec : records_)
                if (rec.chosen)
                    for (int to : rec.points) {
                        Record& next = records_[static_cast<size_t>(to)];
                        if (!next.chosen && !next.out)
                            next.chosen = more = true;
                    }
        }
    }
    for (Record& rec : records_) {
        if (!rec.chosen)
            continue;
        rec.resolved = gedcom::resolveHeldLines(rec.lines, resolve, [this](const QString& xref) { return pointTo(xref); });
        if (!rec.resolved.empty() && rec.resolved.front().level == 0 && !rec.resolved.front().xref.isEmpty())
            rec.resolved.front().xref = rec.xref;
    }
}

void GedcomWholeRecords::write(GedcomLineWriter& w)
{
    for (const Record& rec : records_)
        if (rec.chosen)
            writeHeldLinesAt(rec.resolved, 0, w);
}

} // namespace kl::exchange
