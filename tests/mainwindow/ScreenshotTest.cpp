// A picture of the main window on the persons page, for the README.
#include "MainWindowEnv.h"

#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/ReminderAlerts.h"
#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QTabBar>
#include <QToolButton>
#include "platform/ui/Ribbon.h"
#include "support/ProjectFixture.h"

#include <QDir>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTableWidget>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kl;
using kl::test::MainWindowEnv;

TEST(Screenshot, MainWindowOnThePersonsPage)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    // Thirty of the fifty rows are enough to go on, so the wait does not depend on the whole list
    // being loaded. It is an ASSERT so that no picture is taken of a half-filled window.
    ASSERT_TRUE(kl::test::waitFor([w] { return w->pcMain->currentIndex() == TfmMain::pgPers && w->persModel->rowCount() >= 30; }));
    const QPixmap shot = w->grab();
    // The size of a grabbed picture counts device pixels, so this holds at a scale factor of 1; at
    // 2 it would be 3200 by 2000.
    EXPECT_EQ(shot.size(), QSize(1600, 1000));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    // Saving does not create folders, and mkpath also succeeds when the folder is already there.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/main-window.png")));
}

namespace {

// The ending of the name chooses the picture format. A failed save is reported, but the calling
// test goes on to its next picture.
void saveShot(QWidget* w, const QString& name)
{
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
}

} // namespace

TEST(Screenshot, BackstageInfoAndOpen)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    env.addProject(QStringLiteral("Ivanov family"), QStringLiteral("From the parish books"), 120);
    env.addProject(QStringLiteral("Müller"), QStringLiteral("Emigrants"), 12);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    w->showBackstage();
    Backstage* b = w->backstage;
    b->setCurrentTab(Backstage::tabInfo);
    // The handler is called with the number of the part to show: 2 brings up the statistics grid
    // and 1 the author's fields. The grid is awaited until it has rows, so the picture is not of
    // an empty table.
    b->bnAuthorClick(2);
    EXPECT_TRUE(kl::test::waitFor([b] { return b->grdPersStat->isVisible() && b->grdPersStat->rowCount() > 0; }));
    saveShot(w, QStringLiteral("backstage-statistics.png"));
    b->bnAuthorClick(1);
    // The texts are set first and the fields awaited afterwards, so the picture shows them filled
    // in.
    b->submEdits[0]->setText(QStringLiteral("John Smith"));
    b->submEdits[2]->setText(QStringLiteral("Leeds"));
    EXPECT_TRUE(kl::test::waitFor([b] { return b->submEdits[0]->isVisible(); }));
    saveShot(w, QStringLiteral("backstage-info.png"));
    b->setCurrentTab(Backstage::tabOpen);
    // Marking the location and acting on it are separate calls, and both get the same value so
    // that the marked entry matches the gallery shown.
    b->checkLocation(Backstage::locAll);
    b->bvgcLocationsItemClick(Backstage::locAll);
    EXPECT_TRUE(kl::test::waitFor([b] { return b->galleryAll->isVisible() && b->galleryAll->count() > 0; }));
    saveShot(w, QStringLiteral("backstage-open.png"));
    // Every command has an icon.
    for (const QString& name : w->actionNames())
        EXPECT_FALSE(w->action(name)->icon().isNull()) << name.toStdString();
    // findChildren also returns hidden buttons at any depth, so the tabs that are not open now are
    // checked as well.
    for (QToolButton* button : b->findChildren<QToolButton*>())
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    // The ribbon on the persons page, at 1600 pixels: every tab fits.
    w->showBackstage();
    // The persons page is back and the ribbon laid out for it.
    ASSERT_TRUE(kl::test::waitFor([w] { return w->pcMain->currentIndex() == TfmMain::pgPers && w->dxRibbon->isVisible(); }));
    // Layout work may still be queued when the ribbon becomes visible; it has to run before the
    // visibility of arrows and scroll bars means anything.
    kl::test::runQueued();
    // A tab bar keeps its scroll arrows as tool buttons among its children and shows them only
    // when the tabs do not fit.
    for (QTabBar* tabs : w->dxRibbon->findChildren<QTabBar*>())
        for (QToolButton* scroll : tabs->findChildren<QToolButton*>())
            EXPECT_FALSE(scroll->isVisible());
    // Only the area on show is judged, since the hidden ones need not be laid out for this width.
    for (QScrollArea* area : w->dxRibbon->findChildren<QScrollArea*>()) {
        if (area->isVisible()) {
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        }
    }
    saveShot(w, QStringLiteral("ribbon.png"));
}

TEST(Screenshot, ReminderAlert)
{
    // Holds the clock two days before the anniversary of the date stored below, 12.06.1958, so the
    // reminder does not depend on the day the test runs.
    setDateClock(QDateTime(QDate(2025, 6, 10), QTime(9, 0)));
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"));
    {
        db::Connection c;
        c.open(env.projectFile(id));
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', 'Anna Smith', 1)"));
        // Kept in a variable because the next insert changes lastInsertId(), which then names the
        // DATES row that the event refers to.
        const qint64 p = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO DATES (TYPE_ID, D1, M1, Y1, DATE_STR) VALUES (1, 12, 6, 1958, '12.06.1958')"));
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (67, ?, ?)"),
               {{{}, p}, {{}, c.lastInsertId()}});
        c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 18, '+44 113 496 0000'), "
                              "(?, 21, 'anna.smith@example.org')"),
               {{{}, p}, {{}, p}});
        // Any stored setting is removed first so that a single NOTIFICATION row remains. The 67 in
        // its new value is the event type inserted above.
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'"));
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION', '67_3')"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    ReminderAlerts alerts(w);
    // Reads from the window's connection, so the project has to be open by now.
    alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
    // The timer's handler is called by hand, so the alert appears without waiting for the timer.
    alerts.tmGenerateMessageTimer();
    ASSERT_EQ(alerts.alerts().size(), 1);
    // The alert slid into its place.
    EXPECT_TRUE(kl::test::waitFor([&] {
        // An alert with no animation left also counts as settled, so it does not matter whether a
        // finished slide is kept or deleted.
        const QList<QPropertyAnimation*> slides = alerts.alerts().front()->findChildren<QPropertyAnimation*>();
        return std::none_of(slides.begin(), slides.end(), [](const QPropertyAnimation* a) { return a->state() == QAbstractAnimation::Running; });
    }));
    saveShot(alerts.alerts().front(), QStringLiteral("reminder-alert.png"));
    // The clock is shared by the process; giving it back keeps the fixed day out of the tests that
    // follow.
    setDateClock(std::nullopt);
}

TEST(Screenshot, BackstageInRussian)
{
    MainWindowEnv env;
    // The language file is in the program folder before the window starts. The check on the
    // language list below needs a second entry.
    QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini"));
    env.systemLocale = 1049;
    const int id = env.addProject(QStringLiteral("Семья Ивановых"), QStringLiteral("Из метрических книг"));
    MainWindowEnv::addPersons(env.projectFile(id), 20, QStringLiteral("Иванов"));
    TfmMain* w = env.start();
    w->openFromRecent(id);
    ASSERT_GT(w->cbLang->count(), 1);
    w->cbLang->setCurrentIndex(1); // the first translation of the file: Russian
    // The backstage is opened after the language has changed, so its pictures show the chosen
    // translation.
    w->showBackstage();
    w->backstage->setCurrentTab(Backstage::tabInfo);
    w->backstage->bnAuthorClick(2);
    EXPECT_TRUE(kl::test::waitFor([w] { return w->backstage->grdPersStat->isVisible() && w->backstage->grdPersStat->rowCount() > 0; }));
    saveShot(w, QStringLiteral("backstage-statistics-ru.png"));
    w->backstage->setCurrentTab(Backstage::tabOpen);
    w->backstage->checkLocation(Backstage::locAll);
    w->backstage->bvgcLocationsItemClick(Backstage::locAll);
    EXPECT_TRUE(kl::test::waitFor([w] { return w->backstage->galleryAll->isVisible() && w->backstage->galleryAll->count() > 0; }));
    saveShot(w, QStringLiteral("backstage-open-ru.png"));
}

#include "mainwindow/commands/PanelLayout.h"
#include "mainwindow/commands/ViewCommands.h"
#include "platform/ui/GridView.h"

TEST(Screenshot, PersonsGroupedAndLayoutCustomization)
{
    MainWindowEnv env;
    QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini"));
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    ViewCommands* v = viewCommands(*w);
    ASSERT_TRUE(v);
    // The strip is switched on before the grouping, and the wait below needs both: the group tree
    // on show and at least one group in it.
    v->bnGroupByClick(1, true); // the group-by strip
    ui::GridView* g = ui::GridView::of(w->grdPers);
    const int sex = w->persModel->columnOfField(QStringLiteral("SEX"));
    // A negative column means the field was not found, and column 1 is grouped instead, so there
    // is still a grouped picture to take.
    ASSERT_TRUE(g->groupBy(sex >= 0 ? sex : 1));
    // isVisibleTo asks about visibility relative to the main window, so the answer does not depend
    // on that window itself being on screen.
    EXPECT_TRUE(kl::test::waitFor([g, w] { return g->groupTree()->isVisibleTo(w) && g->groupTree()->model()->rowCount() > 0; }));
    saveShot(w, QStringLiteral("persons-grouped.png"));
    // The item list of the persons panel, in each language.
    const char* const names[] = {"layout-customize.png", "layout-customize-ru.png", "layout-customize-uk.png"};
    // Bounded by the three file names as well as by the languages on offer: with two languages,
    // only the first two pictures are written.
    for (int lang = 0; lang < 3 && lang < w->cbLang->count(); ++lang) {
        w->cbLang->setCurrentIndex(lang);
        // The dialog is made anew after each language change, so its texts are built in that
        // language. It is not run as a dialog, because a widget can be grabbed without being
        // shown.
        TfmLayoutCustomize dlg(panelItems(v->infoLayout()), w);
        dlg.resize(420, 300);
        saveShot(&dlg, QString::fromLatin1(names[lang]));
    }
}
