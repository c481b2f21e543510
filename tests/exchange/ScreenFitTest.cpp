// The main window on a 1600 x 900 screen with real trees: a PAF export whose
// place names have no blank after their commas and whose names are long, and
// Gramps' example tree. Whatever the project, the language and the page, the
// window asks for no more than the screen and can be sized to it.
#include "mainwindow/MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "exchange/import/ImportJob.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "support/ScreenRun.h"
#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The test proper runs on a 1600 x 900 screen: in a child run of this program
// on the offscreen platform given such a screen, or directly on a real X
// server's screen when KL_TEST_SCREEN_FIT is set.
bool onFittingScreen()
{
    return qEnvironmentVariableIsSet("KL_TEST_SCREEN_FIT");
}

void runOnSmallScreen(const QString& filter)
{
    kl::test::runOnScreen(QSize(1600, 900), "KL_TEST_SCREEN_FIT", filter);
}

void settle()
{
    kl::test::runQueued();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The chain of widgets that asks for the most, from the window down, so that a
// failure names the widget to mend.
QString widest(QWidget* root, bool width)
{
    QStringList chain;
    QWidget* w = root;
    while (w) {
        const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = QStringLiteral(" \"%1\"").arg(l->text().left(60));
        chain << QStringLiteral("%1(%2) %3x%4%5")
                     .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                     .arg(need.width())
                     .arg(need.height())
                     .arg(text);
        QWidget* next = nullptr;
        int most = 0;
        for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A stack asks for the most of all its pages, the hidden ones included.
            if (c->isWindow() || (c->isHidden() && !qobject_cast<QStackedWidget*>(w)))
                continue;
            const QSize n = c->minimumSizeHint().expandedTo(c->minimumSize());
            const int v = width ? n.width() : n.height();
            if (v > most) {
                most = v;
                next = c;
            }
        }
        w = next;
    }
    return chain.join(QStringLiteral("\n  > "));
}

void saveShot(QWidget* w, const QString& name)
{
    settle();
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
}

// Checks that the window fits the area at this moment and can be sized to it.
void expectFits(TfmMain* w, const QRect& area, const QString& where)
{
    SCOPED_TRACE(where.toStdString());
    settle();
    const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(need.width(), area.width()) << widest(w, true).toStdString();
    EXPECT_LE(need.height(), area.height()) << widest(w, false).toStdString();
    w->resize(area.size());
    EXPECT_TRUE(kl::test::waitFor([&] { return w->size() == area.size(); }))
        << w->width() << "x" << w->height() << " on " << area.width() << "x" << area.height();
}

struct Tree {
    const char* name;
    const char* shot;
};

} // namespace

class ScreenFit : public testing::TestWithParam<Tree> {};

TEST_P(ScreenFit, EveryLanguageAndPageStaysWithinTheScreen)
{
    const Tree tree = GetParam();
    if (!onFittingScreen()) {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        runOnSmallScreen(QStringLiteral("%1.%2").arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name())));
        return;
    }
    QString ged = QString::fromLatin1(tree.name);
    if (ged == QLatin1String("example"))
        ged = test::exampleTreeGedcom();
    else
        ged = test::fixturesDir() + QStringLiteral("/gedcom/") + ged;
    ASSERT_FALSE(ged.isEmpty()) << test::kNoExampleTree;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindowEnv env;
    env.screenHeight = area.height();
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    TfmMain* w = env.start();
    gedcom::ImportOptions io = test::exampleTreeImport(ged, env.masterPath(), test::binDir(), env.dataDir());
    const gedcom::ImportResult imported = gedcom::runGedcomImport(io);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    w->openFromRecent(imported.projectId);
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    expectFits(w, area, QStringLiteral("opened"));
    const char* const suffix[] = {"en", "ru", "uk"};
    // English -> Russian -> Ukrainian -> English, switched from the backstage
    // and then from each page, a cycle after another.
    const int pages[] = {-1, TfmMain::pgPers, TfmMain::pgFam, TfmMain::pgEven, TfmMain::pgDoc, TfmMain::pgRefer,
                         TfmMain::pgTodo};
    for (int page : pages) {
        for (int lang : {1, 2, 0}) {
            const QString where = QStringLiteral("page %1, language %2").arg(page).arg(QLatin1String(suffix[lang]));
            if (page < 0) {
                w->showBackstage();
                w->backstage->setCurrentTab(Backstage::tabInfo);
            } else {
                w->SwitchMainPage(page);
            }
            w->cbLang->setCurrentIndex(lang);
            expectFits(w, area, where);
            if (page < 0)
                w->SwitchMainPage(TfmMain::pgPers);
            // The persons page with a person chosen, after the switch.
            for (int row : {0, 1, 2}) {
                w->SwitchMainPage(TfmMain::pgPers);
                w->grdPers->setCurrentIndex(w->grdPers->model()->index(row, 0));
                expectFits(w, area, where + QStringLiteral(", person row %1").arg(row));
            }
            for (int p : {TfmMain::pgFam, TfmMain::pgEven}) {
                w->SwitchMainPage(p);
                expectFits(w, area, where + QStringLiteral(", then page %1").arg(p));
            }
            if (page == TfmMain::pgPers) {
                w->SwitchMainPage(TfmMain::pgPers);
                saveShot(w, QStringLiteral("main-window-%1-%2-%3x%4.png")
                                .arg(QLatin1String(tree.shot), QLatin1String(suffix[lang]))
                                .arg(area.width())
                                .arg(area.height()));
            }
        }
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}

INSTANTIATE_TEST_SUITE_P(Trees, ScreenFit,
                         testing::Values(Tree{"paf-window.ged", "paf"}, Tree{"example", "example"}),
                         [](const testing::TestParamInfo<Tree>& i) { return std::string(i.param.shot); });
