// Pictures of every page of the settings dialog, in English, Russian and
// Ukrainian, over a project with realistic lists.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/setup/TfmSetup.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The position is the page number given to TfmSetup::load and the text becomes part of the
// picture's name, so the order has to follow the dialog's pages. Index 3, for instance, is saved
// as "setup-documents" plus the language suffix. The page loop below runs to 9, the number of
// entries here.
const char* const kPageNames[] = {"general", "persons", "names", "documents", "places",
                                  "notifications", "system", "appearance", "events"};

// Every visible caption of the page: labels, buttons, group titles, headers.
QStringList emptyCaptions(QWidget* page)
{
    QStringList empty;
    // A label with a pixmap, or a button with an icon, counts as captioned. Unnamed labels and
    // buttons are passed over, because the result is a list of object names that a failed
    // comparison prints.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page) && l->text().isEmpty() && l->pixmap().isNull() && !l->objectName().isEmpty())
            empty << l->objectName();
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(page) && b->text().isEmpty() && b->icon().isNull() && !b->objectName().isEmpty())
            empty << b->objectName();
    // Group boxes are tested without regard to visibility or name. An unnamed one adds an empty
    // string, which still makes the list differ from an empty one.
    for (QGroupBox* g : page->findChildren<QGroupBox*>())
        if (g->title().isEmpty())
            empty << g->objectName();
    return empty;
}

// A text that does not fit its label or button.
QStringList clipped(QWidget* page)
{
    QStringList out;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(page) || b->text().isEmpty() || qobject_cast<QCheckBox*>(b))
            continue;
        // The ampersand marks the shortcut letter and is not drawn, so it is taken out before
        // measuring. Four pixels are kept for the frame: on a button 100 wide, a text of 96 passes
        // and one of 97 is reported.
        if (b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) > b->width() - 4)
            out << b->objectName();
    }
    for (QLabel* l : page->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(page) || l->wordWrap() || l->text().isEmpty())
            continue;
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->width() + 1)
            out << l->objectName();
    }
    return out;
}

} // namespace

TEST(Screenshot, SettingsDialogPages)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Three generations"), 30);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    db::Connection& c = dmMain->ADOConnection;
    c.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '67_0;83_7;69_1' WHERE PARAM_NAME = 'NOTIFICATION'"));
    // The UPDATE above changes nothing when the row is absent. The scalar is then invalid and the
    // INSERT supplies the reminders, so the page shows three rows either way.
    if (!c.scalar(QStringLiteral("SELECT 1 FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'")).isValid())
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION', '67_0;83_7;69_1')"));
    dmMain->ADOConnectionM.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '/home/anna/Documents/KLProjects' "
                                               "WHERE PARAM_NAME = 'PROJ_PATH'"));
    // Two document categories of the user's and a list fact type with its values.
    c.exec(QStringLiteral("INSERT INTO DOC_KIND (DOC_KIND_NAME, DOC_KIND_HINT, IMAGE_INDEX, SORT_NO) VALUES "
                          "('Letters', 'Family letters', 3, 8), ('School reports', 'Reports and certificates', 5, 9)"));
    c.exec(QStringLiteral("INSERT INTO FACT_TYPE_LIST (FACT_TYPE_ID, VALUE_TEXT) VALUES (13, 'Blue'), (13, 'Brown'), (13, 'Green')"));
    c.exec(QStringLiteral("UPDATE FACT_TYPE SET SHOW_IN_TBL = 1 WHERE FACT_TYPE_ID IN (1, 13)"));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    kl::test::inEachLanguage([&](const kl::test::InterfaceLanguage& language) {
        const std::string suffix = language.suffix();
        for (int page = 0; page < 9; ++page) {
            SCOPED_TRACE(kPageNames[page]);
            // A new dialog is built inside the language callback for each page, so its captions
            // are made in the language now in use and no state passes from one picture to the
            // next.
            TfmSetup d(w);
            d.load(page);
            d.show();
            d.resize(1180, 760);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            // Widths mean something only after layout, so the dialog is shown, resized, exposed
            // and its queued work run before clipped() measures and grab() takes the picture.
            kl::test::runQueued();
            QWidget* shown = d.pages->currentWidget();
            EXPECT_EQ(emptyCaptions(shown), QStringList());
            EXPECT_EQ(clipped(shown), QStringList());
            const QPixmap shot = d.grab();
            EXPECT_TRUE(shot.save(folder + QStringLiteral("/setup-%1%2.png").arg(QLatin1String(kPageNames[page]),
                                                                                 QString::fromStdString(suffix))));
            d.reject();
        }
    });
    env.close();
}
