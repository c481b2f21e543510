// GEDCOM values: the date table, coordinates, tags, and the line writer's
// cleaning and CONC splitting.
#include "ExportTestUtil.h"
#include "exchange/export/GedcomValues.h"
#include "support/GedcomCheck.h"

#include <QCryptographicHash>
#include <QLocale>

using namespace kl;
using exchange::GedcomDateRow;

TEST(GedcomValues, DatesTable)
{
    struct Case {
        GedcomDateRow row;
        const char* expected;
    };
    auto single = [](int q, int d, int m, int y, int style = 0) {
        GedcomDateRow r;
        r.kind = 1;
        r.style = style;
        r.q1 = q;
        r.d1 = d;
        r.m1 = m;
        r.y1 = y;
        return r;
    };
    auto pair = [](int kind, int d1, int m1, int y1, int d2, int m2, int y2, int style = 0) {
        GedcomDateRow r;
        r.kind = kind;
        r.style = style;
        r.d1 = d1;
        r.m1 = m1;
        r.y1 = y1;
        r.d2 = d2;
        r.m2 = m2;
        r.y2 = y2;
        return r;
    };
    auto text = [](GedcomDateRow r, const char* s) {
        r.text = QString::fromUtf8(s);
        return r;
    };
    const std::vector<Case> cases{
        {pair(2, -1, -1, 1850, 5, 6, 1860, 1), "BET @#DJULIAN@ 1850 AND @#DJULIAN@ 5 JUN 1860"},
        {single(3, -1, -1, 1850), "BEF 1850"},
        {single(2, -1, -1, 1900), "ABT 1900"},
        {single(5, -1, -1, 1900), "EST 1900"},
        {single(6, 12, 5, 1881), "CAL 12 MAY 1881"},
        {single(4, -1, 3, 1900), "AFT MAR 1900"},
        {single(1, 12, 5, 1881), "12 MAY 1881"},
        {single(2, -1, -1, 1900, 1), "ABT @#DJULIAN@ 1900"},
        {pair(3, -1, -1, 1900, -1, -1, 1910), "FROM 1900 TO 1910"},
        {pair(2, -1, -1, -1, -1, -1, 1910), "BEF 1910"},
        {pair(2, -1, -1, 1900, -1, -1, -1), "AFT 1900"},
        {pair(3, -1, -1, -1, -1, -1, 1910), "TO 1910"},
        {pair(3, -1, -1, 1900, -1, -1, -1), "FROM 1900"},
        {single(1, 32, 5, 1881), "MAY 1881"},
        {single(1, 12, 13, 1881), "1881"},
        {single(1, 5, -1, 1850), "1850"},
        {text(single(1, 12, 5, 0), "12.05.0"), "(12.05.0)"},
        {text(single(1, 12, 5, -1), "12 мая"), "(12 мая)"},
        {text(GedcomDateRow{}, "весна 1900"), "(весна 1900)"},
        {text(GedcomDateRow{}, "   "), ""},
        {text(GedcomDateRow{}, "a@b"), "(a@@b)"},
    };
    for (const Case& c : cases) {
        const QString got = exchange::DatesToGedcom(c.row);
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
        if (!got.isEmpty()) {
            EXPECT_TRUE(test::isGedcomDateValue(QString(got).replace(QStringLiteral("@@"), QStringLiteral("@"))))
                << got.toStdString();
        }
    }
}

TEST(GedcomValues, EventTypeWordsOfTheFileOrTheName)
{
    struct Case {
        const char* code;
        const char* name;
        const char* words;
    };
    const Case cases[] = {
        {"Comment", "Комментарий", "Comment"},
        {"Language spoken", "Язык общения", "Language spoken"},
        {"Inquest", "Inquest", "Inquest"},
        {"An inquest held at the coroner", "An inquest held at the coroner's court", "An inquest held at the coroner's court"},
        {"BATTLE", "Сражение", "Сражение"},
        {"_MILT", "Military", "Military"},
        {"", "Болезнь", "Болезнь"},
        {"Слушание", "Слушание", "Слушание"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange::eventTypeWords(QString::fromUtf8(c.code), QString::fromUtf8(c.name)), QString::fromUtf8(c.words))
            << c.code;
}

TEST(GedcomValues, CoordinatesAndTags)
{
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_EQ(exchange::gedcomLatitude(55.7558), QStringLiteral("N55.7558"));
    EXPECT_EQ(exchange::gedcomLongitude(37.6173), QStringLiteral("E37.6173"));
    EXPECT_EQ(exchange::gedcomLongitude(-0.5), QStringLiteral("W0.5"));
    EXPECT_EQ(exchange::gedcomLatitude(-33.9), QStringLiteral("S33.9"));
    EXPECT_EQ(exchange::gedcomLatitude(91), QString());
    QLocale::setDefault(QLocale::c());
    for (const char* tag : {"BIRT", "DEAT", "OCCU", "_CIVIL", "_A1"})
        EXPECT_TRUE(exchange::isGedcomIndividualTag(QString::fromLatin1(tag))) << tag;
    for (const char* tag : {"CAPTIVE", "WEDD", "BATTLE", "MARR", "_", "_abc", "", "ABC"})
        EXPECT_FALSE(exchange::isGedcomIndividualTag(QString::fromLatin1(tag))) << tag;
}

namespace {

QStringList written(const std::function<void(exchange::GedcomLineWriter&)>& write)
{
    exchange::GedcomLineWriter w;
    write(w);
    QStringList lines = QString::fromUtf8(w.buffer()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

QString joined(const QStringList& lines, int from)
{
    QString s = lines.at(from).section(QLatin1Char(' '), 2);
    for (int i = from + 1; i < lines.size() && lines.at(i).contains(QLatin1String(" CONC ")); ++i)
        s += lines.at(i).section(QLatin1Char(' '), 2);
    return s;
}

} // namespace

TEST(GedcomValues, LongValuesContinueOnConcLines)
{
    QString note;
    for (int i = 0; note.size() < 600; ++i)
        note += QStringLiteral("слово%1 ab ").arg(i);
    note = note.left(600).trimmed();
    const QStringList lines = written([&](auto& w) { w.text(1, "NOTE", note); });
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("1 NOTE ")));
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines.at(i).toUtf8().size() + 2, 255);
        if (i > 0) {
            EXPECT_TRUE(lines.at(i).startsWith(QLatin1String("2 CONC "))) << lines.at(i).toStdString();
        }
        const QString value = lines.at(i).section(QLatin1Char(' '), 2);
        EXPECT_FALSE(value.startsWith(QLatin1Char(' ')));
        EXPECT_FALSE(value.endsWith(QLatin1Char(' ')));
    }
    EXPECT_EQ(joined(lines, 0), note);

    // A long CONT line continues one level below it.
    const QStringList cont = written([&](auto& w) { w.text(1, "NOTE", QStringLiteral("first\n") + note); });
    EXPECT_EQ(cont.at(1).left(7), QStringLiteral("2 CONT "));
    EXPECT_TRUE(cont.at(2).startsWith(QLatin1String("3 CONC ")));
}

TEST(GedcomValues, DoubledAtIsNeverSplitAndBreaksBecomeSpaces)
{
    for (int at = 240; at < 250; ++at) {
        QString name = QString(300, QLatin1Char('x'));
        name[at] = QLatin1Char('@');
        const QStringList lines = written([&](auto& w) { w.line(1, "NAME", name); });
        for (const QString& l : lines) {
            EXPECT_LE(l.toUtf8().size() + 2, 255);
            const QString v = l.section(QLatin1Char(' '), 2);
            // A value never starts or ends with half of "@@".
            int run = 0;
            for (int i = v.size() - 1; i >= 0 && v.at(i) == QLatin1Char('@'); --i)
                ++run;
            EXPECT_EQ(run % 2, 0) << l.toStdString();
        }
        EXPECT_EQ(joined(lines, 0), QString(name).replace(QStringLiteral("@"), QStringLiteral("@@")));
    }
    const QStringList one = written([](auto& w) { w.line(1, "NAME", QStringLiteral("Ivan\r\nPetrov\x01\tx")); });
    EXPECT_EQ(one, QStringList{QStringLiteral("1 NAME Ivan Petrov\tx")});
    // Four-byte characters are never cut in half.
    const QString emoji = QString(200, QChar(0x263A)) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60);
    const QStringList wide = written([&](auto& w) { w.line(1, "NOTE", emoji); });
    for (const QString& l : wide)
        EXPECT_FALSE(l.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(joined(wide, 0), emoji);
}

// A record's _UID is the MD5 of the project's seed, the record's kind and its
// key in decimal, in upper-case hexadecimal: files written before read the
// same ids, whatever the key's size or sign.
TEST(GedcomValues, RecordIdsKeepTheirForm)
{
    const QByteArray seed = "2024-01-01 00:00:00/2024-01-01 00:00:00";
    const struct {
        char kind;
        qint64 id;
    } cases[] = {{'I', 1}, {'F', 42257}, {'E', 342192}, {'A', 0}, {'I', -7}, {'E', 9223372036854775807LL}};
    for (const auto& c : cases) {
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(seed + c.kind + QByteArray::number(c.id)), QCryptographicHash::Md5).toHex().toUpper();
        EXPECT_EQ(exchange::gedcomUid(seed, c.kind, c.id), expected) << c.kind << c.id;
        EXPECT_EQ(exchange::gedcomUid(QByteArray(), c.kind, c.id),
                  QCryptographicHash::hash(QByteArray(c.kind + QByteArray::number(c.id)), QCryptographicHash::Md5).toHex().toUpper());
    }
}
