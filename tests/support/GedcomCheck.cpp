#include "support/GedcomCheck.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace kl::test {

namespace {

struct Line {
    int number = 0;
    int level = 0;
    QString xref;
    QString tag;
    QString value;
    bool hasValue = false;
};

const QSet<QString>& indiTags()
{
    static const QSet<QString> tags = [] {
        QSet<QString> s;
        for (const char* t : {"RESN", "NAME", "SEX",  "BIRT", "CHR",  "DEAT", "BURI", "CREM", "ADOP", "BAPM", "BARM",
                              "BASM", "BLES", "CHRA", "CONF", "FCOM", "ORDN", "NATU", "EMIG", "IMMI", "CENS", "PROB",
                              "WILL", "GRAD", "RETI", "EVEN", "CAST", "DSCR", "EDUC", "IDNO", "NATI", "NCHI", "NMR",
                              "OCCU", "PROP", "RELI", "RESI", "SSN",  "TITL", "FACT", "BAPL", "CONL", "ENDL", "SLGC",
                              "FAMC", "FAMS", "SUBM", "ASSO", "ALIA", "ANCI", "DESI", "RFN",  "AFN",  "REFN", "RIN",
                              "CHAN", "NOTE", "SOUR", "OBJE"})
            s.insert(QString::fromLatin1(t));
        return s;
    }();
    return tags;
}

const QSet<QString>& famTags()
{
    static const QSet<QString> tags = [] {
        QSet<QString> s;
        for (const char* t : {"RESN", "ANUL", "CENS", "DIV",  "DIVF", "ENGA", "MARB", "MARC", "MARR", "MARL", "MARS",
                              "RESI", "EVEN", "HUSB", "WIFE", "NCHI", "CHIL", "SUBM", "SLGS", "REFN", "RIN",  "CHAN",
                              "NOTE", "SOUR", "OBJE"})
            s.insert(QString::fromLatin1(t));
        return s;
    }();
    return tags;
}

// The record kind a pointer under this tag must name.
QString pointerKind(const QString& tag)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("FAMS"), QStringLiteral("FAM")},  {QStringLiteral("FAMC"), QStringLiteral("FAM")},
        {QStringLiteral("HUSB"), QStringLiteral("INDI")}, {QStringLiteral("WIFE"), QStringLiteral("INDI")},
        {QStringLiteral("CHIL"), QStringLiteral("INDI")}, {QStringLiteral("ASSO"), QStringLiteral("INDI")},
        {QStringLiteral("SOUR"), QStringLiteral("SOUR")}, {QStringLiteral("REPO"), QStringLiteral("REPO")},
        {QStringLiteral("SUBM"), QStringLiteral("SUBM")}, {QStringLiteral("OBJE"), QStringLiteral("OBJE")},
        {QStringLiteral("NOTE"), QStringLiteral("NOTE")}, {QStringLiteral("ALIA"), QStringLiteral("INDI")},
        {QStringLiteral("ANCI"), QStringLiteral("SUBM")}, {QStringLiteral("DESI"), QStringLiteral("SUBM")}};
    return kinds.value(tag);
}

bool isPointer(const QString& v)
{
    static const QRegularExpression re(QStringLiteral("^@[A-Za-z0-9_][^@#]*@$"));
    return re.match(v).hasMatch();
}

// A value's "@" signs: doubled, or a calendar escape before a date.
bool hasLoneAt(QString v)
{
    static const QRegularExpression escape(QStringLiteral("@#D[A-Z ]+@ "));
    v.remove(escape);
    v.remove(QStringLiteral("@@"));
    return v.contains(QLatin1Char('@'));
}

bool isYear(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,4}(/[0-9]{2})?$"));
    return re.match(s).hasMatch() && s.left(s.indexOf(QLatin1Char('/')) < 0 ? s.size() : s.indexOf(QLatin1Char('/'))).toInt() > 0;
}

bool isMonth(const QString& s)
{
    static const QStringList months{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
                                    QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
                                    QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return months.contains(s);
}

// The months of the French Republican and the Hebrew calendars.
bool isCalendarMonth(const QString& calendar, const QString& s)
{
    static const QStringList french = QString::fromLatin1("VEND BRUM FRIM NIVO PLUV VENT GERM FLOR PRAI MESS THER FRUC COMP")
                                          .split(QLatin1Char(' '));
    static const QStringList hebrew =
        QString::fromLatin1("TSH CSH KSL TVT SHV ADR ADS NSN IYR SVN TMZ AAV ELL").split(QLatin1Char(' '));
    return calendar == QLatin1String("FRENCH") ? french.contains(s) : hebrew.contains(s);
}

// DATE: [escape] [[day] month] year [B.C.].
bool isDate(QStringList w)
{
    QString calendar;
    if (w.size() >= 2 && w.last() == QLatin1String("B.C."))
        w.removeLast();
    if (!w.isEmpty() && (w.first() == QLatin1String("@#DJULIAN@") || w.first() == QLatin1String("@#DGREGORIAN@")))
        w.removeFirst();
    else if (w.size() >= 2 && w.first() == QLatin1String("@#DFRENCH") && w.at(1) == QLatin1String("R@")) {
        calendar = QStringLiteral("FRENCH");
        w = w.mid(2);
    } else if (!w.isEmpty() && w.first() == QLatin1String("@#DHEBREW@")) {
        calendar = QStringLiteral("HEBREW");
        w.removeFirst();
    }
    if (w.isEmpty() || w.size() > 3 || !isYear(w.last()))
        return false;
    if (w.size() >= 2 && !(calendar.isEmpty() ? isMonth(w.at(w.size() - 2)) : isCalendarMonth(calendar, w.at(w.size() - 2))))
        return false;
    if (w.size() == 3) {
        bool ok = false;
        const int d = w.first().toInt(&ok);
        if (!ok || d < 1 || d > 31 || w.first().size() > 2)
            return false;
    }
    return true;
}

} // namespace

bool isGedcomDateValue(const QString& value)
{
    if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')) && value.size() >= 2)
        return true;
    if (value != value.trimmed() || value.contains(QStringLiteral("  ")) || value.isEmpty())
        return false;
    QStringList w = value.split(QLatin1Char(' '));
    const QString head = w.first();
    if (head == QLatin1String("ABT") || head == QLatin1String("CAL") || head == QLatin1String("EST")
        || head == QLatin1String("BEF") || head == QLatin1String("AFT"))
        return isDate(w.mid(1));
    if (head == QLatin1String("INT")) {
        const int open = value.indexOf(QLatin1Char('('));
        return open > 0 && value.endsWith(QLatin1Char(')')) && isDate(value.mid(4, open - 5).split(QLatin1Char(' ')));
    }
    if (head == QLatin1String("BET")) {
        const int and_ = w.indexOf(QStringLiteral("AND"));
        return and_ > 1 && isDate(w.mid(1, and_ - 1)) && isDate(w.mid(and_ + 1));
    }
    if (head == QLatin1String("FROM")) {
        const int to = w.indexOf(QStringLiteral("TO"));
        if (to < 0)
            return isDate(w.mid(1));
        return to > 1 && isDate(w.mid(1, to - 1)) && isDate(w.mid(to + 1));
    }
    if (head == QLatin1String("TO"))
        return isDate(w.mid(1));
    return isDate(w);
}

QStringList gedcomCheck(const QByteArray& file)
{
    QStringList faults;
    auto fault = [&faults](int line, const QString& what) {
        if (faults.size() < 200)
            faults << (line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what);
    };
    if (!file.startsWith("\xEF\xBB\xBF"))
        fault(0, QStringLiteral("no UTF-8 byte-order mark"));
    const QByteArray body = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
    if (!body.endsWith("\r\n"))
        fault(0, QStringLiteral("the last line does not end in CR LF"));

    // Split into lines, each checked for CR LF and for its length in bytes.
    std::vector<Line> lines;
    static const QRegularExpression grammar(
        QStringLiteral("^(0|[1-9][0-9]?) (?:(@[A-Za-z0-9_][^@]*@) )?([A-Za-z0-9_]+)(?:( )(.*))?$"));
    qsizetype pos = 0;
    int number = 0;
    while (pos < body.size()) {
        ++number;
        qsizetype end = body.indexOf("\r\n", pos);
        const qsizetype stop = end < 0 ? body.size() : end;
        const QByteArray raw = body.mid(pos, stop - pos);
        pos = end < 0 ? body.size() : end + 2;
        if (raw.contains('\n') || raw.contains('\r'))
            fault(number, QStringLiteral("a line end other than CR LF"));
        if (raw.size() + 2 > 255)
            fault(number, QStringLiteral("line of %1 bytes").arg(raw.size() + 2));
        const QString text = QString::fromUtf8(raw);
        if (text.toUtf8() != raw)
            fault(number, QStringLiteral("not UTF-8"));
        for (const QChar c : text)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                fault(number, QStringLiteral("a control character"));
        const auto m = grammar.match(text);
        if (!m.hasMatch()) {
            fault(number, QStringLiteral("not a GEDCOM line: %1").arg(text.left(60)));
            continue;
        }
        Line l;
        l.number = number;
        l.level = m.captured(1).toInt();
        l.xref = m.captured(2);
        l.tag = m.captured(3);
        l.hasValue = m.capturedLength(4) > 0;
        l.value = m.captured(5);
        if (!l.xref.isEmpty() && l.level != 0)
            fault(number, QStringLiteral("a cross-reference below level 0"));
        lines.push_back(l);
    }
    if (lines.empty()) {
        fault(0, QStringLiteral("no lines"));
        return faults;
    }

    // Levels.
    if (lines.front().level != 0)
        fault(lines.front().number, QStringLiteral("the first line is not level 0"));
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].level > lines[i - 1].level + 1)
            fault(lines[i].number, QStringLiteral("level jumps from %1 to %2").arg(lines[i - 1].level).arg(lines[i].level));

    // Records: kind by xref, children by path.
    QHash<QString, QString> kindOf;
    for (const Line& l : lines)
        if (l.level == 0 && !l.xref.isEmpty()) {
            if (kindOf.contains(l.xref))
                fault(l.number, QStringLiteral("cross-reference %1 used twice").arg(l.xref));
            kindOf.insert(l.xref, l.tag);
        }

    // HEAD and TRLR.
    if (lines.front().tag != QLatin1String("HEAD"))
        fault(lines.front().number, QStringLiteral("the file does not start with HEAD"));
    if (lines.back().tag != QLatin1String("TRLR") || lines.back().level != 0)
        fault(lines.back().number, QStringLiteral("the file does not end with TRLR"));
    {
        QSet<QString> head;
        QString parent;
        bool vers = false, form = false, utf8 = false;
        for (size_t i = 1; i < lines.size() && lines[i].level > 0; ++i) {
            const Line& l = lines[i];
            if (l.level == 1) {
                head.insert(l.tag);
                parent = l.tag;
                if (l.tag == QLatin1String("CHAR"))
                    utf8 = l.value == QLatin1String("UTF-8");
            } else if (l.level == 2 && parent == QLatin1String("GEDC")) {
                if (l.tag == QLatin1String("VERS"))
                    vers = l.value == QLatin1String("5.5.1");
                if (l.tag == QLatin1String("FORM"))
                    form = l.value == QLatin1String("LINEAGE-LINKED");
            }
        }
        for (const char* t : {"SOUR", "SUBM", "GEDC", "CHAR"})
            if (!head.contains(QString::fromLatin1(t)))
                fault(1, QStringLiteral("HEAD has no %1").arg(QString::fromLatin1(t)));
        if (!vers)
            fault(1, QStringLiteral("HEAD.GEDC.VERS is not 5.5.1"));
        if (!form)
            fault(1, QStringLiteral("HEAD.GEDC.FORM is not LINEAGE-LINKED"));
        if (!utf8)
            fault(1, QStringLiteral("HEAD.CHAR is not UTF-8"));
    }

    // Walk every line with its record and its parent tags.
    QSet<QPair<QString, QString>> famsOf, famcOf, spouseIn, childIn; // (person, family)
    QString record, recordKind;
    std::vector<const Line*> stack;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        stack.resize(std::min<size_t>(stack.size(), static_cast<size_t>(l.level)));
        const QString parentTag = stack.empty() ? QString() : stack.back()->tag;
        if (l.level == 0) {
            record = l.xref;
            recordKind = l.tag;
        }
        // Pointers.
        if (l.level > 0 && isPointer(l.value)) {
            const QString want = pointerKind(l.tag);
            if (want.isEmpty())
                fault(l.number, QStringLiteral("a pointer under %1").arg(l.tag));
            else if (kindOf.value(l.value) != want)
                fault(l.number, QStringLiteral("%1 %2 does not name a %3 record").arg(l.tag, l.value, want));
            if (l.level == 1 && recordKind == QLatin1String("INDI")) {
                if (l.tag == QLatin1String("FAMS"))
                    famsOf.insert({record, l.value});
                if (l.tag == QLatin1String("FAMC"))
                    famcOf.insert({record, l.value});
            }
            if (l.level == 1 && recordKind == QLatin1String("FAM")) {
                if (l.tag == QLatin1String("HUSB") || l.tag == QLatin1String("WIFE"))
                    spouseIn.insert({l.value, record});
                if (l.tag == QLatin1String("CHIL"))
                    childIn.insert({l.value, record});
            }
        } else if (hasLoneAt(l.value)) {
            fault(l.number, QStringLiteral("a lone \"@\" in the value"));
        }
        if (l.level == 0 && l.hasValue && l.tag != QLatin1String("NOTE"))
            fault(l.number, QStringLiteral("a value on a level-0 record line"));
        if (l.level == 0 && l.tag != QLatin1String("HEAD") && l.tag != QLatin1String("TRLR") && l.xref.isEmpty())
            fault(l.number, QStringLiteral("a record without a cross-reference"));
        // Level-1 tags of individuals and families.
        if (l.level == 1 && !l.tag.startsWith(QLatin1Char('_'))) {
            if (recordKind == QLatin1String("INDI") && !indiTags().contains(l.tag))
                fault(l.number, QStringLiteral("INDI may not hold %1").arg(l.tag));
            if (recordKind == QLatin1String("FAM") && !famTags().contains(l.tag))
                fault(l.number, QStringLiteral("FAM may not hold %1").arg(l.tag));
        }
        // Media links: FILE, and FORM under FILE.
        if (l.tag == QLatin1String("OBJE") && l.level > 0 && !isPointer(l.value)) {
            bool file = false, form = false;
            for (size_t j = i + 1; j < lines.size() && lines[j].level > l.level; ++j) {
                if (lines[j].level == l.level + 1 && lines[j].tag == QLatin1String("FILE")) {
                    file = !lines[j].value.isEmpty();
                    form = form || (j + 1 < lines.size() && lines[j + 1].level == l.level + 2
                                    && lines[j + 1].tag == QLatin1String("FORM") && !lines[j + 1].value.isEmpty());
                }
            }
            if (!file)
                fault(l.number, QStringLiteral("OBJE without FILE"));
            else if (!form)
                fault(l.number, QStringLiteral("OBJE FILE without FORM"));
        }
        if (l.tag == QLatin1String("FORM") && parentTag == QLatin1String("OBJE"))
            fault(l.number, QStringLiteral("FORM beside FILE instead of under it"));
        if (l.tag == QLatin1String("DATE") && l.level > 0 && parentTag != QLatin1String("HEAD")
            && !isGedcomDateValue(l.value))
            fault(l.number, QStringLiteral("DATE value \"%1\" is not in the 5.5.1 grammar").arg(l.value));
        if (l.tag == QLatin1String("DATE") && parentTag == QLatin1String("HEAD") && !isGedcomDateValue(l.value))
            fault(l.number, QStringLiteral("HEAD.DATE \"%1\" is not a date").arg(l.value));
        static const QRegularExpression lati(QStringLiteral("^[NS][0-9]{1,2}(\\.[0-9]+)?$"));
        static const QRegularExpression longi(QStringLiteral("^[EW][0-9]{1,3}(\\.[0-9]+)?$"));
        if (l.tag == QLatin1String("LATI") && !lati.match(l.value).hasMatch())
            fault(l.number, QStringLiteral("LATI \"%1\"").arg(l.value));
        if (l.tag == QLatin1String("LONG") && !longi.match(l.value).hasMatch())
            fault(l.number, QStringLiteral("LONG \"%1\"").arg(l.value));
        if ((l.tag == QLatin1String("CONT") || l.tag == QLatin1String("CONC")) && l.level == 0)
            fault(l.number, QStringLiteral("%1 at level 0").arg(l.tag));
        stack.push_back(&l);
    }

    // Links both ways.
    for (const auto& p : famsOf)
        if (!spouseIn.contains(p))
            fault(0, QStringLiteral("%1 FAMS %2, but the family has no HUSB or WIFE for it").arg(p.first, p.second));
    for (const auto& p : spouseIn)
        if (!famsOf.contains(p))
            fault(0, QStringLiteral("%1 names %2 as a partner, who has no FAMS for it").arg(p.second, p.first));
    for (const auto& p : famcOf)
        if (!childIn.contains(p))
            fault(0, QStringLiteral("%1 FAMC %2, but the family has no CHIL for it").arg(p.first, p.second));
    for (const auto& p : childIn)
        if (!famcOf.contains(p))
            fault(0, QStringLiteral("%1 names %2 as a child, who has no FAMC for it").arg(p.second, p.first));
    return faults;
}

QStringList gedcomCheckFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(path)};
    return gedcomCheck(f.readAll());
}

} // namespace kl::test
