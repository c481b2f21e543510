// A date's words follow the interface language: after a switch the persons
// list reads "около 1919", "about 1919", "близько 1919", whatever language
// the date was written in; a date kept as its text stays as it was written.
#include "MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"

#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// Person 1 gets a date with a real year, whose words can be rebuilt from its fields. Person 2 gets
// one with every day, month and year at -1, so only DATE_STR can be shown.
TEST(DatesLanguage, PersonsListReadsDatesInTheNewLanguage)
{
    MainWindowEnv env;
    // Copied before start() so that the language texts are in place when the window comes up.
    ASSERT_TRUE(QFile::copy(test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    const int project = env.addProject(QStringLiteral("Alpha"), {}, 2);
    {
        // Written while the interface was Ukrainian: an approximate year and
        // a text that holds no date.
        db::Connection c;
        // A separate connection, gone at the end of the scope, before the window opens the same
        // file.
        c.open(env.projectFile(project));
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 2, -1, -1, 1919, -1, -1, -1, -1, 'близько 1919')"));
        // Kept at once, as the next INSERT replaces the last id.
        const qint64 about = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, -1, -1, -1, -1, -1, -1, -1, 'навесні, після війни')"));
        const qint64 phrase = c.lastInsertId();
        c.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE GIVN = '1'"), {{{}, about}});
        c.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE GIVN = '2'"), {{{}, phrase}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(project);
    w->SwitchMainPage(TfmMain::pgPers);
    // Finds the birth column by its caption in the current language, so the search is repeated on
    // each call and no column number is kept over a switch. The marker texts tell a missing column
    // from a missing person when a comparison fails.
    auto birth = [w](const char* given) {
        PersonsModel* m = w->persModel;
        int column = -1;
        for (int col = 0; col < m->columnCount(); ++col)
            if (m->headerData(col, Qt::Horizontal).toString() == GetUIString(sBirthDate))
                column = col;
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->value(row, QStringLiteral("GIVN")).toString() == QLatin1String(given))
                return column < 0 ? QStringLiteral("<no birth column>") : m->index(row, column).data().toString();
        return QStringLiteral("<no row>");
    };
    struct Step {
        int lang; // the language combo's index: 0 English, 1 Russian, 2 Ukrainian
        const char* word;
    };
    // The stored text is Ukrainian, so "около" and "about" can only come from rebuilding the date.
    // Russian comes twice to show that a language can be returned to after others.
    const Step steps[] = {{1, "около"}, {0, "about"}, {2, "близько"}, {1, "около"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lang);
        // Changing the combo's index drives the switch through the window's own control.
        w->cbLang->setCurrentIndex(s.lang);
        const QString shown = birth("1");
        EXPECT_TRUE(shown.contains(QString::fromUtf8(s.word))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String("1919"))) << shown.toStdString();
        EXPECT_EQ(birth("2"), QStringLiteral("навесні, після війни"));
        if (s.lang != 0) {
            const QString name = QStringLiteral("persons-dates-%1.png").arg(s.lang == 1 ? QStringLiteral("ru") : QStringLiteral("uk"));
            EXPECT_TRUE(kl::test::saveScreenshot(w, name));
        }
    }
    env.close();
    // The localizer is shared by the whole process and the last step left it on Russian, so the
    // index is put back for later tests.
    Localizer::instance().setLanguageIndex(-1);
}
