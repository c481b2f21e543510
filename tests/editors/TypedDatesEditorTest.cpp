// Dates typed into the person editor as genealogists write them: each is
// stored as the kind it names, with automatic separators on.
#include "PersonEditorFixture.h"

#include "exchange/export/ExportGedcom.h"

#include <QDir>
#include <QFile>
#include <QPixmap>

namespace kl::test {

namespace {

// The date settings a test changes, given back when it ends.
struct DateSettingsKept {
    MainState saved = mainState();
    ~DateSettingsKept()
    {
        mainState().fDateFormat = saved.fDateFormat;
        mainState().fDateStrFormat = saved.fDateStrFormat;
        mainState().AutoSepar = saved.AutoSepar;
    }
};

} // namespace

TEST_F(PersonEditorTest, TypedDatesAreStoredAsTheKindsTheyName)
{
    const DateSettingsKept kept;
    mainState().AutoSepar = true;
    mainState().fDateFormat = 0;
    struct Case {
        const char* typed;
        int type, q1, d1, m1, y1, y2;
    };
    const Case cases[] = {
        {"abt 1850", 1, 2, -1, -1, 1850, -1},
        {"около 1850", 1, 2, -1, -1, 1850, -1},
        {"bef 1900", 1, 3, -1, -1, 1900, -1},
        {"после 1900", 1, 4, -1, -1, 1900, -1},
        {"between 1840 and 1845", 2, 1, -1, -1, 1840, 1845},
        {"с 1840 по 1845", 3, 1, -1, -1, 1840, 1845},
        {"est 1850", 1, 5, -1, -1, 1850, -1},
        {"cal 1850", 1, 6, -1, -1, 1850, -1},
        {"Aug 1900", 1, 1, -1, 8, 1900, -1},
        {"12 мая 1900", 1, 1, 12, 5, 1900, -1},
        {"12/08/1900", 1, 1, 12, 8, 1900, -1},
        {"00.05.1900", 1, 1, -1, 5, 1900, -1},
        // Typed key by key with automatic separators: a year alone stays a year.
        {"1900", 1, 1, -1, -1, 1900, -1},
        {"12081900", 1, 1, 12, 8, 1900, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TfmPers& e = open(0, QStringLiteral("M"));
        // A name of its own each time: no question about a namesake.
        type(e.edSurn, QStringLiteral("Петров"));
        type(e.edGivn, QString(QChar(u'А' + n++)));
        type(e.edBirthDay, QString::fromUtf8(c.typed));
        ASSERT_TRUE(ok());
        const auto r = rows(QStringLiteral("SELECT D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, D.Y2, D.DATE_STR FROM PERS AS P "
                                           "INNER JOIN DATES AS D ON D.DATE_ID = P.BIRTH_DATE_ID WHERE P.PERS_ID = ?"),
                            {{{}, e.fPersId}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ((QList<int>{r[0][0].toInt(), r[0][1].toInt(), r[0][2].toInt(), r[0][3].toInt(), r[0][4].toInt(),
                              r[0][5].toInt()}),
                  (QList<int>{c.type, c.q1, c.d1, c.m1, c.y1, c.y2}));
    }
}

// A dual year (Old Style and New Style) typed in the date format of the
// project: the date holds the later year, shows as typed when opened again,
// and the GEDCOM export writes it as a dual date.
TEST_F(PersonEditorTest, TypedDualYearsKeepTheirFormAndTheLaterYear)
{
    const DateSettingsKept kept;
    struct Case {
        int format;
        const char* birth;
        const char* death;
    };
    const Case cases[] = {
        {0, "21.01.1652/53", "abt 1700/01"},
        {2, "21/01/1652/53", "Between 1700/01 and 1702"},
        {3, "1652/53.01.21", "1700/01"},
    };
    QList<int> persons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.birth);
        mainState().fDateFormat = c.format;
        TfmPers& e = open(0, QStringLiteral("M"));
        type(e.edSurn, QStringLiteral("Winthrop"));
        type(e.edGivn, QString(QChar(char16_t(u'A' + persons.size()))));
        type(e.edBirthDay, QString::fromLatin1(c.birth));
        untickLiving(e);
        type(e.edDeadDay, QString::fromLatin1(c.death));
        ASSERT_TRUE(ok());
        persons << e.fPersId;
        const auto r = rows(QStringLiteral("SELECT B.D1, B.M1, B.Y1, D.Y1 FROM PERS AS P JOIN DATES AS B ON B.DATE_ID = "
                                           "P.BIRTH_DATE_ID JOIN DATES AS D ON D.DATE_ID = P.DEAD_DATE_ID WHERE P.PERS_ID = ?"),
                            {{{}, e.fPersId}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ((QList<int>{r[0][0].toInt(), r[0][1].toInt(), r[0][2].toInt(), r[0][3].toInt()}),
                  (QList<int>{21, 1, 1653, 1701}));
        TfmPers& again = open(1, {}, -1, -1, e.fPersId);
        EXPECT_EQ(again.edBirthDay->text(), QString::fromLatin1(c.birth));
        EXPECT_EQ(again.edDeadDay->text(), QString::fromLatin1(c.death));
        again.reject();
    }

    exchange::ExportOptions o;
    o.target = tempDir->path() + QStringLiteral("/dual.ged");
    o.includeMedia = false;
    o.version = QStringLiteral("1.16.0.0");
    o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(exchange::ExportGedcom(conn(), o));
    QFile f(o.target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList dates;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("2 DATE "))
            dates << QString::fromUtf8(line.trimmed());
    for (const char* want : {"2 DATE 21 JAN 1652/53", "2 DATE ABT 1700/01", "2 DATE BET 1700/01 AND 1702",
                             "2 DATE 1700/01"})
        EXPECT_TRUE(dates.contains(QString::fromLatin1(want))) << want << "\n" << dates.join(u'\n').toStdString();
    EXPECT_EQ(dates.count(QStringLiteral("2 DATE 21 JAN 1652/53")), 3) << dates.join(u'\n').toStdString();
}

TEST_F(PersonEditorTest, ScreenshotOfTypedDates)
{
    const DateSettingsKept kept;
    mainState().fDateFormat = 0;
    mainState().fDateStrFormat = 1;
    TfmPers& typed = open(0, QStringLiteral("M"));
    type(typed.edSurn, QStringLiteral("Ivanov"));
    type(typed.edGivn, QStringLiteral("Pyotr"));
    type(typed.edBirthDay, QStringLiteral("abt 1850"));
    untickLiving(typed);
    type(typed.edDeadDay, QStringLiteral("between 1910 and 1912"));
    ASSERT_TRUE(ok());
    const int p = typed.fPersId;
    // Opened again, the editor shows the dates as they were typed (the kinds
    // they were read as are checked where the dates are stored).
    TfmPers& e = open(1, {}, -1, -1, p);
    EXPECT_EQ(e.edBirthDay->text(), QStringLiteral("abt 1850"));
    EXPECT_EQ(e.edDeadDay->text(), QStringLiteral("between 1910 and 1912"));
    e.resize(1000, 900);
    QApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/typed-dates.png")));
    e.reject();
}

} // namespace kl::test
