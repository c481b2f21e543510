// An imported project as a genealogist meets it: the families page shows the
// marriages of the file, the documents page lists documents whose files were
// not found, marked so.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "exchange/import/ImportJob.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "platform/db/Query.h"
#include "platform/ui/SideBar.h"
#include "support/ProjectFixture.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Imports a file through the main window's Import command, into a new
// project or into the open one.
void importThroughWindow(MainWindowEnv& env, TfmMain* w, const QString& file, bool intoOpen)
{
    // Stands in for the import dialog: the options are filled here and the import runs inside the
    // hook. It captures this function's locals by reference, so it must not outlive the call.
    mainHooks().showImport = [&](QWidget*) {
        gedcom::ImportOptions o;
        o.fileName = file;
        o.masterPath = env.masterPath();
        o.templateDir = env.programDir();
        o.newProject = !intoOpen;
        // Read when the hook runs, so an import into the open project targets whichever project is
        // current at the click.
        o.targetProjectId = mainState().fProjectID;
        o.details.name = QStringLiteral("Walker family");
        o.details.file = env.dataDir() + QStringLiteral("Walker.kldb");
        o.details.folder = env.dataDir() + QStringLiteral("Walker_files");
        o.details.langId = 2;
        const gedcom::ImportResult r = gedcom::runGedcomImport(o);
        // EXPECT rather than ASSERT, because a lambda that returns a value cannot use ASSERT's
        // bare return. After a failure the window is handed -1 as the project id.
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return MainHooks::ImportOutcome{r.ok ? r.projectId : -1, true};
    };
    w->bnImportClick();
    // Cleared before returning, since the captured references would dangle if a later import
    // command called the hook.
    mainHooks().showImport = nullptr;
}

QString screenshots()
{
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(ImportedPages, FamiliesShowTheirMarriagesAndMissingFilesAreListed)
{
    MainWindowEnv env;
    // A family tree of some size, as another program would send it.
    const QString generated = env.dataDir() + QStringLiteral("gen.kldb");
    gen::ProjectGenOptions g;
    // No check below relies on an exact number from this tree, but it must yield at least one
    // family with a dated marriage.
    g.persons = 300;
    g.seed = 7;
    g.lang = QStringLiteral("en");
    gen::generateProject(kl::test::templatePath(QStringLiteral("en")), generated, g);
    const QString ged = env.dataDir() + QStringLiteral("in/Walker.ged");
    QDir().mkpath(env.dataDir() + QStringLiteral("in"));
    {
        // The block ends this connection's lifetime before the window starts.
        db::Connection c;
        c.open(generated);
        exchange::ExportOptions o;
        o.target = ged;
        o.version = QStringLiteral("1.16.0.0");
        ASSERT_TRUE(exchange::ExportGedcom(c, o));
    }
    TfmMain* w = env.start();
    w->resize(1400, 900);
    importThroughWindow(env, w, ged, false);
    // A failed import only records a failure inside the hook, so the test has to stop here before
    // querying.
    ASSERT_GT(mainState().fProjectID, 0);
    db::Connection& c = dmMain->ADOConnection;
    const int marriages = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID IN (83, 84)")).toInt();
    ASSERT_GT(marriages, 0);
    // A family should have a start date exactly when its couple has a dated event of type 83 or
    // 84. DISTINCT matters: a couple with both events dated gives two joined rows but is one
    // family. Only the totals are compared, not which families they cover.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE DATE_START_ID IS NOT NULL")).toInt(),
              c.scalar(QStringLiteral("SELECT COUNT(DISTINCT F.FAM_ID) FROM FAM F JOIN PERS_EVEN E ON E.PERS_ID = F.PERS1_ID "
                                      "AND E.PERS_ID2 = F.PERS2_ID AND E.EVEN_TYPE_ID IN (83, 84) AND E.DATE_ID IS NOT NULL"))
                  .toInt());

    // The families page: the marriage date column and the family's panel.
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgFam);
    const int famId = c.scalar(QStringLiteral("SELECT MIN(FAM_ID) FROM FAM WHERE DATE_START_ID IS NOT NULL")).toInt();
    ASSERT_TRUE(w->famPage->locate(famId));
    const QString wedding = c.scalar(QStringLiteral("SELECT D.DATE_STR FROM FAM F JOIN DATES D ON D.DATE_ID = F.DATE_START_ID "
                                                    "WHERE F.FAM_ID = ?"),
                                     {{{}, famId}})
                                .toString();
    // An empty expected date would let the wait below succeed on a blank label.
    EXPECT_FALSE(wedding.isEmpty());
    auto* regDate = w->findChild<QLabel*>(QStringLiteral("lblFamRegDate"));
    ASSERT_NE(regDate, nullptr);
    // The label is read again on each poll, so the panel may fill in after locate returns.
    EXPECT_TRUE(kl::test::waitFor([&] { return regDate->text() == wedding; })) << regDate->text().toStdString();
    EXPECT_TRUE(w->grab().save(screenshots() + QStringLiteral("/families-page-imported.png")));

    // A file whose media are partly missing, into the same project.
    {
        QFile in(kl::test::fixturesDir() + QStringLiteral("/gedcom/another-program.ged"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(env.dataDir() + QStringLiteral("in/another.ged"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll());
        // Only the letter is placed beside the copied file; the portrait it names is not created,
        // which gives one found and one missing document. Leaving the block closes both output
        // files, so their contents are written out before the import reads them.
        QFile letter(env.dataDir() + QStringLiteral("in/letter.pdf"));
        ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("%PDF-1.4\n%%EOF\n");
    }
    // Needs the project opened by the first import, because its id becomes the target.
    importThroughWindow(env, w, env.dataDir() + QStringLiteral("in/another.ged"), true);
    w->dxNavBar->setActiveGroup(TfmMain::grpDoc);
    w->action(QStringLiteral("bnDocShowFoto"))->setChecked(true);
    w->action(QStringLiteral("bnDocShowVideo"))->setChecked(true);
    w->action(QStringLiteral("bnDocShowDoc"))->setChecked(true);
    // Called once after all three kinds are ticked, so both the picture and the PDF can pass the
    // filter.
    w->docPage->bnDocShowFotoClick();
    ASSERT_TRUE(kl::test::waitFor([] { return dmMain->qryDoc->recordCount() == 2; })) << dmMain->qryDoc->recordCount();
    auto* grid = w->findChild<QTableView*>(QStringLiteral("grdDoc"));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* m = grid->model();
    int fileColumn = -1;
    // Found by its translated header, so column order does not matter. If no header matches,
    // column 0 is used and the comparison below shows what it held.
    for (int i = 0; i < m->columnCount(); ++i)
        if (m->headerData(i, Qt::Horizontal).toString() == GetUIString(sFileName))
            fileColumn = i;
    QStringList files;
    for (int r = 0; r < m->rowCount(); ++r)
        files << m->index(r, fileColumn < 0 ? 0 : fileColumn).data().toString();
    // Sorting makes the check independent of row order; "letter.pdf" comes before
    // "portrait-missing.jpg".
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("letter.pdf"),
                                  QStringLiteral("portrait-missing.jpg (%1)").arg(GetUIString(sWarnFileMissing))}));
    grid->resizeColumnToContents(fileColumn < 0 ? 0 : fileColumn);
    w->pcDoc->setCurrentIndex(0);
    // The grid must be visible before the window is grabbed, or the picture would not show it.
    EXPECT_TRUE(kl::test::waitFor([grid] { return grid->isVisible(); }));
    EXPECT_TRUE(w->grab().save(screenshots() + QStringLiteral("/documents-missing-files.png")));
    env.close();
}
