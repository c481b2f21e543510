/*
 * Puts the family dialogs on screen and works them by simulated typing and mouse clicks, then
 * checks the returned ids and the stored rows. A modal dialog is answered by a function pushed
 * onto modals before the call that opens it: the function receives the dialog, shows it, drives it
 * and returns its result. The last test uses no such function; it starts a whole main window on a
 * prepared project and steps through people with the find window.
 */
#include "PersonEditorFixture.h"

#include "../mainwindow/MainWindowEnv.h"
#include "editors/EditorServices.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/family/ShowFam.h"
#include "editors/family/TfmFam.h"
#include "editors/find/TfmFind.h"
#include "editors/search/TfmSearch.h"
#include "editors/twins/TfmTwins.h"
#include "editors/wizard/TfmChild.h"
#include "editors/wizard/TfmFamilyWizard.h"
#include "support/Wait.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QCompleter>
#include <QMenu>
#include <QTreeView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Each main path driven through the shown window by keys and mouse clicks.
class FamilyDrivesTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // Set after the base setup, so each test begins with the flag off whatever the base left
        // in it.
        mainState().FirstChar = false;
    }
    // Types into a person field and clicks the first offer.
    static void choosePerson(PersonChoiceEdit* field, const QString& text)
    {
        // The field needs the focus before typing, since the completer's popup belongs to a field
        // being edited.
        field->setFocus();
        type(field, text);
        QAbstractItemView* popup = field->personCompleter()->popup();
        // ASSERT leaves only this helper, not the test that called it, so the caller goes on with
        // the field unchosen.
        ASSERT_TRUE(popup->isVisible());
        const QModelIndex first = popup->model()->index(0, 0);
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
    }
    static void clickCell(QAbstractItemView* view, const QModelIndex& index)
    {
        // A cell scrolled out of sight has a rectangle outside the viewport, and the click would
        // miss it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
};

TEST_F(FamilyDrivesTest, NewFamilyWithBothPartnersChosen)
{
    const int husband = person(QStringLiteral("Воронин Илья"), QStringLiteral("M"));
    const int wife = person(QStringLiteral("Зайцева Вера"), QStringLiteral("F"));
    modals.push([](QDialog& d) {
        // The cast is unchecked, so the pushed functions must match the order and kind of the
        // dialogs that get opened.
        auto& f = static_cast<TfmFam&>(d);
        f.show();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns int.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        choosePerson(f.cbPers1, QStringLiteral("Воро"));
        // Typed in lower case, so the offer must be found regardless of case.
        choosePerson(f.cbPers2, QStringLiteral("зай"));
        f.cbType->setFocus();
        // One press of Down takes the empty type box to its first entry, which is stored as
        // TYPE_ID 1.
        QTest::keyClick(f.cbType, Qt::Key_Down);
        type(f.edFamRegDate, QStringLiteral("12.05.1980"));
        QTest::mouseClick(f.bnOk, Qt::LeftButton);
        return f.result();
    });
    int famId = -1;
    ASSERT_TRUE(ShowFam(0, famId));
    const auto f = rows(QStringLiteral("SELECT PERS1_ID, PERS2_ID, TYPE_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0][0].toInt(), husband);
    EXPECT_EQ(f[0][1].toInt(), wife);
    EXPECT_EQ(f[0][2].toInt(), 1);
    // The date typed in the family dialog must also reach the wedding event, type 83, through its
    // DATES row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT D.DATE_STR FROM PERS_EVEN AS E INNER JOIN DATES AS D ON E.DATE_ID = D.DATE_ID "
                                    "WHERE E.EVEN_TYPE_ID = 83"))
                  .toString(),
              QStringLiteral("12.05.1980"));
}

TEST_F(FamilyDrivesTest, FatherPickedForAChild)
{
    const int father = person(QStringLiteral("Громов Павел"), QStringLiteral("M"));
    person(QStringLiteral("Громова Нина"), QStringLiteral("F"));
    person(QStringLiteral("Лебедев Олег"), QStringLiteral("M"));
    const int child = person(QStringLiteral("Громов Артём"), QStringLiteral("M"));
    modals.push([](QDialog& d) {
        auto& s = static_cast<TfmSearch&>(d);
        s.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&s));
        type(s.edFind, QStringLiteral("павел"));
        // The list may need time to narrow after typing. Clicking before one row is left could
        // pick someone else at row 0.
        EXPECT_TRUE(QTest::qWaitFor([&s] { return s.visibleRowCount() == 1; }, kl::test::kWaitMs)) << s.visibleRowCount();
        clickCell(s.grdList, s.grdList->model()->index(0, 1));
        QTest::mouseClick(s.bnOk, Qt::LeftButton);
        return s.result();
    });
    SearchResult r;
    ASSERT_TRUE(ShowSearch(SearchKindId::Person, -1, {QStringLiteral("FATHER"), child, -1}, r, false));
    EXPECT_EQ(r, (SearchResult{{father, QStringLiteral("Громов Павел")}}));
}

TEST_F(FamilyDrivesTest, WizardWithOneSon)
{
    // Captures this because the function pushes a second one onto modals while it is itself
    // running.
    modals.push([this](QDialog& d) {
        auto& w = static_cast<TfmFamilyWizard&>(d);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        type(w.edFatherLastName, QStringLiteral("Соколов"));
        type(w.edFatherFirstName, QStringLiteral("Иван"));
        type(w.edMotherLastName, QStringLiteral("Соколова"));
        // The son's dialog, answered by the next step.
        modals.push([](QDialog& cd) {
            auto& c = static_cast<TfmChild&>(cd);
            c.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
            // Only a first name is typed for the son, so the surname read back at the end must be
            // supplied by the wizard.
            type(c.edFirstName, QStringLiteral("Пётр"));
            QTest::mouseClick(c.bnOk, Qt::LeftButton);
            return c.result();
        });
        // The trigger returns after the son's dialog has closed, so the new row can be counted at
        // once.
        w.bnAddChild->menu()->actions()[0]->trigger();
        EXPECT_EQ(w.grdChilds->rowCount(), 1);
        QTest::mouseClick(w.bnOk, Qt::LeftButton);
        return w.result();
    });
    int father = -1, mother = -1;
    ASSERT_TRUE(ShowFamilyWizard(father, mother));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = ?"), {{{}, father}}).toString(),
              QStringLiteral("Соколов"));
    const auto kids = rows(QStringLiteral("SELECT P.SURN, P.GIVN FROM CHILD AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID"));
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0][0].toString(), QStringLiteral("Соколов"));
    EXPECT_EQ(kids[0][1].toString(), QStringLiteral("Пётр"));
}

TEST_F(FamilyDrivesTest, TwoTwinsTicked)
{
    const int fam = addFamily(person(QStringLiteral("Отец"), QStringLiteral("M")), person(QStringLiteral("Мать"), QStringLiteral("F")));
    const int a = person(QStringLiteral("Близнец 1"), QStringLiteral("M"));
    addChild(fam, a);
    addChild(fam, person(QStringLiteral("Близнец 2"), QStringLiteral("M")));
    addChild(fam, person(QStringLiteral("Старший"), QStringLiteral("M")));
    modals.push([](QDialog& d) {
        auto& t = static_cast<TfmTwins&>(d);
        t.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&t));
        // The first two children are ticked and the third is left alone.
        for (int row : {0, 1}) {
            const QRect box = t.grdTwins->visualItemRect(t.grdTwins->item(row, 1));
            // The check box sits at the cell's left.
            QTest::mouseClick(t.grdTwins->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
        }
        QTest::mouseClick(t.bnOk, Qt::LeftButton);
        return t.result();
    });
    ASSERT_TRUE(ShowTwins(a));
    // Both twins share one TWINS row, and of the three children only two may carry a TWINS_ID.
    EXPECT_EQ(count(QStringLiteral("TWINS")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE TWINS_ID IS NOT NULL")).toInt(), 2);
}

TEST(FamilyDrivesMain, FindNextMovesTheMainWindowsPersonsPage)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Family"), {}, 0);
    {
        // The block closes this connection before the main window opens the same file.
        db::Connection c;
        c.open(env.projectFile(id));
        // Two surnames begin with the searched letters and two do not. The surname is the part
        // before the first space, so "Белов Антон" gives "Белов".
        for (const char* n : {"Белов Антон", "Иванов Пётр", "Краснов Юрий", "Иванова Анна"})
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, IS_LIFE) VALUES ('M', ?, ?, 1)"),
                   {{{}, QString::fromUtf8(n)}, {{}, QString::fromUtf8(n).section(QLatin1Char(' '), 0, 0)}});
    }
    {
        // QSettings writes its values out when it is destroyed at the end of the block, which must
        // come before env.start().
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), id);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/pcMain.ActivePageIndex"), 1);
    }
    TfmMain* w = env.start();
    ASSERT_TRUE(w);
    // Find reports a person through this hook, which moves the main window to the record. The
    // lambda gives false when there is no main window.
    editorServices().locatePerson = [](int persId) {
        return fmMain && fmMain->locateRecord(TfmMain::pgPers, 0, persId);
    };
    ShowFind();
    TfmFind* find = TfmFind::instance();
    ASSERT_TRUE(find);
    PersonEditorTest::type(find->edLastName, QStringLiteral("иван"));
    QStringList shown;
    // Three clicks for two matches: the third finds nothing further and the header stays on the
    // second person instead of starting again from the first.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(find->bnFindNext, Qt::LeftButton);
        shown << w->lblHeader2->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Иванов Пётр"), QStringLiteral("Иванова Анна"), QStringLiteral("Иванова Анна")}));
    find->close();
    // Removed before the window closes, so later tests do not inherit a hook that points into this
    // one.
    editorServices().locatePerson = {};
    env.close();
}

} // namespace
} // namespace kl::test
