#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

// The level-0 cross-reference of the record holding `line`, empty for none.
QString xrefHolding(const QStringList& lines, const QString& line)
{
    const QStringList record = gedcomRecordHolding(lines, line);
    return record.isEmpty() ? QString() : record.front().section(QLatin1Char(' '), 1, 1);
}

// The user's own project: three persons, a couple, a source.
const char kOwn[] = "0 @I1@ INDI\n1 NAME Alice /Own/\n0 @I2@ INDI\n1 NAME Bob /Own/\n1 SEX M\n1 FAMS @F1@\n"
                    "0 @I3@ INDI\n1 NAME Carol /Own/\n1 SEX F\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n"
                    "0 @S1@ SOUR\n1 TITL Own book\n";

} // namespace

// A stranger's file imported into the project names records of a kind the
// project keeps whole in the form the project stores its own pointers in,
// or writes that form as text. Exported, each of the stranger's lines still
// points to the stranger's record, never to the user's own persons,
// family, source or submitter, and every pointer names a record written.
TEST_F(ImportFixture, StrangersNamesOfTheStoredPointerFormStayTheStrangers)
{
    struct Case {
        const char* name;
        const char* record; // the stranger's own record kept whole ("" none)
        const char* lines;  // below the stranger's person, %1 the record's name
        const char* back;   // the line expected back, %1 the record's name in the export
        const char* back7 = nullptr; // in 7.0, where it differs
    };
    const Case cases[] = {
        // 7.0 lets ALIA and ASSO point at persons alone: at another
        // program's record they leave as extension lines.
        {"an alias", "@INDI:2@", "1 ALIA %1\n", "1 ALIA %1", "1 _ALIA %1"},
        {"an association", "@INDI:3@", "1 ASSO %1\n2 RELA Godfather\n", "1 ASSO %1", "1 _ASSO %1"},
        {"an own family link", "@FAM:1@", "1 _FAMS %1\n", "1 _FAMS %1"},
        {"an event's witness", "@INDI:1@", "1 BIRT\n2 DATE 1900\n2 _WITN %1\n", "2 _WITN %1"},
        {"a submitter link", "@SUBM:0@", "1 _SUBM %1\n", "1 _SUBM %1"},
        {"a link to a source's form", "@SOUR:1@", "1 _LINK %1\n", "1 _LINK %1"},
        {"a pointer to no one's form", "@VOID:0@", "1 _LINK %1\n", "1 _LINK %1"},
        {"a record of the form and one of its renamed form", "@INDI:2@",
         "1 _LINK %1\n1 _LINK @INDI_2@\n", "1 _LINK %1"},
        {"the form as a continuation's text", "", "1 _MEMO first\n2 CONT @@INDI:2@@\n", "2 CONT @@INDI:2@@", "2 CONT @@INDI:2@"},
        {"the form as a note record's text", "", "1 _MEMO @N1@\n", "2 CONT @@INDI:2@@", "2 CONT @@INDI:2@"},
    };
    ASSERT_TRUE(import(ged(kOwn)).ok);
    const int projId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString record = QString::fromLatin1(c.record);
        QString file = QStringLiteral("0 @I1@ INDI\n1 NAME Stranger /Far/\n") + (record.isEmpty() ? QString::fromLatin1(c.lines) : QString::fromLatin1(c.lines).arg(record));
        if (!record.isEmpty())
            file += QStringLiteral("0 %1 _KIN\n1 _WHO Not one of yours\n").arg(record);
        if (file.contains(QLatin1String("@INDI_2@")))
            file += QStringLiteral("0 @INDI_2@ _KIN\n1 _WHO The second\n");
        file += QStringLiteral("0 @N1@ NOTE @@INDI:2@@\n");
        gedcom::ImportOptions o;
        o.newProject = false;
        o.targetProjectId = projId;
        ASSERT_TRUE(import(ged(file.toUtf8().constData()), &o, QStringLiteral("Stranger")).ok);
        for (const bool seven : {false, true}) {
            SCOPED_TRACE(seven ? "7.0" : "5.5.1");
            const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("out.ged"), false, seven));
            const QStringList stranger = gedcomRecordHolding(lines, QStringLiteral("1 NAME Stranger /Far/"));
            ASSERT_FALSE(stranger.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
            // None of the user's own records is named below the stranger.
            for (const char* own : {"1 NAME Alice /Own/", "1 NAME Bob /Own/", "1 NAME Carol /Own/", "1 TITL Own book"}) {
                const QString xref = xrefHolding(lines, QString::fromLatin1(own));
                ASSERT_FALSE(xref.isEmpty()) << own;
                EXPECT_FALSE(stranger.join(QLatin1Char('\n')).contains(xref)) << own << "\n"
                                                                               << stranger.join(QLatin1Char('\n')).toStdString();
            }
            for (const QString& l : stranger)
                EXPECT_FALSE(l.endsWith(QLatin1String(" @F1@")) || l.endsWith(QLatin1String(" @SUBM1@"))) << l.toStdString();
            const QString kin = record.isEmpty() ? QString() : xrefHolding(lines, QStringLiteral("1 _WHO Not one of yours"));
            if (!record.isEmpty()) {
                ASSERT_FALSE(kin.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
            }
            const QString back = QString::fromLatin1(seven && c.back7 ? c.back7 : c.back);
            EXPECT_TRUE(stranger.contains(kin.isEmpty() ? back : back.arg(kin))) << stranger.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pointersToNothing(lines, seven), QStringList());
        }
        // The next case into the user's own project alone.
        target.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID NOT IN (SELECT PERS_ID FROM PERS ORDER BY PERS_ID LIMIT 3)"));
        target.exec(QStringLiteral("DELETE FROM GEDCOM_LINES"));
        target.exec(QStringLiteral("DELETE FROM GEDCOM_RECORDS"));
    }
}

namespace {

// Three persons (Ann, Bob, Carol), records kept whole that name them or
// that they point to, and records of no one.
const char kKept[] = "0 @I1@ INDI\n1 NAME Ann /Kept/\n1 SEX F\n"
                     "0 @I2@ INDI\n1 NAME Bob /Kept/\n1 SEX M\n1 _DNA @X2@\n1 _LINK @X5@\n"
                     "0 @I3@ INDI\n1 NAME Carol /Kept/\n1 SEX F\n"
                     "0 @X1@ _DNA\n1 _KIT K1\n1 _OWNER @I1@\n"
                     "0 @X2@ _DNA\n1 _KIT K2\n"
                     "0 @X3@ _EVDEF\n1 _KIT K3\n"
                     "0 @X4@ _GROUP\n1 _KIT K4\n1 _MEMBER @I2@\n1 _MEMBER @I3@\n"
                     "0 @X5@ _MATCH\n1 _KIT K5\n1 _WITH @X1@\n";

} // namespace

// Records kept whole go into an export only with the persons they are
// about: one naming a person left out (not chosen, hidden as living, private
// in an export without private records) stays out, and so does a pointer
// to it; one a written person points to, or one naming written persons
// alone, goes; one of no one goes into every export.
TEST_F(ImportFixture, RecordsKeptWholeFollowTheExportsFilters)
{
    ASSERT_TRUE(import(ged(kKept)).ok);
    const auto id = [&](const char* given) {
        return scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = ?"), {{{}, QString::fromLatin1(given)}}).toLongLong();
    };
    struct Case {
        const char* name;
        std::function<void(exchange::ExportOptions&)> filter;
        QStringList written; // the kits of the records written
    };
    const Case cases[] = {
        {"Ann hidden as living",
         [&](exchange::ExportOptions& o) {
             target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = CASE WHEN GIVN = 'Ann' THEN 1 ELSE 0 END"));
             o.hideLiving = true;
         },
         {QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4")}},
        {"Bob chosen alone", [&](exchange::ExportOptions& o) { o.persons = QSet<qint64>{id("Bob")}; }, {QStringLiteral("K2"), QStringLiteral("K3")}},
        {"Ann and Carol chosen", [&](exchange::ExportOptions& o) { o.persons = QSet<qint64>{id("Ann"), id("Carol")}; },
         {QStringLiteral("K1"), QStringLiteral("K3")}},
        {"Carol private, left out",
         [&](exchange::ExportOptions& o) {
             target.exec(QStringLiteral("UPDATE PERS SET RESN = CASE WHEN GIVN = 'Carol' THEN 1 ELSE NULL END"));
             o.includePrivate = false;
         },
         {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K5")}},
    };
    for (const Case& c : cases) {
        for (const bool seven : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (seven ? " 7.0" : " 5.5.1"));
            exchange::ExportOptions o;
            o.target = dir->file(QStringLiteral("filtered.ged"));
            o.includeMedia = false;
            o.gedcom7 = seven;
            c.filter(o);
            ASSERT_TRUE(exchange::ExportGedcom(target, o));
            const QStringList lines = gedcomFileLines(o.target);
            QStringList kits;
            for (const QString& l : lines)
                if (l.startsWith(QLatin1String("1 _KIT ")))
                    kits << l.mid(7);
            EXPECT_EQ(kits, c.written) << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pointersToNothing(lines, seven), QStringList()) << lines.join(QLatin1Char('\n')).toStdString();
            target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, RESN = NULL"));
        }
    }
    // The whole project writes every record.
    const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("all.ged"), false));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 _KIT "))).size(), 5);
}

} // namespace kl::test
