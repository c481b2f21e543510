// The main window on Gramps' example tree, a real family tree with long names,
// notes and many relatives: the language switch keeps it within the screen.
#include "mainwindow/MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "exchange/import/ImportJob.h"
#include "mainwindow/pages/PersonsPage.h"
#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Runs what is pending, the layouts the last change asked for included, so
// that sizes are read after them rather than after a pause.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

TEST(ExampleTreeWindow, LanguageSwitchKeepsTheWindowWithinTheScreen)
{
    const QString ged = test::exampleTreeGedcom();
    if (ged.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no GEDCOM file of Gramps' example tree";
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    TfmMain* w = env.start();
    // The master database is the program's once it has started.
    const gedcom::ImportOptions io = test::exampleTreeImport(ged, env.masterPath(), test::binDir(), env.dataDir());
    const gedcom::ImportResult imported = gedcom::runGedcomImport(io);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    w->openFromRecent(imported.projectId);
    w->resize(1600, 1000);
    settle();
    // English, Russian, English: each time the persons of the first rows shown
    // one after another, as a user reads through them.
    for (int lang : {1, 0}) {
        SCOPED_TRACE(lang);
        w->cbLang->setCurrentIndex(lang);
        QTableView* grid = w->grdPers;
        const int rows = qMin(grid->model()->rowCount(), 60);
        int widest = 0;
        QString widestAt;
        for (int row = 0; row < rows; ++row) {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            settle();
            if (w->width() > widest || w->minimumSizeHint().width() > widest) {
                widest = qMax(w->width(), w->minimumSizeHint().width());
                widestAt = grid->model()->index(row, 0).data().toString();
            }
        }
        EXPECT_LE(widest, 1600) << "at " << widestAt.toStdString();
        w->resize(1600, 1000);
        settle();
        EXPECT_EQ(w->width(), 1600);
        // The relatives' names are in sight.
        QTreeView* tree = w->persPage->tlFamily;
        EXPECT_LE(tree->columnViewportPosition(1) + 40, tree->viewport()->width());
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}
