#include "exchange/export/GedcomValues.h"

#include <QLocale>
#include <QSet>

#include <cmath>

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

// One date of a row as "[escape ]day MON year"; "" when it has no valid year.
QString oneDate(int style, int d, int m, int y)
{
    if (y <= 0 || y > 9999)
        return {};
    QString s;
    if (style == 1)
        s = QStringLiteral("@#DJULIAN@ ");
    const bool month = m >= 1 && m <= 12;
    if (month && d >= 1 && d <= 31)
        s += QString::number(d) + QLatin1Char(' ');
    if (month)
        s += GedcomMonth(m) + QLatin1Char(' ');
    return s + QString::number(y);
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

QString DatesToGedcom(const GedcomDateRow& r)
{
    const QString first = oneDate(r.style, r.d1, r.m1, r.y1);
    const QString second = oneDate(r.style, r.d2, r.m2, r.y2);
    QString out;
    switch (r.kind) {
    case 1:
        if (!first.isEmpty()) {
            static const char* const words[] = {"", "", "ABT ", "BEF ", "AFT ", "EST ", "CAL "};
            out = (r.q1 >= 0 && r.q1 <= 6 ? QString::fromLatin1(words[r.q1]) : QString()) + first;
        }
        break;
    case 2:
        if (!first.isEmpty() && !second.isEmpty())
            out = QStringLiteral("BET ") + first + QStringLiteral(" AND ") + second;
        else if (!first.isEmpty())
            out = QStringLiteral("AFT ") + first;
        else if (!second.isEmpty())
            out = QStringLiteral("BEF ") + second;
        break;
    case 3:
        if (!first.isEmpty() && !second.isEmpty())
            out = QStringLiteral("FROM ") + first + QStringLiteral(" TO ") + second;
        else if (!first.isEmpty())
            out = QStringLiteral("FROM ") + first;
        else if (!second.isEmpty())
            out = QStringLiteral("TO ") + second;
        break;
    default:
        break;
    }
    if (!out.isEmpty())
        return out;
    const QString phrase = GedcomLineWriter::clean(r.text.simplified());
    return phrase.isEmpty() ? QString() : QLatin1Char('(') + phrase + QLatin1Char(')');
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

bool isGedcomIndividualTag(const QString& tag)
{
    static const QSet<QString> tags = [] {
        QSet<QString> s;
        for (const char* t : {"BIRT", "CHR",  "DEAT", "BURI", "CREM", "ADOP", "BAPM", "BARM", "BASM", "BLES",
                              "CHRA", "CONF", "FCOM", "ORDN", "NATU", "EMIG", "IMMI", "CENS", "PROB", "WILL",
                              "GRAD", "RETI", "CAST", "DSCR", "EDUC", "IDNO", "NATI", "NCHI", "NMR",  "OCCU",
                              "PROP", "RELI", "RESI", "SSN",  "TITL"})
            s.insert(QString::fromLatin1(t));
        return s;
    }();
    return tags.contains(tag) || isGedcomUserTag(tag);
}

QString GedcomLineWriter::clean(const QString& value)
{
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

void GedcomLineWriter::line(int level, const char* tag, const QString& value)
{
    put(level, {}, QByteArray(tag), clean(value));
}

void GedcomLineWriter::text(int level, const char* tag, const QString& value)
{
    if (value.isEmpty())
        return;
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = v.split(QLatin1Char('\n'));
    put(level, {}, QByteArray(tag), clean(parts.first()));
    for (int i = 1; i < parts.size(); ++i)
        put(level + 1, {}, QByteArrayLiteral("CONT"), clean(parts.at(i)));
}

void GedcomLineWriter::raw(int level, const QString& xref, const char* tag, const QString& value)
{
    put(level, xref, QByteArray(tag), value);
}

void GedcomLineWriter::put(int level, const QString& xref, const QByteArray& tag, const QString& value)
{
    QByteArray head = QByteArray::number(level) + ' ';
    if (!xref.isEmpty())
        head += xref.toUtf8() + ' ';
    head += tag;
    QString rest = value;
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
