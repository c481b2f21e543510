#include "exchange/export/GedcomValues.h"

#include "exchange/export/GedcomHeldPlacer.h"
#include "exchange/export/GedcomNoteRecords.h"

#include "common/dates/DualYear.h"
#include "common/dates/EraYear.h"
#include "database/schema/GedcomTexts.h"
#include "exchange/Gedcom7Terms.h"
#include "exchange/GedcomTags.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace kl::exchange {

namespace {

constexpr int kMaxLineBytes = 255; // CR LF included

int utf8Length(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (QChar::isSurrogate(u))
        return 2; // each half of a pair: 4 bytes for the pair
    return 3;
}

// Appends one date of a row as "[escape ]day MON year" to `out`; false (and
// nothing appended) when it has no valid year. Written into a fixed buffer:
// a large project converts hundreds of thousands of dates.
struct DateBuffer {
    char data[96];
    int size = 0;
    void add(const char* s)
    {
        while (*s)
            data[size++] = *s++;
    }
    void add(int n)
    {
        char tmp[12];
        int len = 0;
        do {
            tmp[len++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (len > 0)
            data[size++] = tmp[--len];
    }
};

// A year before 1 is held with its sign; -1 stands for an unknown year.
bool validYear(int y)
{
    return (y > 0 && y <= 9999) || (y < -1 && y >= -9999);
}

// `dual`: the year as written when it is a dual year ("1652/53"), else empty;
// `era`: the word written after a year before 1.
bool oneDate(DateBuffer& out, int style, int d, int m, int y, const QByteArray& dual = {}, const char* era = "B.C.")
{
    static const char* const names[] = {"JAN ", "FEB ", "MAR ", "APR ", "MAY ", "JUN ",
                                        "JUL ", "AUG ", "SEP ", "OCT ", "NOV ", "DEC "};
    if (!validYear(y))
        return false;
    if (style == 1)
        out.add("@#DJULIAN@ ");
    const bool month = m >= 1 && m <= 12;
    if (month && d >= 1 && d <= 31) {
        out.add(d);
        out.add(" ");
    }
    if (month)
        out.add(names[m - 1]);
    if (y < 0) {
        out.add(-y);
        out.add(" ");
        out.add(era);
    } else if (!dual.isEmpty() && dual.size() <= 9) {
        out.add(dual.constData());
    } else {
        out.add(y);
    }
    return true;
}

// The era words of a row's text in their order, as the import keeps them
// after each year before 1.
QList<QByteArray> eraWordsOf(const QString& text)
{
    QList<QByteArray> out;
    for (const QString& w : eraWordsIn(text))
        out.append(w.toLatin1());
    return out;
}

} // namespace

QString GedcomMonth(int month)
{
    static const char* const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString GedcomNameType(int typeId)
{
    switch (typeId) {
    case 1: return QStringLiteral("aka");
    case 2: return QStringLiteral("birth");
    case 3: return QStringLiteral("immigrant");
    case 4: return QStringLiteral("maiden");
    case 5: return QStringLiteral("married");
    case 7: return QStringLiteral("religious");
    default: return QStringLiteral("user_defined");
    }
}

QString GedcomResn(int value)
{
    switch (value) {
    case 1: return QStringLiteral("confidential");
    case 2: return QStringLiteral("locked");
    case 3: return QStringLiteral("privacy");
    default: return {};
    }
}

namespace {

// A child's tie to its family (`CHILD.TYPE_ID`) and the word PEDI writes for
// it; other programs' words for the same tie read as it. A tie that PEDI has
// no word for (not known, private, "related") is written as those programs
// write it, in "_FREL" and "_MREL".
struct ChildTie {
    int type;
    const char* word;
    std::initializer_list<const char*> also;
    bool pedi = true;
};
const ChildTie kChildTies[] = {
    {1, "birth", {"natural", "biological", "birth"}},
    {2, "adopted", {"adoptive", "adopted"}},
    {3, "foster", {"foster"}},
    {4, "sealing", {"sealing", "sealed"}},
    {5, "step", {"step", "stepchild", "step-child"}},
    {6, "Unknown", {"unknown"}, false},
    {7, "Private", {"private"}, false},
    {8, "Related", {"related"}, false},
};

const ChildTie* tieOf(int childType)
{
    for (const ChildTie& t : kChildTies)
        if (t.type == childType)
            return &t;
    return nullptr;
}

} // namespace

QString GedcomPedigree(int childType)
{
    const ChildTie* t = tieOf(childType);
    return childType == 1 || !t || !t->pedi ? QString() : QString::fromLatin1(t->word);
}

QString GedcomTieWord(int childType)
{
    const ChildTie* t = tieOf(childType);
    return !t || t->pedi ? QString() : QString::fromLatin1(t->word);
}

int ChildTypeOfPedigree(const QString& word)
{
    const QString w = word.trimmed();
    for (const ChildTie& t : kChildTies)
        for (const char* also : t.also)
            if (w.compare(QLatin1String(also), Qt::CaseInsensitive) == 0)
                return t.type;
    return 1;
}

namespace {

// The month words of a calendar escape's dates; empty for a calendar
// whose months are not checked.
QStringList calendarMonths(const QString& escape)
{
    if (escape == QLatin1String("@#DFRENCH R@"))
        return QString::fromLatin1("VEND BRUM FRIM NIVO PLUV VENT GERM FLOR PRAI MESS THER FRUC COMP").split(QLatin1Char(' '));
    if (escape == QLatin1String("@#DHEBREW@"))
        return QString::fromLatin1("TSH CSH KSL TVT SHV ADR ADS NSN IYR SVN TMZ AAV ELL").split(QLatin1Char(' '));
    return QString::fromLatin1("JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC").split(QLatin1Char(' '));
}

// One date of a value, with the calendar escape the file gave it (none:
// Gregorian); the month must be one of its calendar's.
bool escapedDatePart(const QString& part)
{
    // One per thread: records are written on several.
    static thread_local const QRegularExpression form(QStringLiteral(
        "^(?:(@#D(?:FRENCH R|HEBREW|JULIAN|GREGORIAN|ROMAN|UNKNOWN)@) )?"
        "(?:(?:([0-9]{1,2}) )?([A-Z]{3,4}) )?([0-9]{1,4}(?:/[0-9]{2})?)(?: B\\.C\\.)?$"));
    const QRegularExpressionMatch m = form.match(part);
    if (!m.hasMatch())
        return false;
    const QString escape = m.captured(1);
    const QString month = m.captured(3);
    return month.isEmpty() || escape == QLatin1String("@#DROMAN@") || escape == QLatin1String("@#DUNKNOWN@")
           || calendarMonths(escape).contains(month);
}

// A date kept as its text that is a date value with calendars of its own,
// as the file wrote it ("@#DFRENCH R@ 2 PLUV 1", "ABT @#DHEBREW@ 5750",
// "BET 1700 AND @#DJULIAN@ 1750", "INT @#DHEBREW@ 5700 (words)"): written as
// that value, each date with its own escape once; empty for any other text.
QByteArray escapedDate(const QString& text)
{
    static thread_local const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^(?:(?:ABT|CAL|EST|BEF|AFT|FROM|TO) )?(.+)$")),
        QRegularExpression(QStringLiteral("^BET (.+) AND (.+)$")),
        QRegularExpression(QStringLiteral("^FROM (.+) TO (.+)$")),
    };
    static thread_local const QRegularExpression interpreted(QStringLiteral("^INT (.+?) \\((.*)\\)$"));
    if (const QRegularExpressionMatch m = interpreted.match(text); m.hasMatch())
        return escapedDatePart(m.captured(1))
                   ? "INT " + m.captured(1).toLatin1() + " (" + GedcomLineWriter::clean(m.captured(2)).toUtf8() + ")"
                   : QByteArray();
    for (const QRegularExpression& form : forms) {
        const QRegularExpressionMatch m = form.match(text);
        if (m.hasMatch() && escapedDatePart(m.captured(1)) && (m.lastCapturedIndex() < 2 || escapedDatePart(m.captured(2))))
            return text.toLatin1();
    }
    return {};
}
// The phrase of an interpreted date: an exact Gregorian or Julian date whose text ends
// in words in parentheses after a blank ("05.01.1901 (as the census gives
// it)"), as the import reads "INT 5 JAN 1901 (...)"; "" for any other.
QString interpretedPhrase(const GedcomDateRow& r)
{
    if ((r.style != 0 && r.style != 1) || r.q1 != 1 || !r.text.endsWith(QLatin1Char(')')))
        return {};
    // A Julian date's text may show both calendars' days ("11(01).01.1700").
    const qsizetype open = r.text.indexOf(QStringLiteral(" ("));
    if (open <= 0 || (r.style == 0 && r.text.left(open).contains(QLatin1Char('('))))
        return {};
    return r.text.mid(open + 2, r.text.size() - open - 3);
}

} // namespace

QByteArray DatesToGedcomUtf8(const GedcomDateRow& r)
{
    const bool first = validYear(r.y1), second = validYear(r.y2);
    // A dual year the text writes ("21.01.1652/53", "1652/3", "1652/1653")
    // leaves in the one form GEDCOM knows: the old year and the new one's
    // last two digits ("1652/53").
    const bool slash = r.text.contains(QLatin1Char('/'));
    auto dual = [&r](int year) {
        const QString written = dualYearIn(r.text, year);
        if (written.isEmpty())
            return QByteArray();
        return (written.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/')
                + QString::number(year % 100).rightJustified(2, QLatin1Char('0')))
            .toLatin1();
    };
    const QByteArray dual1 = slash && r.y1 > 0 ? dual(r.y1) : QByteArray();
    const QByteArray dual2 = slash && r.y2 > 0 ? dual(r.y2) : QByteArray();
    // A year before 1 leaves with the era word its text carries, else the
    // grammar's own.
    const QList<QByteArray> eras = (first && r.y1 < 0) || (second && r.y2 < 0) ? eraWordsOf(r.text) : QList<QByteArray>();
    const int era2At = first && r.y1 < 0 ? 1 : 0;
    const char* era1 = !eras.isEmpty() ? eras.front().constData() : "B.C.";
    const char* era2 = eras.size() > era2At ? eras[era2At].constData() : eras.isEmpty() ? "B.C." : eras.back().constData();
    DateBuffer b;
    switch (r.kind) {
    case 1:
        if (first) {
            static const char* const words[] = {"", "", "ABT ", "BEF ", "AFT ", "EST ", "CAL "};
            if (r.q1 >= 0 && r.q1 <= 6)
                b.add(words[r.q1]);
            oneDate(b, r.style, r.d1, r.m1, r.y1, dual1, era1);
            const QString phrase = interpretedPhrase(r);
            if (!phrase.isEmpty())
                return "INT " + QByteArray(b.data, b.size) + " ("
                       + GedcomLineWriter::clean(phrase).toUtf8() + ")";
        }
        break;
    case 2:
    case 3: {
        const bool range = r.kind == 2;
        if (first && second) {
            b.add(range ? "BET " : "FROM ");
            oneDate(b, r.style, r.d1, r.m1, r.y1, dual1, era1);
            b.add(range ? " AND " : " TO ");
            oneDate(b, r.style, r.d2, r.m2, r.y2, dual2, era2);
        } else if (first) {
            b.add(range ? "AFT " : "FROM ");
            oneDate(b, r.style, r.d1, r.m1, r.y1, dual1, era1);
        } else if (second) {
            b.add(range ? "BEF " : "TO ");
            oneDate(b, r.style, r.d2, r.m2, r.y2, dual2, era1);
        }
        break;
    }
    default:
        break;
    }
    if (b.size > 0)
        return QByteArray(b.data, b.size);
    const QString simple = r.text.simplified();
    if (QByteArray escaped = escapedDate(simple); !escaped.isEmpty())
        return escaped;
    const QString phrase = GedcomLineWriter::clean(simple);
    return phrase.isEmpty() ? QByteArray() : "(" + phrase.toUtf8() + ")";
}

QString DatesToGedcom(const GedcomDateRow& r)
{
    return QString::fromUtf8(DatesToGedcomUtf8(r));
}

QString eventTypeWords(const QString& code, const QString& name)
{
    bool words = false;
    for (const QChar c : code)
        words = words || c.isLower() || c.isSpace() || c.unicode() >= 0x80;
    // A code the import cut short of the words is their start: the name holds them whole.
    if (!words || name.startsWith(code))
        return name;
    return code;
}

QString gedcomDay(const QDate& date)
{
    return QString::number(date.day()) + QLatin1Char(' ') + GedcomMonth(date.month()) + QLatin1Char(' ')
         + QString::number(date.year());
}

static QString coordinate(double value, double limit, char plus, char minus)
{
    if (!std::isfinite(value) || std::fabs(value) > limit)
        return {};
    return QLatin1Char(value < 0 ? minus : plus) + QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
}

QString gedcomLatitude(double value)
{
    return coordinate(value, 90, 'N', 'S');
}

QString gedcomLongitude(double value)
{
    return coordinate(value, 180, 'E', 'W');
}

bool isGedcomUserTag(const QString& tag)
{
    if (tag.size() < 2 || tag.size() > 31 || tag.at(0) != QLatin1Char('_'))
        return false;
    for (int i = 1; i < tag.size(); ++i) {
        const QChar c = tag.at(i);
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

QByteArray gedcomUid(const QByteArray& seed, char kind, qint64 id)
{
    // A large export asks for half a million of them: one hash object per
    // thread, the kind and the key's digits written into a buffer, the
    // digest written out as hexadecimal by hand.
    thread_local QCryptographicHash h(QCryptographicHash::Md5);
    h.reset();
    h.addData(seed);
    char key[24];
    key[0] = kind;
    const auto end = std::to_chars(key + 1, key + sizeof key, id).ptr;
    h.addData(QByteArrayView(key, end - key));
    const QByteArrayView digest = h.resultView();
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out(digest.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    for (const char byte : digest) {
        const auto b = static_cast<unsigned char>(byte);
        *to++ = kHex[b >> 4];
        *to++ = kHex[b & 0xF];
    }
    return out;
}

bool isGedcomIndividualTag(const QString& tag)
{
    return gedcom::isStandardPersonTag(tag) || isGedcomUserTag(tag);
}

QString GedcomLineWriter::clean(const QString& value)
{
    // Most values need nothing: hand them back shared.
    bool plain = true;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t') || u == 0x7f || u == '@') {
            plain = false;
            break;
        }
    }
    if (plain)
        return value;
    QString out;
    out.reserve(value.size() + 4);
    bool lastBreak = false;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u == '\r' || u == '\n') {
            if (!lastBreak)
                out += QLatin1Char(' ');
            lastBreak = true;
            continue;
        }
        lastBreak = false;
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            continue;
        if (u == '@')
            out += QLatin1Char('@');
        out += c;
    }
    return out;
}

void GedcomLineWriter::setMarkupTexts(const QHash<QString, QString>* texts)
{
    markup_ = texts && !texts->isEmpty() ? texts : nullptr;
    markupOfRecords_ = false;
    if (markup_)
        for (auto it = markup_->keyBegin(); it != markup_->keyEnd() && !markupOfRecords_; ++it)
            markupOfRecords_ = it->contains(QLatin1Char(' '));
}

void GedcomLineWriter::track(int level, QByteArrayView tag)
{
    // Deeper than any holder of a note: such a line is no holder's.
    if (level < 0 || level > 32)
        return;
    if (path_.size() <= static_cast<size_t>(level))
        path_.resize(level + 1);
    path_[level].assign(tag.data(), tag.size());
    depth_ = level + 1;
}

QString GedcomLineWriter::holderPath(int level) const
{
    QString out;
    for (int i = 0; i < std::min(level, depth_); ++i) {
        if (i > 0)
            out += QLatin1Char('/');
        out += QLatin1StringView(path_[i].data(), static_cast<qsizetype>(path_[i].size()));
    }
    return out;
}

void GedcomLineWriter::tell(int level, const char* tag)
{
    // The placer first writes the kept lines of the structures this line
    // ends, below their own tags.
    if (placer_)
        placer_->before(level, QByteArrayView(tag), *this);
    if (level == 0)
        holderKind_ = nullptr;
    if (markupOfRecords_)
        track(level, QByteArrayView(tag));
}

namespace {

// Opens a slot's pointer value: a character no pointer of a file starts with.
constexpr QChar kSlotMark(0xE000);

} // namespace

QString GedcomLineWriter::slotPointer(char kind, qint64 id)
{
    return kSlotMark + QLatin1Char(kind) + QString::number(id);
}

void GedcomLineWriter::slot(int level, const char* tag, char kind, qint64 id, bool own)
{
    tell(level, tag);
    if (level == 0 && own)
        setNoteHolder(tag, id);
    slots_.push_back({out_.size(), level, {}, QByteArray(tag), kind, id, own});
}

void GedcomLineWriter::append(GedcomLineWriter& chunk, const std::function<QString(char kind, qint64 id)>& xref)
{
    qsizetype from = 0;
    for (const Slot& s : chunk.slots_) {
        out_.append(chunk.out_.constData() + from, s.at - from);
        from = s.at;
        const QString x = xref(s.kind, s.id);
        put(s.level, s.own ? x : s.xref, s.tag.constData(), s.own ? QString() : x);
    }
    out_.append(chunk.out_.constData() + from, chunk.out_.size() - from);
    chunk.out_.clear();
    chunk.slots_.clear();
}

GedcomLineWriter GedcomLineWriter::takeLines()
{
    GedcomLineWriter lines;
    lines.out_ = std::move(out_);
    lines.slots_ = std::move(slots_);
    out_.clear();
    slots_.clear();
    return lines;
}

void GedcomLineWriter::heldLine(int level, const QString& xref, const QString& tag, const QString& value, bool pointer)
{
    // A 7.0 file's line of a tag 5.5.1 does not have ("1 NO MARR", "2 PHRASE")
    // leaves a 5.5.1 file as an extension line of its own, which readers of
    // 5.5.1 pass over rather than refuse.
    const QByteArray t = !whole_ && gedcom7::isGedcom7OnlyTag(tag) ? QByteArrayLiteral("_") + tag.toLatin1() : tag.toLatin1();
    if (markupOfRecords_)
        track(level, t);
    if (pointer && value.size() > 2 && value.front() == kSlotMark) {
        bool ok = false;
        const qint64 id = value.mid(2).toLongLong(&ok);
        if (ok) {
            slots_.push_back({out_.size(), level, xref, t, value.at(1).toLatin1(), id, false});
            return;
        }
    }
    put(level, xref, t.constData(), pointer ? value : clean(value));
}

void GedcomLineWriter::line(int level, const char* tag, const QString& value)
{
    tell(level, tag);
    put(level, {}, tag, clean(value));
}

void GedcomLineWriter::text(int level, const char* tag, const QString& value)
{
    if (value.isEmpty())
        return;
    tell(level, tag);
    writeText(level, tag, value, true);
}

void GedcomLineWriter::heldNote(int level, const QString& value)
{
    if (markupOfRecords_)
        track(level, "NOTE");
    writeText(level, "NOTE", value, false);
}

void GedcomLineWriter::writeText(int level, const char* tag, const QString& value, bool told)
{
    QStringList notes{value};
    const bool note = !value.isEmpty() && qstrcmp(tag, "NOTE") == 0;
    const bool records = note && noteRecords_ && !noteRecords_->empty();
    QString digest;
    if ((markup_ && note) || records)
        digest = gedcomTextDigest(value.trimmed());
    if (markup_ && note) {
        // Held by its trimmed text, as the project keeps a note: the note as
        // the file wrote it, or the several notes the project joined; the
        // form of this record's notes first, and where the record wrote the
        // text in several forms, the form of the holder it stands below
        // (none: plain).
        auto it = markup_->constEnd();
        bool perHolder = false;
        if (markupOfRecords_ && holderKind_) {
            const QString kind = QString::fromLatin1(holderKind_);
            it = markup_->constFind(gedcomTextKey(digest, kind, holderId_));
            perHolder = it != markup_->constEnd() && it->isEmpty();
            if (perHolder)
                it = markup_->constFind(gedcomTextKey(digest, kind, holderId_, holderPath(level)));
        }
        if (it == markup_->constEnd() && !perHolder)
            it = markup_->constFind(digest);
        if (it != markup_->constEnd())
            notes = it->split(kGedcomNoteBreak);
    }
    for (qsizetype n = 0; n < notes.size(); ++n) {
        if (n > 0 && told)
            tell(level, tag);
        QString v = notes.at(n);
        v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A note that a NOTE record of the file read gave, still its text:
        // a pointer to that record. (One alone is known by the text the
        // project holds, whatever form it leaves in.)
        int shared = records ? noteRecords_->find(notes.size() == 1 ? digest : gedcomTextDigest(v.trimmed())) : -1;
        // Words the file wrote in place stay in place: only a record that
        // pointed to the note points to it.
        if (shared >= 0 && !noteRecords_->pointsFrom(shared, holderKind_, holderId_))
            shared = -1;
        if (shared >= 0) {
            noteRecords_->use(shared, v);
            if (noteSlots_)
                slots_.push_back({out_.size(), level, {}, QByteArray(tag), kNoteSlot, shared, false});
            else
                put(level, {}, tag, noteRecords_->xref(shared));
            continue;
        }
        putLines(level, {}, tag, v);
    }
}

void GedcomLineWriter::textRecord(const QString& xref, const char* tag, const QString& text)
{
    tell(0, tag);
    QString v = text;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    putLines(0, xref, tag, v);
}

void GedcomLineWriter::putLines(int level, const QString& xref, const char* tag, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    put(level, xref, tag, clean(parts.first()));
    for (int i = 1; i < parts.size(); ++i)
        put(level + 1, {}, "CONT", clean(parts.at(i)));
}

void GedcomLineWriter::raw(int level, const QString& xref, const char* tag, const QString& value)
{
    tell(level, tag);
    put(level, xref, tag, value);
}

void GedcomLineWriter::bytes(int level, const char* tag, QByteArrayView value)
{
    tell(level, tag);
    if (level >= 10) {
        put(level, {}, tag, QString::fromUtf8(value.data(), value.size()));
        return;
    }
    const qsizetype start = out_.size();
    out_ += static_cast<char>('0' + level);
    out_ += ' ';
    out_ += tag;
    if (!value.isEmpty()) {
        out_ += ' ';
        out_.append(value.data(), value.size());
    }
    if (out_.size() - start + 2 <= kMaxLineBytes) {
        out_ += "\r\n";
        return;
    }
    out_.truncate(start);
    put(level, {}, tag, QString::fromUtf8(value.data(), value.size()));
}

void GedcomLineWriter::put(int level, const QString& xref, const char* tag, const QString& value)
{
    // The common case, written straight into the buffer: the whole line fits.
    const qsizetype start = out_.size();
    if (level < 10) {
        out_ += static_cast<char>('0' + level);
    } else {
        out_ += QByteArray::number(level);
    }
    out_ += ' ';
    if (!xref.isEmpty()) {
        out_ += xref.toLatin1();
        out_ += ' ';
    }
    out_ += tag;
    if (value.isEmpty()) {
        out_ += "\r\n";
        return;
    }
    out_ += ' ';
    const qsizetype headSize = out_.size() - start;
    if (whole_ || headSize + value.size() * 3 + 2 <= kMaxLineBytes) {
        out_ += value.toUtf8();
        out_ += "\r\n";
        return;
    }
    QByteArray head = out_.mid(start, headSize - 1);
    out_.truncate(start);
    // A view, so that cutting a line of megabytes into CONC lines copies it once.
    QStringView rest = value;
    int lineLevel = level;
    while (true) {
        if (rest.isEmpty()) {
            out_ += head;
            out_ += "\r\n";
            return;
        }
        const int budget = kMaxLineBytes - 2 - static_cast<int>(head.size()) - 1;
        // The longest prefix that fits.
        int bytes = 0, fit = 0;
        while (fit < rest.size() && bytes + utf8Length(rest.at(fit)) <= budget) {
            bytes += utf8Length(rest.at(fit));
            ++fit;
        }
        if (fit == rest.size()) {
            out_ += head + ' ' + rest.toUtf8() + "\r\n";
            return;
        }
        // Cut between two non-space characters, never inside a surrogate pair
        // or a doubled "@", as far right as the line allows.
        auto allowed = [&rest](int i, bool strict) {
            if (i <= 0 || i >= rest.size())
                return false;
            if (rest.at(i - 1).isHighSurrogate() && rest.at(i).isLowSurrogate())
                return false;
            if (rest.at(i - 1) == QLatin1Char('@') && rest.at(i) == QLatin1Char('@')) {
                int run = 0;
                for (int j = i - 1; j >= 0 && rest.at(j) == QLatin1Char('@'); --j)
                    ++run;
                if (run % 2 != 0)
                    return false;
            }
            return !strict || (rest.at(i - 1) != QLatin1Char(' ') && rest.at(i) != QLatin1Char(' '));
        };
        int cut = fit;
        while (cut > 0 && !allowed(cut, true))
            --cut;
        if (cut == 0) {
            cut = fit;
            while (cut > 0 && !allowed(cut, false))
                --cut;
        }
        if (cut == 0)
            cut = std::max(1, fit);
        out_ += head + ' ' + rest.left(cut).toUtf8() + "\r\n";
        rest = rest.mid(cut);
        if (lineLevel == level)
            lineLevel = level + 1;
        head = QByteArray::number(lineLevel) + " CONC";
    }
}

} // namespace kl::exchange
