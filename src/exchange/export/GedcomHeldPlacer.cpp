#include "exchange/export/GedcomHeldPlacer.h"

#include "exchange/export/GedcomValues.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kl::exchange {

namespace {

QString recordKey(const QString& kind, qint64 id)
{
    return kind + QLatin1Char(':') + QString::number(id);
}

} // namespace

bool isExportXrefForm(const QString& xref)
{
    static const QRegularExpression kExportForm(QStringLiteral("^@((SUBM|[IFSRO])[0-9]+|VOID)@$"));
    return kExportForm.match(xref).hasMatch();
}

GedcomHeldPlacer::GedcomHeldPlacer(std::vector<gedcom::HeldLines> rows, Resolve resolve, ResolveWhole whole)
    : resolve_(std::move(resolve)), whole_(std::move(whole))
{
    for (gedcom::HeldLines& r : rows)
        byRecord_[recordKey(r.kind, r.recId)].push_back(std::move(r));
}

GedcomHeldPlacer::GedcomHeldPlacer(const GedcomHeldPlacer& other, Resolve resolve)
    : resolve_(std::move(resolve)), whole_(other.whole_), byRecord_(other.byRecord_)
{
}

bool GedcomHeldPlacer::keeps(const char* kind, qint64 id) const
{
    return byRecord_.contains(recordKey(QString::fromLatin1(kind), id));
}

void GedcomHeldPlacer::nextRecord(const char* kind, qint64 id)
{
    const auto it = byRecord_.constFind(recordKey(QString::fromLatin1(kind), id));
    next_ = it == byRecord_.constEnd() ? nullptr : &*it;
}

bool GedcomHeldPlacer::recordHolds(QStringView tag, QStringView value) const
{
    return holds(tag, &value);
}

bool GedcomHeldPlacer::recordHolds(QStringView tag) const
{
    return holds(tag, nullptr);
}

bool GedcomHeldPlacer::recordHoldsWithin(QStringView holder) const
{
    if (!current_)
        return false;
    return std::any_of(current_->begin(), current_->end(), [&](const gedcom::HeldLines& r) {
        return r.holder == holder
               || (r.holder.startsWith(holder) && r.holder.size() > holder.size() && r.holder.at(holder.size()) == QLatin1Char('/'));
    });
}

bool GedcomHeldPlacer::holdsBelowLast(QStringView tag) const
{
    if (!current_ || frames_.empty())
        return false;
    const QString& path = frames_.back().path;
    for (const gedcom::HeldLines& r : *current_) {
        if (r.holder != path)
            continue;
        const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
        if (!lines.empty() && lines.front().tag == tag)
            return true;
    }
    return false;
}

std::vector<gedcom::HeldLine> GedcomHeldPlacer::heldBelowLast(std::initializer_list<QLatin1StringView> tags, int* keptWith) const
{
    std::vector<gedcom::HeldLine> out;
    if (keptWith)
        *keptWith = 0;
    if (!current_ || frames_.empty())
        return out;
    const QString& path = frames_.back().path;
    for (const gedcom::HeldLines& r : *current_) {
        if (r.holder != path)
            continue;
        std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
        if (lines.empty() || std::find(tags.begin(), tags.end(), lines.front().tag) == tags.end())
            continue;
        out.push_back(std::move(lines.front()));
        if (keptWith && r.tie > 0)
            *keptWith = r.tie;
    }
    return out;
}

void GedcomHeldPlacer::dropBelowLast(std::initializer_list<QLatin1StringView> tags)
{
    if (!frames_.empty())
        frames_.back().dropped.insert(frames_.back().dropped.end(), tags.begin(), tags.end());
}

bool GedcomHeldPlacer::holds(QStringView tag, const QStringView* value) const
{
    if (!current_)
        return false;
    for (const gedcom::HeldLines& r : *current_) {
        if (!r.holder.isEmpty())
            continue;
        const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
        for (const gedcom::HeldLine& l : lines)
            if (l.level == lines.front().level && l.tag == tag && (!value || QStringView(l.value).trimmed() == *value))
                return true;
    }
    return false;
}

void GedcomHeldPlacer::track(int level, QByteArrayView tag, GedcomLineWriter& w)
{
    while (!frames_.empty() && frames_.back().level >= level) {
        const Frame f = std::move(frames_.back());
        frames_.pop_back();
        close(f, w);
    }
    if (level == 0) {
        current_ = next_;
        next_ = nullptr;
        if (current_)
            frames_.push_back({0, {}, {}, {}});
        return;
    }
    Frame& parent = frames_.back();
    const int count = ++parent.counts[tag.toByteArray()];
    const QString step = gedcom::heldStep(QString::fromLatin1(tag.data(), tag.size()), count);
    frames_.push_back({level, parent.path.isEmpty() ? step : parent.path + QLatin1Char('/') + step, {}, {}});
}

void GedcomHeldPlacer::close(const Frame& f, GedcomLineWriter& w)
{
    if (!current_)
        return;
    for (const gedcom::HeldLines& r : *current_) {
        if (r.holder != f.path)
            continue;
        if (!f.dropped.empty()) {
            const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(r.lines);
            if (!lines.empty() && std::find(f.dropped.begin(), f.dropped.end(), lines.front().tag) != f.dropped.end())
                continue;
        }
        write(r, f.level + 1, w);
    }
    if (f.level == 0)
        current_ = nullptr;
}

void GedcomHeldPlacer::write(const gedcom::HeldLines& row, int level, GedcomLineWriter& w)
{
    writeHeldLinesAt(gedcom::resolveHeldLines(row.lines, resolve_, whole_), level, w);
}

void writeHeldLinesAt(const std::vector<gedcom::HeldLine>& lines, int level, GedcomLineWriter& w)
{
    if (lines.empty())
        return;
    const int shift = level - lines.front().level;
    for (size_t i = 0; i < lines.size(); ++i) {
        const gedcom::HeldLine& l = lines[i];
        if (l.level + shift < 0)
            continue;
        if (l.level + shift > 0 && l.tag == QLatin1String("NOTE") && !l.pointer && l.xref.isEmpty()) {
            QString value = l.value;
            while (i + 1 < lines.size() && lines[i + 1].level == l.level + 1 && lines[i + 1].tag == QLatin1String("CONT")
                   && !lines[i + 1].pointer)
                value += QLatin1Char('\n') + lines[++i].value;
            w.heldNote(l.level + shift, value);
            continue;
        }
        w.heldLine(l.level + shift, l.xref, l.tag, l.value, l.pointer);
    }
}

void GedcomHeldPlacer::endRecords(GedcomLineWriter& w)
{
    while (!frames_.empty()) {
        const Frame f = std::move(frames_.back());
        frames_.pop_back();
        close(f, w);
    }
    current_ = nullptr;
    next_ = nullptr;
}

} // namespace kl::exchange
