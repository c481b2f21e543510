// A father and his son of the same name read apart by the name's suffix in
// the persons grid, the person card and a report, in a new project and in a
// project of the templates before the suffix, upgraded when it opens.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "database/persons/DisplayNames.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportKinds.h"
#include "reports/preview/TfmPreview.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// A report of the preview's table built for a person, as text.
QString reportOf(const QString& code, int persId)
{
    const TfmPreview probe;
    const ReportKind* kind = findReportKind(code);
    if (!kind || !kind->builder)
        return {};
    ReportRequest request;
    request.code = code;
    request.recordId = persId;
    request.sections = defaultReportSections(code);
    ReportSections sections;
    QFile f(kind->builder(probe.reportContext(), request, sections));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every text the persons grid shows.
QStringList gridTexts(const TfmMain& w)
{
    QStringList texts;
    const QAbstractItemModel* m = w.grdPers->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            texts << m->data(m->index(r, c)).toString();
    return texts;
}

struct Carters {
    int father = 0;
    int son = 0;
};

// John Carter Sr., his wife and their son John Carter Jr., their names built
// as every writer of a person builds them.
Carters addCarters(db::Connection& c)
{
    const auto add = [&c](const QString& sex, const QString& givn, const QString& marSurn, const QString& nsfx) {
        const QString surn = QStringLiteral("Carter");
        const PersonNameParts parts = personNameParts(surn, givn, QString(), marSurn, QString(), QString(), QString(), nsfx);
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, SURN, MAR_SURN, NSFX, IS_LIFE, DISPLAY_NAME) VALUES (?, ?, ?, ?, ?, 0, ?)"),
               {{{}, sex}, {{}, givn}, {{}, surn}, {{}, marSurn}, {{}, nsfx}, {{}, buildPersonDisplayName(c, sex, parts)}});
        return static_cast<int>(c.lastInsertId());
    };
    Carters p;
    p.father = add(QStringLiteral("M"), QStringLiteral("John"), {}, QStringLiteral("Sr."));
    const int mother = add(QStringLiteral("F"), QStringLiteral("Mary"), QStringLiteral("Smith"), {});
    p.son = add(QStringLiteral("M"), QStringLiteral("John"), {}, QStringLiteral("Jr."));
    c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, p.father}, {{}, mother}});
    c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, c.lastInsertId()}, {{}, p.son}});
    return p;
}

} // namespace

TEST(NameSuffix, FatherAndSonReadApartInTheGridTheCardAndAReport)
{
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "upgraded project" : "new project");
        mainHooks().editors = EditorHost{};
        MainWindowEnv env;
        const int project = env.addProject(QStringLiteral("Carter family"));
        Carters carters;
        {
            db::Connection c;
            c.open(env.projectFile(project));
            if (upgraded) {
                QFile older(test::fixturesDir() + QStringLiteral("/template181040.sql"));
                ASSERT_TRUE(older.open(QIODevice::ReadOnly));
                c.exec(QString::fromUtf8(older.readAll()));
            }
            carters = addCarters(c);
            // The older templates gave father and son one name.
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT DISPLAY_NAME) FROM PERS WHERE PERS_ID IN (?, ?)"),
                               {{{}, carters.father}, {{}, carters.son}})
                          .toInt(),
                      upgraded ? 1 : 2);
        }
        TfmMain* w = env.start();
        w->openFromRecent(project);
        w->resize(1200, 600);
        const QString father = QStringLiteral("John Carter Sr."), son = QStringLiteral("John Carter Jr.");
        ASSERT_TRUE(kl::test::waitFor([w, &father, &son] {
            const QStringList texts = gridTexts(*w);
            return texts.contains(father) && texts.contains(son);
        })) << gridTexts(*w).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(gridTexts(*w).contains(QStringLiteral("Mary Carter (Smith)")));
        const QString folder = test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + (upgraded ? QStringLiteral("/name-suffix-upgraded.png") : QStringLiteral("/name-suffix-new.png"))));

        // The son's card names him and his father, each with the suffix.
        const QString card = reportOf(QStringLiteral("PERS"), carters.son);
        EXPECT_TRUE(card.contains(son)) << card.toStdString();
        EXPECT_TRUE(card.contains(father)) << card.toStdString();
        // The son's ancestors report.
        const QString ancestors = reportOf(QStringLiteral("PERS1"), carters.son);
        EXPECT_TRUE(ancestors.contains(son));
        EXPECT_TRUE(ancestors.contains(father));
        env.close();
    }
}
