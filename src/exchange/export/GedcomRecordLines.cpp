#include "exchange/export/GedcomRecordLines.h"

#include "database/schema/GedcomNames.h"
#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"
#include "exchange/export/GedcomMediaLines.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace kl::exchange::gedcomout {

namespace {

struct Stamp {
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};

// A stored time stamp: "yyyy-MM-ddTHH:mm:ss" (or with a space), read by hand
// because QDateTime's parser is slow for a hundred thousand records. The
// stamp is written as it was stored, so it never becomes a QDateTime: one
// in local time asks the C library for the zone, which reads
// /etc/localtime again for every record.
Stamp parseStamp(const QString& s)
{
    if (s.isEmpty())
        return {};
    if (s.size() >= 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')
        && (s.at(10) == QLatin1Char('T') || s.at(10) == QLatin1Char(' ')) && s.at(13) == QLatin1Char(':')
        && s.at(16) == QLatin1Char(':')) {
        auto num = [&s](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                if (!s.at(i).isDigit())
                    return -1;
                v = v * 10 + s.at(i).digitValue();
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2));
        if (d.isValid() && t.isValid())
            return {d, t};
    }
    QDateTime t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return t.isValid() ? Stamp{t.date(), t.time()} : Stamp{};
}

} // namespace

GedcomRecordLines::~GedcomRecordLines() = default;

GedcomRecordLines::GedcomRecordLines(db::Connection& c, const GedcomRecordLines& run) : c_(c), o_(run.o_), l_(run.l_), chunks_(true)
{
    held_ = std::make_unique<GedcomHeldPlacer>(*run.held_,
                                               [this](const QString& kind, qint64 id) { return heldPointer(kind, id); });
    if (!held_->empty())
        w_.setPlacer(held_.get());
    w_.setMarkupTexts(&l_->markupTexts);
    w_.setNoteRecords(&l_->noteRecords, true);
    w_.setWholeLines(o_.gedcom7);
}

QString GedcomRecordLines::heldPointer(const QString& kind, qint64 id)
{
    // A pointer names the record as this export numbers it; one to a record
    // the export leaves out goes with its line.
    char xrefKind = 0;
    if (kind == QLatin1String("INDI")) {
        const char* written = l_->written.find(id);
        if (!written)
            return {};
        xrefKind = 'I';
    } else if (kind == QLatin1String("FAM")) {
        return l_->families.find(id);
    } else if (kind == QLatin1String("SOUR")) {
        xrefKind = 'S';
    } else if (kind == QLatin1String("REPO")) {
        xrefKind = 'R';
    } else if (kind == QLatin1String("OBJE") && o_.includeMedia) {
        // A document left out for want of its file is pointed at where its
        // lines leave as a record.
        const auto kept = l_->docLines.constFind(id);
        if (!l_->docs.contains(id) && (kept == l_->docLines.constEnd() || !docLinesAreRecord(kept.value())))
            return {};
        return l_->objects.add(id); // media: one thread
    } else if (kind == QLatin1String("SUBM")) {
        // The project's submitter, written with every 5.5.1 header.
        return l_->submitter ? QStringLiteral("@SUBM1@") : QString();
    } else if (kind == QLatin1String("VOID") && o_.gedcom7) {
        return QStringLiteral("@VOID@"); // 5.5.1 has no pointer to no one; 7.0 writes it with its phrase
    } else {
        return {};
    }
    return chunks_ ? GedcomLineWriter::slotPointer(xrefKind, id) : xrefs(xrefKind).add(id);
}

std::vector<gedcom::HeldLine> GedcomRecordLines::resolvedLines(const QString& lines)
{
    GedcomShared* shared = l_.get();
    return gedcom::resolveHeldLines(
        lines, [this](const QString& kind, qint64 id) { return heldPointer(kind, id); },
        [shared](const QString& xref) { return shared->wholeRecords.pointTo(xref); });
}

XrefMap& GedcomRecordLines::xrefs(char kind)
{
    return kind == 'I' ? l_->persons : kind == 'S' ? l_->sources : l_->repos;
}

void GedcomRecordLines::pointerLine(int level, const char* tag, char kind, qint64 id)
{
    if (chunks_)
        w_.slot(level, tag, kind, id, false);
    else
        w_.raw(level, {}, tag, xrefs(kind).add(id));
}

GedcomLineWriter GedcomRecordLines::takeChunkLines()
{
    held_->endRecords(w_);
    return w_.takeLines();
}

void GedcomRecordLines::date(int level, qint64 dateId)
{
    const QByteArrayView text = dateText(dateId);
    if (!text.isEmpty())
        w_.bytes(level, "DATE", text);
}

void GedcomRecordLines::place(qint64 placeId)
{
    auto it = l_->places.constFind(placeId);
    if (it == l_->places.constEnd() || it->name.isEmpty())
        return;
    w_.line(2, "PLAC", it->name);
    // An event the file gave coordinates of its own (other than the place's)
    // leaves with those alone.
    const bool ownMap = held_->holdsBelowLast(u"MAP");
    if (!ownMap && (!it->lat.isEmpty() || !it->lon.isEmpty())) {
        w_.bytes(3, "MAP", {});
        if (!it->lat.isEmpty())
            w_.bytes(4, "LATI", it->lat);
        if (!it->lon.isEmpty())
            w_.bytes(4, "LONG", it->lon);
    }
    w_.text(3, "NOTE", it->notes);
}

void GedcomRecordLines::change(const QString& created, const QString& modified)
{
    const Stamp t = parseStamp(modified.isEmpty() ? created : modified);
    if (!t.isValid())
        return;
    w_.line(1, "CHAN");
    w_.line(2, "DATE", gedcomDay(t.date));
    // "HH:mm:ss", written by hand: QTime::toString reads its format anew
    // for every record.
    const QTime time = t.time;
    const char clock[] = {char('0' + time.hour() / 10), char('0' + time.hour() % 10), ':',
                          char('0' + time.minute() / 10), char('0' + time.minute() % 10), ':',
                          char('0' + time.second() / 10), char('0' + time.second() % 10)};
    w_.bytes(3, "TIME", QByteArrayView(clock, sizeof clock));
}

void GedcomRecordLines::citations(int level, const std::vector<Citation>* list)
{
    if (!list)
        return;
    // One per thread: records are written on several.
    static thread_local const QRegularExpression kWebLink(QStringLiteral("^https?://\\S+$"), QRegularExpression::CaseInsensitiveOption);
    for (const Citation& cit : *list) {
        pointerLine(level, "SOUR", 'S', cit.source);
        if (!cit.page.isEmpty())
            w_.line(level + 1, "PAGE", cit.page);
        if (!cit.event.isEmpty()) {
            w_.line(level + 1, "EVEN", cit.event);
            if (!cit.role.isEmpty())
                w_.line(level + 2, "ROLE", cit.role);
        }
        bool ok = false;
        const qint64 dateId = cit.date.toLongLong(&ok);
        const QByteArrayView dateText = ok ? this->dateText(dateId) : QByteArrayView();
        if (!dateText.isEmpty() || !cit.text.isEmpty()) {
            w_.line(level + 1, "DATA");
            if (!dateText.isEmpty())
                w_.bytes(level + 2, "DATE", dateText);
            w_.text(level + 2, "TEXT", cit.text);
        }
        // A line of the note that is a web address alone is the cited
        // page's link. A note without one is written as it stands (the NOTE
        // lines break it where it breaks), without taking it apart.
        if (!cit.notes.contains(QLatin1String("http"), Qt::CaseInsensitive)) {
            w_.text(level + 1, "NOTE", cit.notes);
        } else {
            static thread_local const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
            QStringList note;
            QStringList links;
            for (const QString& l : cit.notes.split(kBreak))
                (kWebLink.match(l.trimmed()).hasMatch() ? links : note) << l;
            w_.text(level + 1, "NOTE", note.join(QLatin1Char('\n')));
            for (const QString& l : links)
                w_.line(level + 1, "_LINK", l.trimmed());
        }
        if (cit.quay >= 0 && cit.quay <= 3)
            w_.line(level + 1, "QUAY", QString::number(cit.quay));
    }
}

void GedcomRecordLines::media(int level, const std::vector<qint64>* docIds)
{
    if (!o_.includeMedia || !docIds)
        return;
    // Each document is one media record, however often it is linked: it comes
    // back as one document.
    for (qint64 id : *docIds) {
        if (l_->docs.contains(id)) {
            w_.raw(level, {}, "OBJE", l_->objects.add(id));
            continue;
        }
        // A document left out for want of its file: its lines as the file
        // wrote them, a pointer to its record or the link in place.
        const auto kept = l_->docLines.constFind(id);
        if (kept == l_->docLines.constEnd())
            continue;
        if (docLinesAreRecord(kept.value())) {
            w_.raw(level, {}, "OBJE", l_->objects.add(id));
            continue;
        }
        const std::vector<gedcom::HeldLine> lines = mediaFieldsUnderFile(resolvedLines(kept.value()), false);
        if (lines.empty())
            continue;
        const int shift = level - lines.front().level;
        w_.raw(level, {}, "OBJE", lines.front().value);
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].level + shift > level)
                w_.heldLine(lines[i].level + shift, {}, lines[i].tag, lines[i].value, lines[i].pointer);
    }
}

GedcomRecordLines::KeptEvent GedcomRecordLines::keptEvent(const Event& e) const
{
    KeptEvent out;
    const auto it = l_->keptEvents.constFind(e.id);
    if (e.twin || it == l_->keptEvents.constEnd())
        return out;
    const std::vector<gedcom::HeldLine> lines = gedcom::splitHeldLines(it->lines);
    // The first line is the event's own, at the level below its record.
    if (lines.empty() || lines.front().level != 1)
        return out;
    // The cause the person's own line gave, whatever else changed since.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].level == 1 && lines[i].tag == QLatin1String("_DCAUSE"))
            out.causeApart = lines[i].value;
    // A residence kept with the address its place and notes came from
    // holds while its place is still that one.
    const bool address = std::any_of(lines.begin(), lines.end(), [](const gedcom::HeldLine& l) {
        return l.level == 2 && isAddressLine(l.tag);
    });
    const QString place = e.placeId > 0 ? QString::number(e.placeId) : QString();
    if (it->fields
        != (address ? nameFieldsDigest({QString::number(e.type), e.notes, place}) : nameFieldsDigest({QString::number(e.type), e.notes})))
        return out;
    const QString& tag = lines.front().tag;
    if (tag == QLatin1String("CONT") || tag == QLatin1String("CONC") || tag == QLatin1String("NOTE") || tag == QLatin1String("TYPE"))
        return out;
    out.kept = true;
    out.value = lines.front().value;
    out.even = tag == QLatin1String("EVEN");
    const int below = lines.front().level + 1;
    bool inAddress = false;
    bool inContact = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const gedcom::HeldLine& l = lines[i];
        if (l.level <= below) {
            inAddress = l.level == below && isAddressLine(l.tag);
            inContact = l.level == below
                        && (l.tag == QLatin1String("PHON") || l.tag == QLatin1String("EMAIL") || l.tag == QLatin1String("WWW"));
        }
        if (inAddress)
            out.address.push_back(l);
        else if (inContact && (l.level == below || l.tag == QLatin1String("_TYPE") || l.tag == QLatin1String("TYPE")))
            out.contacts.push_back(l);
        else if (l.level == below && l.tag == QLatin1String("TYPE"))
            out.type = l.value;
        else if (l.level == below && l.tag == QLatin1String("NOTE"))
            out.notes << l.value;
        else if (l.level == below + 1 && l.tag == QLatin1String("CONT") && !out.notes.isEmpty())
            out.notes.back() += QLatin1Char('\n') + l.value;
    }
    return out;
}

bool GedcomRecordLines::isAddressLine(QStringView tag)
{
    static const QLatin1String tags[] = {QLatin1String("ADDR"), QLatin1String("ADR1"), QLatin1String("ADR2"),
                                         QLatin1String("ADR3"), QLatin1String("CITY"), QLatin1String("STAE"),
                                         QLatin1String("POST"), QLatin1String("CTRY"), QLatin1String("PLAC")};
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

bool GedcomRecordLines::isFilesOwnFamilyTag(const QString& code)
{
    return isGedcomUserTag(code) && !gedcom::familyLineTag(code.toUpper());
}

void GedcomRecordLines::event(int level, const Event& e, bool family)
{
    static const EventType unknown{{}, QStringLiteral("Event"), QStringLiteral("Event"), QByteArrayLiteral("EVEN"), false, false};
    auto found = l_->eventTypes.constFind(e.type);
    const EventType& t = found == l_->eventTypes.constEnd() ? unknown : *found;
    // A family tag only in a family record; every other event of a couple,
    // and a marriage of one person, goes as EVEN with its type's name. A
    // type made for another program's own tag (one the tag table does not
    // read below a family) leaves under that tag in either record: that
    // program (and Gramps) reads it back as written.
    const bool ownTag = family ? t.family || (t.asTag && (t.code == QLatin1String("CENS") || isFilesOwnFamilyTag(t.code)))
                               : t.asTag && !t.family;
    // An event no one changed since an import leaves with its value, type
    // words and notes as the file wrote them.
    const KeptEvent kept = keptEvent(e);
    QString cause;
    // An event of its own kind says what happened on its EVEN line (the
    // import keeps that descriptor as the event's notes): a one-line note
    // goes back there.
    const bool described = !kept.kept && !ownTag && !e.twin && !e.notes.isEmpty() && !e.notes.contains(QLatin1Char('\n'))
                           && !e.notes.contains(QLatin1Char('\r'));
    // An event the file wrote as EVEN with its type's words leaves so again,
    // also where its kind has a tag of its own. (Another program's tag goes
    // by the tag table: EVEN and its type's words, which readers know.)
    const bool asEven = kept.even || !ownTag;
    if (kept.kept)
        w_.line(level, asEven ? "EVEN" : t.tag.constData(), kept.value);
    else if (described)
        w_.line(level, "EVEN", e.notes);
    else if (e.twin)
        w_.line(level, ownTag ? t.tag.constData() : "EVEN", e.twin->valueText);
    else
        w_.bytes(level, ownTag ? t.tag.constData() : "EVEN", {});
    w_.bytes(level + 1, "_UID", gedcomUid(l_->uidSeed, 'E', e.id));
    if (e.twin)
        w_.bytes(level + 1, "_UID", gedcomUid(l_->uidSeed, 'A', e.twin->id));
    if (!kept.type.isEmpty())
        w_.line(level + 1, "TYPE", kept.type);
    else if (asEven)
        w_.line(level + 1, "TYPE", t.typeWords);
    date(level + 1, e.dateId);
    if (kept.address.empty())
        place(e.placeId);
    // The address the place and notes came from, as the file wrote it, and
    // the place where the file named one among those lines.
    for (const gedcom::HeldLine& l : kept.address)
        if (l.level == 2 && l.tag == QLatin1String("PLAC"))
            place(e.placeId);
        else
            w_.line(level + l.level - 1, l.tag.toLatin1().constData(), l.value);
    if (kept.kept)
        for (const gedcom::HeldLine& l : contactsInside_)
            w_.line(level + l.level - 1, l.tag.toLatin1().constData(), l.value);
    if (!family) {
        const QString agency = l_->agencies.value(e.id);
        if (!agency.isEmpty())
            w_.line(level + 1, "AGNC", agency);
        cause = l_->causes.value(e.id);
        if (!cause.isEmpty() && cause != kept.causeApart)
            w_.line(level + 1, "CAUS", cause);
    }
    const QString resn = GedcomResn(e.resn);
    if (!resn.isEmpty())
        w_.line(level + 1, "RESN", resn);
    if (e.twin)
        w_.text(level + 1, "NOTE", e.twin->notes);
    else if (kept.kept)
        for (const QString& n : kept.notes)
            w_.text(level + 1, "NOTE", n);
    else if (!described)
        w_.text(level + 1, "NOTE", e.notes);
    citations(level + 1, find(l_->evenCit, e.id));
    media(level + 1, find(l_->evenDocs, e.id));
    if (e.twin) {
        citations(level + 1, find(l_->factCit, e.twin->id));
        media(level + 1, find(l_->factDocs, e.twin->id));
    }
    // A cause the file gave on a line of the person's own, unchanged since,
    // leaves there again; one typed in the project leaves as CAUS.
    if (!cause.isEmpty() && cause == kept.causeApart)
        w_.line(level, "_DCAUSE", cause);
}

} // namespace kl::exchange::gedcomout
