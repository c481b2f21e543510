#include "exchange/export/Gedcom7Converter.h"

#include "exchange/export/GedcomMediaLines.h"

#include "exchange/Gedcom7Dates.h"
#include "exchange/Gedcom7Terms.h"
#include "platform/core/Error.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace kl::exchange {

namespace {

using Line = Gedcom7Converter::Line;
using Record = Gedcom7Converter::Record;

bool isPointer(const QString& v)
{
    return v.size() >= 3 && v.front() == QLatin1Char('@') && v.back() == QLatin1Char('@') && v.at(1) != QLatin1Char('#')
           && v.indexOf(QLatin1Char('@'), 1) == v.size() - 1;
}

// The end of the structure that starts at `i`: the first line after it.
size_t structureEnd(const Record& r, size_t i)
{
    size_t end = i + 1;
    while (end < r.size() && r[end].level > r[i].level)
        ++end;
    return end;
}

void removeStructure(Record& r, size_t i)
{
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(i), r.begin() + static_cast<std::ptrdiff_t>(structureEnd(r, i)));
}

bool hasChild(const Record& r, size_t i, const char* tag)
{
    for (size_t k = i + 1; k < structureEnd(r, i); ++k)
        if (r[k].level == r[i].level + 1 && r[k].tag == QLatin1String(tag))
            return true;
    return false;
}

// A line of text made below line `i` (a PHRASE of the words a date or a
// value had, an identifier's TYPE): its payload in 7.0 form, "@" doubled
// where it opens it ("@#DJULIAN@ ..." of a date 7.0 cannot say).
void addChild(Record& r, size_t i, const char* tag, const QString& value)
{
    const QString payload = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(i) + 1, Line{r[i].level + 1, {}, QString::fromLatin1(tag), payload});
}

// The line the structure at `i` stands below.
size_t parentOf(const Record& r, size_t i)
{
    size_t p = i;
    while (p > 0 && r[p].level >= r[i].level)
        --p;
    return p;
}

// The events of a family record, the only structures 7.0 gives a HUSB or
// WIFE with the partner's age.
bool isFamilyEvent7(QStringView tag)
{
    static const char* const kEvents[] = {"ANUL", "CENS", "DIV", "DIVF", "ENGA", "EVEN", "FACT", "MARB",
                                          "MARC", "MARL", "MARR", "MARS", "NCHI", "RESI"};
    return std::any_of(std::begin(kEvents), std::end(kEvents), [tag](const char* t) { return tag == QLatin1String(t); });
}

// The structures 7.0 gives a substructure they cannot be without (IDNO its
// TYPE, a child's sealing its family): one
// without it, as other programs' 5.5.1 files have them, is not that
// structure of 7.0.
bool lacksRequired(const Record& r, size_t i, const QStringList& parents)
{
    const QString& tag = r[i].tag;
    const bool inRecord = parents.front() == QLatin1String("INDI") || parents.front() == QLatin1String("FAM");
    if (!inRecord || r[i].level != 1)
        return false;
    if (tag == QLatin1String("IDNO"))
        return !hasChild(r, i, "TYPE");
    if (tag == QLatin1String("SLGC") && parents.front() == QLatin1String("INDI"))
        return !hasChild(r, i, "FAMC");
    return false;
}

// A personal name as 7.0 has it: its surname between one pair of slashes.
// Other programs write a slash inside the surname ("/van/ Berg/", its SURN
// "van/ Berg") or leave the pair open ("John /Smith"): the surname runs from
// the first slash to the last, or to the end, and the name's SURN line keeps
// its slashes.
QString personalName7(const QString& name)
{
    const qsizetype first = name.indexOf(QLatin1Char('/'));
    if (first < 0)
        return name;
    const qsizetype last = name.lastIndexOf(QLatin1Char('/'));
    if (last == first)
        return name + QLatin1Char('/');
    QString inner = name.mid(first + 1, last - first - 1);
    if (!inner.contains(QLatin1Char('/')))
        return name;
    inner.remove(QLatin1Char('/'));
    return name.left(first + 1) + inner + name.mid(last);
}

// The record a standard pointer structure points at in 7.0 ("ALIA" a
// person's), or empty for another line.
QLatin1String pointedRecord(QStringView tag)
{
    static const std::pair<const char*, const char*> kPointers[] = {
        {"ALIA", "INDI"}, {"ASSO", "INDI"}, {"CHIL", "INDI"}, {"HUSB", "INDI"}, {"WIFE", "INDI"}, {"FAMC", "FAM"},
        {"FAMS", "FAM"},  {"SOUR", "SOUR"}, {"REPO", "REPO"}, {"OBJE", "OBJE"}, {"SUBM", "SUBM"}, {"ANCI", "SUBM"},
        {"DESI", "SUBM"}, {"SNOTE", "SNOTE"}};
    for (const auto& [t, record] : kPointers)
        if (tag == QLatin1String(t))
            return QLatin1String(record);
    return {};
}

// The records of 7.0; another record a file kept (a "CSTA" of some 5.5
// files) leaves as an extension record.
bool isRecord7(QStringView tag)
{
    static const char* const kRecords[] = {"HEAD", "TRLR", "INDI", "FAM", "OBJE", "REPO", "SNOTE", "SOUR", "SUBM"};
    return std::any_of(std::begin(kRecords), std::end(kRecords), [tag](const char* t) { return tag == QLatin1String(t); });
}

// What 7.0 allows below a church ordinance.
bool belongsToOrdinance(QStringView tag, QStringView ordinance)
{
    static const char* const kDetails[] = {"DATE", "TEMP", "PLAC", "STAT", "NOTE", "SNOTE", "SOUR"};
    return std::any_of(std::begin(kDetails), std::end(kDetails), [tag](const char* t) { return tag == QLatin1String(t); })
           || (tag == QLatin1String("FAMC") && ordinance == QLatin1String("SLGC"));
}

// An age as 7.0 writes it ("< 8y", "25y 3m 2d", or nothing but a phrase);
// 5.5.1 files also hold words ("CHILD", "88 years").
bool isAge7(const QString& value)
{
    static const QRegularExpression kAge(
        QStringLiteral("^([<>] )?(\\d+y( \\d+m)?( \\d+w)?( \\d+d)?|\\d+m( \\d+w)?( \\d+d)?|\\d+w( \\d+d)?|\\d+d)$"));
    return value.isEmpty() || kAge.match(value).hasMatch();
}

// A time of day as 7.0 writes it ("22:05", "09:30:15.5Z"); 5.5.1 files also
// hold "10:00 pm".
bool isTime7(const QString& value)
{
    static const QRegularExpression kTime(QStringLiteral("^([01]?\\d|2[0-3]):[0-5]\\d(:([0-5]\\d|60)(\\.\\d+)?)?Z?$"));
    return kTime.match(value).hasMatch();
}

// A payload in 7.0: "@" doubled only where it opens the payload.
QString payload7(const QString& value551)
{
    QString v = value551;
    v.replace(QLatin1String("@@"), QLatin1String("@"));
    if (v.startsWith(QLatin1Char('@')))
        v.prepend(QLatin1Char('@'));
    return v;
}

// Whether line `i` has a DATE of one exact day ("6 JUN 1910"), as 7.0 asks
// below an ordinance's status.
bool exactDateBelow(const Record& r, size_t i)
{
    static const QRegularExpression kExact(QStringLiteral("^\\d{1,2} (JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC) \\d{3,4}$"));
    int dates = 0;
    bool exact = false;
    for (size_t k = i + 1; k < structureEnd(r, i); ++k)
        if (r[k].level == r[i].level + 1 && r[k].tag == QLatin1String("DATE")) {
            ++dates;
            exact = kExact.match(r[k].value).hasMatch() && structureEnd(r, k) == k + 1;
        }
    return dates == 1 && exact;
}

// A 5.5.1 married surname ("2 _MARNM" below a person's NAME) as 7.0 says
// it: a NAME of its own, of TYPE MARRIED, after the name it belongs to. Only
// a plain surname of the name's one _MARNM line; else false and the line
// stays an extension of its own.
bool marriedName(Record& r, size_t i)
{
    const QString surname = r[i].value;
    if (surname.isEmpty() || surname != surname.trimmed() || surname.contains(QLatin1Char('/')) || structureEnd(r, i) != i + 1)
        return false;
    size_t name = i;
    while (name > 0 && r[name].level > 1)
        --name;
    if (r[name].level != 1)
        return false;
    const size_t end = structureEnd(r, name);
    int count = 0;
    for (size_t k = name + 1; k < end; ++k)
        count += r[k].level == 2 && r[k].tag == QLatin1String("_MARNM") ? 1 : 0;
    if (count != 1)
        return false;
    const QString value = gedcom7::nameWithSurname(r[name].value, surname);
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
    const Record married{{1, {}, QStringLiteral("NAME"), value}, {2, {}, QStringLiteral("TYPE"), QStringLiteral("MARRIED")}};
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(end - 1), married.begin(), married.end());
    return true;
}

} // namespace

bool Gedcom7Converter::readRecord(QIODevice& in, Record& r)
{
    r.clear();
    for (;;) {
        QString text;
        if (hasPending_) {
            text = pending_;
            hasPending_ = false;
        } else {
            if (in.atEnd())
                return !r.empty();
            QByteArray bytes = in.readLine();
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            if (bytes.isEmpty())
                continue;
            text = QString::fromUtf8(bytes);
        }
        Line l;
        qsizetype at = text.indexOf(QLatin1Char(' '));
        l.level = text.left(at).toInt();
        QStringView rest = QStringView(text).mid(at + 1);
        if (rest.startsWith(QLatin1Char('@'))) {
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            l.xref = rest.left(blank).toString();
            rest = blank < 0 ? QStringView() : rest.mid(blank + 1);
        }
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        l.tag = (blank < 0 ? rest : rest.left(blank)).toString();
        if (blank >= 0)
            l.value = rest.mid(blank + 1).toString();
        if (l.level == 0 && !r.empty()) {
            pending_ = text;
            hasPending_ = true;
            return true;
        }
        r.push_back(std::move(l));
    }
}

std::vector<Gedcom7Converter::Record> Gedcom7Converter::liftMedia(Record& r)
{
    std::vector<Record> out;
    QStringList parents;
    for (size_t i = 1; i < r.size(); ++i) {
        while (parents.size() >= r[i].level)
            parents.removeLast();
        // Below an extension tag every line is that tag's own.
        const bool extension =
            std::any_of(parents.begin(), parents.end(), [](const QString& p) { return p.startsWith(QLatin1Char('_')); });
        if (r[i].tag != QLatin1String("OBJE") || !r[i].value.trimmed().isEmpty() || extension) {
            parents.append(r[i].tag);
            continue;
        }
        QString xref;
        do
            xref = QStringLiteral("@M%1@").arg(++lifted_);
        while (xrefs_.contains(xref));
        if (xrefsKnown_)
            xrefs_.insert(xref);
        const int level = r[i].level;
        const size_t end = structureEnd(r, i);
        Record media{{0, xref, QStringLiteral("OBJE"), {}}};
        for (size_t k = i + 1; k < end; ++k)
            media.push_back({r[k].level - level, {}, r[k].tag, r[k].value});
        out.push_back(std::move(media));
        removeStructure(r, i);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(i), Line{level, {}, QStringLiteral("OBJE"), xref});
        parents.append(QStringLiteral("OBJE"));
    }
    return out;
}

void Gedcom7Converter::convertRecord(Record& r)
{
    // A media record's form and title stand below its file in 7.0.
    if (r.front().tag == QLatin1String("OBJE"))
        r = mediaFieldsUnderFile(r, true);
    // The lines come whole (no CONC of the writer's own): a CONC line is one
    // kept from a file, which leaves as it came.
    for (Line& l : r)
        if (!isPointer(l.value) && l.tag != QLatin1String("DATE"))
            l.value = payload7(l.value);
        else if (l.tag == QLatin1String("DATE"))
            l.value.replace(QLatin1String("@@"), QLatin1String("@"));
    // 7.0 names every submitter and repository: one a file kept without a
    // name gets an empty one, which says no more than the file did.
    if ((r.front().tag == QLatin1String("SUBM") || r.front().tag == QLatin1String("REPO")) && !hasChild(r, 0, "NAME"))
        addChild(r, 0, "NAME", {});
    QStringList parents; // the tags of the structures above the line
    for (size_t i = 0; i < r.size();) {
        while (parents.size() > r[i].level)
            parents.removeLast();
        if (!convertLine(r, i, parents))
            continue; // the structure is gone: `i` is the next one
        moveTag(r, i, parents);
        parents.append(r[i].tag);
        ++i;
    }
}

bool Gedcom7Converter::convertLine(Record& r, size_t i, const QStringList& parents) const
{
    Line& l = r[i];
    const QString parent = parents.isEmpty() ? QString() : parents.back();
    const QString record = parents.isEmpty() ? l.tag : parents.front();
    if (l.level == 0) {
        if (l.tag == QLatin1String("NOTE") && !l.xref.isEmpty())
            l.tag = QStringLiteral("SNOTE");
        return true;
    }
    if (record == QLatin1String("HEAD") && l.level == 1
        && (l.tag == QLatin1String("FILE") || l.tag == QLatin1String("CHAR") || l.tag == QLatin1String("SUBN"))) {
        removeStructure(r, i);
        return false;
    }
    if (parent == QLatin1String("GEDC")) {
        if (l.tag == QLatin1String("FORM")) {
            removeStructure(r, i);
            return false;
        }
        if (l.tag == QLatin1String("VERS"))
            l.value = QStringLiteral("7.0");
        return true;
    }
    if (l.tag == QLatin1String("LANG") && (parent == QLatin1String("HEAD") || parent == QLatin1String("SUBM"))) {
        const QString tag = gedcom7::languageTag(l.value);
        if (!tag.isEmpty())
            l.value = tag;
        else if (parent == QLatin1String("HEAD")) {
            removeStructure(r, i);
            return false;
        } else
            l.tag = QStringLiteral("_LANG");
        return true;
    }
    if (l.tag == QLatin1String("NOTE") && isPointer(l.value)) {
        l.tag = QStringLiteral("SNOTE");
        return true;
    }
    // 7.0 names an association's tie by its one ROLE (a word of its list,
    // or OTHER with the file's word as phrase, below), where 5.5.1 has RELA;
    // a second RELA stays an extension of its own.
    if (l.tag == QLatin1String("RELA") && parent == QLatin1String("ASSO") && !hasChild(r, parentOf(r, i), "ROLE"))
        l.tag = QStringLiteral("ROLE");
    // 7.0 has an EXID in records alone: an identifier line below an event
    // (other programs write "2 RIN" there) moves as every other tag does.
    const QString exid = l.level == 1 ? gedcom7::exidTypeOf(l.tag) : QString();
    if (!exid.isEmpty()) {
        l.tag = QStringLiteral("EXID");
        addChild(r, i, "TYPE", exid);
        return true;
    }
    if (l.tag == QLatin1String("ALIA") && !isPointer(l.value) && record == QLatin1String("INDI") && l.level == 1) {
        l.tag = QStringLiteral("NAME");
        addChild(r, i, "TYPE", QStringLiteral("AKA"));
        return true;
    }
    if (record == QLatin1String("INDI") && ((l.tag == QLatin1String("NAME") && l.level == 1)
                                            || (l.tag == QLatin1String("TRAN") && parent == QLatin1String("NAME") && l.level == 2))) {
        l.value = personalName7(l.value);
        return true;
    }
    if (l.tag == QLatin1String("DATE")) {
        const gedcom7::Date7 d = gedcom7::dateToGedcom7(l.value);
        l.value = d.value;
        if (!d.phrase.isEmpty() && !hasChild(r, i, "PHRASE"))
            addChild(r, i, "PHRASE", d.phrase);
        return true;
    }
    if (l.tag == QLatin1String("_MARNM") && l.level == 2 && parent == QLatin1String("NAME") && record == QLatin1String("INDI")
        && marriedName(r, i))
        return false;
    if (l.tag == QLatin1String("STAT") && gedcom7::isOrdinanceTag(parent)) {
        // 7.0 has a closed list of statuses, no phrase for another word,
        // and wants the exact day the status was set: a status without one
        // of them stays as it came, below an extension tag.
        const QString value = gedcom7::ordinanceStatus7(l.value);
        if (value.isEmpty() || !exactDateBelow(r, i))
            l.tag = QStringLiteral("_STAT");
        else
            l.value = value;
        return true;
    }
    if (l.tag == QLatin1String("FILE") && record == QLatin1String("OBJE") && l.level == 1) {
        // A path becomes a URI reference; a web address is one already,
        // and its query and fragment are its own.
        if (!gedcom7::isWebAddress(l.value))
            l.value = QString::fromUtf8(QUrl::toPercentEncoding(l.value, "/!$&'()*+,;=:@~-._"));
        return true;
    }
    if (l.tag == QLatin1String("FORM") && parent == QLatin1String("FILE")) {
        l.value = gedcom7::mediaTypeForFile(l.value);
        return true;
    }
    // 5.5.1's kind of medium below a file's format ("photo") is 7.0's MEDI,
    // an enumeration like a source's call number's.
    if (l.tag == QLatin1String("TYPE") && parent == QLatin1String("FORM"))
        l.tag = QStringLiteral("MEDI");
    if (const gedcom7::Enumeration* e = gedcom7::enumerationOf(l.tag, parent)) {
        const QString word = l.value.trimmed();
        if (word.isEmpty())
            return true;
        if (l.tag == QLatin1String("RESN")) {
            l.value = word.toUpper().remove(QLatin1Char(' '));
            return true;
        }
        const QString upper = word.toUpper();
        l.value = gedcom7::isEnumerationValue(*e, upper) ? upper : QStringLiteral("OTHER");
        if (l.value != word && !hasChild(r, i, "PHRASE"))
            addChild(r, i, "PHRASE", word);
    }
    return true;
}

void Gedcom7Converter::moveTag(Record& r, size_t i, const QStringList& parents)
{
    Line& l = r[i];
    if (l.level == 0 && !isRecord7(l.tag) && !l.tag.startsWith(QLatin1Char('_'))) {
        movedUris_.insert(QLatin1Char('_') + l.tag, gedcom7::movedTagUri(l.tag));
        l.tag.prepend(QLatin1Char('_'));
        return;
    }
    // Below an extension tag every line is that tag's own; a CONC is one a
    // 7.0 file brought, which leaves as it came.
    if (l.level == 0 || l.tag.startsWith(QLatin1Char('_')) || l.tag == QLatin1String("CONC")
        || std::any_of(parents.begin(), parents.end(), [](const QString& p) { return p.startsWith(QLatin1Char('_')); }))
        return;
    const QString& parent = parents.back();
    const bool inFamily = parents.front() == QLatin1String("FAM");
    // A tag of 7.0 at a place 7.0 does not give it (as other programs' 5.5.1
    // files have it: a partner's age below a person's birth, an address
    // below an ordinance, "10:00 pm") moves as every unknown tag does.
    const bool partner = l.tag == QLatin1String("HUSB") || l.tag == QLatin1String("WIFE");
    const bool moved = !gedcom7::isGedcom7Tag(l.tag)
                       || (l.tag == QLatin1String("ALIA") && (l.level != 1 || !isPointer(l.value)))
                       || (l.tag == QLatin1String("QUAY") && parent != QLatin1String("SOUR"))
                       || (l.level == 1 && gedcom7::isYesOrNothingEvent(l.tag) && !l.value.isEmpty() && l.value != QLatin1String("Y"))
                       || (partner && !(inFamily && (l.level == 1 || (l.level == 2 && isFamilyEvent7(parent)))))
                       || (l.tag == QLatin1String("AGE")
                           && ((inFamily && (l.level != 3 || (parent != QLatin1String("HUSB") && parent != QLatin1String("WIFE"))))
                               || !isAge7(l.value)))
                       || (gedcom7::isOrdinanceTag(parent) && !belongsToOrdinance(l.tag, parent))
                       || (l.tag == QLatin1String("TIME") && !isTime7(l.value)) || lacksRequired(r, i, parents)
                       || pointsAtAnotherKind(l);
    if (!moved)
        return;
    movedUris_.insert(QLatin1Char('_') + l.tag, gedcom7::movedTagUri(l.tag));
    l.tag.prepend(QLatin1Char('_'));
}

bool Gedcom7Converter::pointsAtAnotherKind(const Line& l)
{
    const QLatin1String wanted = pointedRecord(l.tag);
    if (wanted.isEmpty() || !isPointer(l.value) || l.value == QLatin1String("@VOID@"))
        return false;
    const auto kind = recordKinds_.constFind(l.value);
    if (kind == recordKinds_.constEnd()) {
        // A record further on: the first reading learns its kind later.
        if (!xrefsKnown_)
            unresolved_.append({l.tag, l.value});
        return false;
    }
    return *kind != wanted;
}

std::vector<std::pair<size_t, QString>> Gedcom7Converter::notesOf(const Record& r) const
{
    std::vector<std::pair<size_t, QString>> out;
    for (size_t i = 1; i < r.size(); ++i) {
        if (r[i].tag != QLatin1String("NOTE") || r[i].value.isEmpty())
            continue;
        QString text = r[i].value;
        const size_t end = structureEnd(r, i);
        bool plain = true;
        for (size_t k = i + 1; k < end && plain; ++k) {
            plain = r[k].tag == QLatin1String("CONT") && r[k].level == r[i].level + 1;
            text += QLatin1Char('\n') + r[k].value;
        }
        if (plain)
            out.emplace_back(i, text);
    }
    return out;
}

void Gedcom7Converter::shareNotes(Record& r)
{
    const auto notes = notesOf(r);
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        if (noteHolders_.value(it->second) < 2)
            continue;
        QString& xref = shared_[it->second];
        if (xref.isEmpty()) {
            int n = static_cast<int>(sharedOrder_.size()) + 1;
            while (xrefs_.contains(QStringLiteral("@N%1@").arg(n)))
                ++n;
            xref = QStringLiteral("@N%1@").arg(n);
            xrefs_.insert(xref);
            sharedOrder_.push_back(it->second);
        }
        const size_t at = it->first;
        const int level = r[at].level;
        removeStructure(r, at);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), Line{level, {}, QStringLiteral("SNOTE"), xref});
    }
}

void Gedcom7Converter::write(QIODevice& out, const Record& r)
{
    for (const Line& l : r) {
        buffer_ += QByteArray::number(l.level);
        buffer_ += ' ';
        if (!l.xref.isEmpty()) {
            buffer_ += l.xref.toUtf8();
            buffer_ += ' ';
        }
        buffer_ += l.tag.toUtf8();
        if (!l.value.isEmpty()) {
            buffer_ += ' ';
            buffer_ += l.value.toUtf8();
        }
        buffer_ += "\r\n";
    }
    if (buffer_.size() > (1 << 20) || r.empty()) {
        if (out.write(buffer_) != buffer_.size())
            throw Error(QStringLiteral("The file cannot be written: %1").arg(out.errorString()));
        buffer_.clear();
    }
}

void Gedcom7Converter::convert(QIODevice& in, QIODevice& out)
{
    // First the notes several records hold, the cross-references taken and
    // the extension tags, which the header names before any record.
    Record r;
    QSet<QString> tags;
    auto survey = [&](Record& rec) {
        // The extension tags a file the project read declared keep the
        // URIs it gave them (its header's SCHMA, kept with the header).
        if (rec.front().tag == QLatin1String("HEAD")) {
            for (size_t i = 1; i < rec.size(); ++i) {
                if (rec[i].level != 1 || rec[i].tag != QLatin1String("SCHMA"))
                    continue;
                for (size_t k = i + 1; k < rec.size() && rec[k].level > 1; ++k) {
                    const QString v = rec[k].value.trimmed();
                    const qsizetype blank = v.indexOf(QLatin1Char(' '));
                    if (rec[k].level == 2 && rec[k].tag == QLatin1String("TAG") && blank > 1 && v.startsWith(QLatin1Char('_')))
                        declared_.insert(v.left(blank), v.mid(blank + 1).trimmed());
                }
            }
        }
        if (!rec.front().xref.isEmpty())
            recordKinds_.insert(rec.front().xref, rec.front().tag == QLatin1String("NOTE") ? QStringLiteral("SNOTE") : rec.front().tag);
        convertRecord(rec);
        if (!rec.front().xref.isEmpty())
            xrefs_.insert(rec.front().xref);
        QSet<QString> seen;
        for (const auto& [at, text] : notesOf(rec))
            if (!seen.contains(text)) {
                seen.insert(text);
                ++noteHolders_[text];
            }
        for (const Line& l : rec)
            if (l.tag.startsWith(QLatin1Char('_')))
                tags.insert(l.tag);
    };
    lifted_ = 0;
    xrefsKnown_ = false;
    while (readRecord(in, r)) {
        std::vector<Record> media = liftMedia(r);
        survey(r);
        for (Record& m : media) {
            m.front().xref.clear(); // named once every record's name is known
            survey(m);
        }
    }
    lifted_ = 0;
    xrefsKnown_ = true;
    // A pointer read before the record it points at: now its kind is known.
    for (const auto& [tag, xref] : unresolved_) {
        const auto kind = recordKinds_.constFind(xref);
        if (kind != recordKinds_.constEnd() && *kind != pointedRecord(tag)) {
            movedUris_.insert(QLatin1Char('_') + tag, gedcom7::movedTagUri(tag));
            tags.insert(QLatin1Char('_') + tag);
        }
    }
    unresolved_.clear();
    // A tag the file declared stays declared, written or not: its URI is
    // the file's data.
    for (auto it = declared_.constBegin(); it != declared_.constEnd(); ++it)
        tags.insert(it.key());
    extensionTags_ = QStringList(tags.begin(), tags.end());
    extensionTags_.sort();

    in.seek(0);
    hasPending_ = false;
    buffer_ = QByteArrayLiteral("\xEF\xBB\xBF");
    while (readRecord(in, r)) {
        if (r.front().tag == QLatin1String("SUBN"))
            continue; // 7.0 has no submission record
        std::vector<Record> media = liftMedia(r);
        convertRecord(r);
        shareNotes(r);
        if (r.front().tag == QLatin1String("HEAD")) {
            for (size_t i = 1; i < r.size();) {
                if (r[i].level == 1 && r[i].tag == QLatin1String("SCHMA"))
                    removeStructure(r, i);
                else
                    ++i;
            }
        }
        if (r.front().tag == QLatin1String("HEAD") && !extensionTags_.isEmpty()) {
            size_t at = 1;
            while (at < r.size() && r[at].tag != QLatin1String("GEDC"))
                ++at;
            at = at < r.size() ? structureEnd(r, at) : r.size();
            Record schema{{1, {}, QStringLiteral("SCHMA"), {}}};
            for (const QString& tag : extensionTags_)
                schema.push_back({2, {}, QStringLiteral("TAG"),
                                  tag + QLatin1Char(' ') + declared_.value(tag, movedUris_.value(tag, gedcom7::extensionUri(tag)))});
            r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), schema.begin(), schema.end());
        }
        if (r.front().tag == QLatin1String("TRLR")) {
            for (const QString& text : sharedOrder_) {
                const QStringList lines = text.split(QLatin1Char('\n'));
                Record note{{0, shared_.value(text), QStringLiteral("SNOTE"), lines.front()}};
                for (qsizetype k = 1; k < lines.size(); ++k)
                    note.push_back({1, {}, QStringLiteral("CONT"), lines.at(k)});
                write(out, note);
            }
        }
        write(out, r);
        for (Record& m : media) {
            convertRecord(m);
            shareNotes(m);
            write(out, m);
        }
    }
    write(out, {});
}

} // namespace kl::exchange
