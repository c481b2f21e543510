/*
 * Works the event type editor, its role dialog and DeleteEventType against a test database, and
 * checks the category tree box on its own. A test opens a dialog with openNew or openStored,
 * changes its widgets or calls its handlers directly, saves with ok(), and then reads the stored
 * rows back by SQL. Replies to message boxes are queued with answer() before the step that asks,
 * and the texts asked are checked afterwards through messages. The editor keeps its roles and
 * fields in dxMem and dxFields, so tests address them by index there and by key in the tables.
 */
#include "ReferenceEditorFixture.h"

#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "editors/ReferenceRecords.h"
#include "editors/eventtypes/CategoryTreeBox.h"
#include "editors/eventtypes/TfmEventType.h"
#include "editors/eventtypes/TfmRole.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QPushButton>
#include <QSpinBox>

namespace kl::test {

// Opens the editor either blank in a given category or on a stored type. Both helpers return the
// dialog just opened, and tests also reach the latest one through ed.
class EventTypeEditorTest : public ReferenceEditorTest<TfmEventType> {
public:
    EventTypeEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmEventTypeV2", "EVEN_TYPE", "EVEN_TYPE_ID") {}
    TfmEventType& openNew(int category = 1)
    {
        return show([category](TfmEventType& e) { e.PrepareNew(category); });
    }
    TfmEventType& openStored(int id)
    {
        return show([id](TfmEventType& e) { e.Load(id); });
    }
    // Asks the table for a category that exists instead of fixing a number. On an empty table MIN
    // gives NULL, which toInt turns into 0.
    int firstCategory() { return scalar(QStringLiteral("SELECT MIN(EVEN_CAT_ID) FROM EVEN_CAT")).toInt(); }
};

TEST_F(EventTypeEditorTest, NewTypeWithItsDefaultRoleAndMenuRow)
{
    TfmEventType& e = openNew(firstCategory());
    EXPECT_EQ(e.windowTitle(), GetUIString(LocRes::sNewEventTypeCaption));
    e.edName->setText(QStringLiteral("Охота"));
    e.cbShow->setChecked(true);
    ASSERT_TRUE(ok());
    // After the save fEvenTypeId holds the key of the inserted row, which the queries below look
    // up.
    const int id = e.fEvenTypeId;
    const auto roles = rel::rows(QStringLiteral("SELECT MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_MAIN, STATUS FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ?"),
                                 {{{}, id}});
    // The test adds no role itself, so this single row must come from the editor: one name in both
    // gender columns, a count of 1 and the main flag set.
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0][0].toString(), GetUIString(LocRes::sParticipant));
    EXPECT_EQ(roles[0][1].toString(), GetUIString(LocRes::sParticipant));
    EXPECT_EQ(roles[0][2].toInt(), 1);
    EXPECT_EQ(roles[0][3].toInt(), 1);
    EXPECT_EQ(roles[0][4].toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SYSTEM FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM EVEN_TYPE_HIST WHERE EVEN_TYPE_ID = ?"), {{{}, id}}).toInt(), 0);
    // With cbShow ticked, the save must also leave exactly one row under TAB_ID 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_EVEN_TYPE WHERE TAB_ID = 1 AND EVEN_TYPE_ID = ?"), {{{}, id}}).toInt(), 1);
    EXPECT_EQ(openStored(12).windowTitle(), QStringLiteral("%1, [12]").arg(GetUIString(LocRes::sEditingEventType)));
}

TEST_F(EventTypeEditorTest, MissingCategoryOrNameStopsTheSave)
{
    // The name is filled in and the category is not a usable one, so only the category can stop
    // this save. The second half turns that round.
    openNew(-5).edName->setText(QStringLiteral("Охота"));
    // Taken once the first dialog is open. The final comparison therefore covers both refused
    // saves and the opening of the second dialog: none of them may change a row.
    const qint64 before = conn().totalChanges();
    EXPECT_FALSE(ok());
    EXPECT_TRUE(ed->cbCategory->property("klRequired").toBool());
    openNew(firstCategory());
    EXPECT_FALSE(ok());
    EXPECT_TRUE(ed->edName->property("klRequired").toBool());
    EXPECT_EQ(conn().totalChanges(), before);
}

TEST_F(EventTypeEditorTest, FieldOrderAfterMovesAndDeletions)
{
    TfmEventType& e = openNew(firstCategory());
    e.edName->setText(QStringLiteral("Охота"));
    for (const char* n : {"A", "B", "C"}) {
        e.bnAddFieldClick();
        // A new field is appended, so the last index is the one just added.
        e.setFieldName(static_cast<int>(e.dxFields.size()) - 1, QString::fromLatin1(n));
    }
    ASSERT_TRUE(ok());
    const int id = e.fEvenTypeId;
    TfmEventType& again = openStored(id);
    answer(ui::Button::Yes);
    // The list goes from A, B, C to A, C. Moving index 1 up by one then gives C, A, and the save
    // numbers them 1 and 2 without leaving a gap for B.
    again.bnDelFieldClick(1);
    again.moveField(1, -1);
    ASSERT_TRUE(ok());
    const auto f = rel::rows(QStringLiteral("SELECT FIELD_NAME, SORT_NO FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = ? ORDER BY SORT_NO"), {{{}, id}});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0][0].toString(), QStringLiteral("C"));
    EXPECT_EQ(f[0][1].toInt(), 1);
    EXPECT_EQ(f[1][0].toString(), QStringLiteral("A"));
    EXPECT_EQ(f[1][1].toInt(), 2);
}

TEST_F(EventTypeEditorTest, DeletedFieldWithValuesAsksAndTakesThemAlong)
{
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES (900, 46, 'TEXT', 'Школа', 50)"));
    // Two events each get a value in field 900, which is where the 2 in the expected question
    // comes from.
    for (int i = 0; i < 2; ++i) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID) VALUES (46)"));
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, 900, 'x')"),
             {{{}, conn().lastInsertId()}});
    }
    TfmEventType& e = openStored(46);
    // Type 46 may have other fields, so the position is found by key and turned into an index for
    // the click.
    const auto it = std::find_if(e.dxFields.begin(), e.dxFields.end(), [](const auto& f) { return f.EVEN_TYPE_FIELD_ID.toInt() == 900; });
    ASSERT_NE(it, e.dxFields.end());
    // Two questions are expected: the first confirms the deletion, the second names the number of
    // events. Both replies must be queued before the click.
    answer(ui::Button::Yes);
    answer(ui::Button::Yes);
    e.bnDelFieldClick(static_cast<int>(it - e.dxFields.begin()));
    ASSERT_GE(messages.asked().size(), 2u);
    EXPECT_EQ(messages.asked()[1].text, QStringLiteral("This field is populated in 2 events. Are you sure you want to delete it?"));
    ASSERT_TRUE(ok());
    // Checked only after ok(): the values must be gone along with the field they belong to,
    // leaving no row that points at key 900.
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = 900")), 0);
    EXPECT_EQ(count(QStringLiteral("EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID = 900")), 0);
}

TEST_F(EventTypeEditorTest, WarningsOfRolesAndFields)
{
    TfmEventType& e = openNew(firstCategory());
    e.edName->setText(QStringLiteral("Охота"));
    // The main role cannot go.
    answer(ui::Button::Ok);
    // A new type has one role, the main one at index 0, so the refusal must leave the list at one
    // entry.
    e.bnDelRoleClick(0);
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnMainRole));
    EXPECT_EQ(e.dxMem.size(), 1u);
    // A blank field name, then a dictionary field without its list.
    e.bnAddFieldClick();
    // A name made only of spaces has to count as empty.
    e.setFieldName(0, QStringLiteral("  "));
    answer(ui::Button::Ok);
    EXPECT_FALSE(ok());
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnFieldName));
    // The name is repaired first, so the next refusal can only come from the missing dictionary.
    e.setFieldName(0, QStringLiteral("Трофей"));
    e.setFieldType(0, QStringLiteral("DICT"));
    answer(ui::Button::Ok);
    EXPECT_FALSE(ok());
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnNoDirectory));
    e.setFieldDict(0, 3);
    EXPECT_EQ(e.dxFields[0].DICT_ID, 3);
    // Going back to a text field must drop the chosen dictionary, so that DICT_ID falls from 3 to
    // 0 and no stale reference is saved.
    e.setFieldType(0, QStringLiteral("TEXT"));
    EXPECT_EQ(e.dxFields[0].DICT_ID, 0);
    // The role dialog needs a name.
    TfmRole role;
    answer(ui::Button::Ok);
    // QDialog uses 0 for rejected and 1 for accepted. A result still at -1 afterwards shows that
    // accept() returned without closing the dialog.
    role.setResult(-1);
    role.accept();
    EXPECT_EQ(role.result(), -1);
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnRoleNames));
}

TEST_F(EventTypeEditorTest, RolesAddedRenamedAndDeletedAreStored)
{
    TfmEventType& e = openStored(46);
    e.addRole(QStringLiteral("Загонщик"), QStringLiteral("Загонщица"), 3);
    ASSERT_TRUE(ok());
    // The key is assigned at the save, so the role is found by its masculine name. A missing row
    // would read as 0, which the next check catches.
    const int role = scalar(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE MEM_NAME_MEN = 'Загонщик'")).toInt();
    ASSERT_GT(role, 0);
    // An event with a participant in the new role gives the deletion a dependent row to clear. The
    // arguments are evaluated before the insert runs, so lastInsertId still means this event.
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID) VALUES (46)"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, 1)"),
         {{{}, conn().lastInsertId()}, {{}, role}});
    TfmEventType& again = openStored(46);
    const auto it = std::find_if(again.dxMem.begin(), again.dxMem.end(), [&](const auto& m) { return m.EVEN_TYPE_MEM_ID.toInt() == role; });
    ASSERT_NE(it, again.dxMem.end());
    answer(ui::Button::Yes);
    again.bnDelRoleClick(static_cast<int>(it - again.dxMem.begin()));
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("EVEN_TYPE_MEM WHERE EVEN_TYPE_MEM_ID = %1").arg(role)), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID = %1").arg(role)), 0);
}

// The two lists keep their arrangement and their columns from one opening to
// the next; a damaged arrangement gives the roles list its first width again.
TEST_F(EventTypeEditorTest, ListsKeepTheirArrangementAcrossOpenings)
{
    TfmEventType& e = openStored(46);
    // Both openings get the same window size, because a splitter shares out the width it has and
    // the sizes could not be compared otherwise.
    e.resize(1000, 600);
    e.lcEventTypeSplitter->setSizes({250, 700});
    e.grdFields->horizontalHeader()->resizeSection(1, 211);
    // Read back instead of assumed to be 250, since QSplitter may adjust the requested sizes to
    // the space and the minimum widths.
    const int roles = e.lcEventTypeSplitter->sizes().value(0);
    // 360 is the first width. If the changed width equalled it, the check after reopening would
    // pass even with nothing stored.
    ASSERT_NE(roles, 360);
    // Cancelling the dialog must still keep the arrangement.
    e.reject();
    TfmEventType& again = openStored(46);
    again.resize(1000, 600);
    EXPECT_EQ(again.lcEventTypeSplitter->sizes().value(0), roles);
    EXPECT_EQ(again.grdFields->horizontalHeader()->sectionSize(1), 211);
    again.reject();
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmEventTypeV2\\lcEventTypeV2"), true);
        // The escape ends before the g, which is no hex digit, so the literal is one byte and
        // seven letters: the 8 bytes given as length.
        reg.writeBinary(QStringLiteral("Splitter"), QByteArray("\x01garbage", 8));
    }
    TfmEventType& damaged = openStored(46);
    EXPECT_EQ(damaged.lcEventTypeSplitter->sizes().value(0), 360);
}

TEST_F(EventTypeEditorTest, DeleteRefusesBuiltInAndUsedTypes)
{
    answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteEventType(46));
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnDelEvenType1));
    // A type made in the editor is stored with SYSTEM 0, so only its use in an event can block the
    // deletion.
    TfmEventType& e = openNew(firstCategory());
    e.edName->setText(QStringLiteral("Охота"));
    e.cbShow->setChecked(true);
    ASSERT_TRUE(ok());
    const int id = e.fEvenTypeId;
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID) VALUES (?)"), {{{}, id}});
    answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteEventType(id));
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnDelEvenType2));
    EXPECT_EQ(count(QStringLiteral("EVEN_TYPE WHERE EVEN_TYPE_ID = %1").arg(id)), 1);
    exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE EVEN_TYPE_ID = ?"), {{{}, id}});
    EXPECT_TRUE(DeleteEventType(id));
    for (const char* t : {"EVEN_TYPE", "EVEN_TYPE_MEM", "EVEN_TYPE_HIST", "EVEN_TYPE_FIELD"})
        EXPECT_EQ(count(QStringLiteral("%1 WHERE EVEN_TYPE_ID = %2").arg(QLatin1String(t)).arg(id)), 0) << t;
    // The row made by ticking cbShow outlives the type. A deletion that also cleared TAB_EVEN_TYPE
    // would fail here.
    EXPECT_EQ(count(QStringLiteral("TAB_EVEN_TYPE WHERE EVEN_TYPE_ID = %1").arg(id)), 1);
}

// The category box is the EVEN_CAT tree: a category below another is picked in
// the popup's tree and stored.
TEST_F(EventTypeEditorTest, CategoryBoxPicksFromTheTree)
{
    // Builds a chain three levels deep, 901 above 902 above 903, with -1 as the parent of a
    // top-level category.
    rel::exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (901, -1, 'Верх'), "
                             "(902, 901, 'Середина'), (903, 902, 'Глубоко')"));
    TfmEventType& e = openNew(902);
    CategoryTreeBox* box = e.cbCategory;
    EXPECT_EQ(e.fCategoryId, 902);
    EXPECT_EQ(box->currentText(), QStringLiteral("Середина"));
    // The model keeps the category id under Qt::UserRole. The search starts at the first top-level
    // row and descends; with no hit, value(0) gives an invalid index.
    const QModelIndex deep = box->categories()
                                 ->match(box->categories()->index(0, 0), Qt::UserRole, 903, 1,
                                         Qt::MatchExactly | Qt::MatchRecursive)
                                 .value(0);
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(deep.parent().data(Qt::UserRole).toInt(), 902);
    EXPECT_EQ(deep.parent().parent().data(Qt::UserRole).toInt(), 901);
    EXPECT_FALSE(deep.parent().parent().parent().isValid());

    // The popup opens on the current category, as wide as the box.
    box->showPopup();
    EXPECT_EQ(box->tree()->currentIndex().data(Qt::UserRole).toInt(), 902);
    EXPECT_GE(box->tree()->width(), box->width());
    // Cleared so that the flag found set below can only come from the pick.
    e.fUserEdited = false;
    box->tree()->setCurrentIndex(deep);
    QTest::keyClick(box->tree(), Qt::Key_Return);
    EXPECT_EQ(e.fCategoryId, 903);
    EXPECT_EQ(box->categoryId(), 903);
    EXPECT_EQ(box->currentText(), QStringLiteral("Глубоко"));
    EXPECT_TRUE(e.fUserEdited);

    e.edName->setText(QStringLiteral("Охота"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, e.fEvenTypeId}}).toInt(), 903);
}

// A damaged category table loses no category: a missing parent or a loop of
// parents starts a top-level branch.
TEST(CategoryTreeBoxTest, DamagedTreesKeepEveryCategory)
{
    using C = CategoryTreeBox::Category;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rows; // id, parent
        // Ids expected at the top level, in row order.
        std::vector<int> topLevel;
    };
    // In the loop, 1 and 2 name each other as parent, so both go to the top while 3 stays below.
    // With the missing parent 77, 2 moves to the top and 3 does not.
    const Case cases[] = {
        {"plain", {{1, -1}, {2, 1}, {3, 2}}, {1}},
        {"missing parent", {{1, -1}, {2, 77}, {3, 2}}, {1, 2}},
        {"self parent", {{1, 1}, {2, 1}}, {1}},
        {"loop", {{1, 2}, {2, 1}, {3, 1}}, {1, 2}},
        {"duplicate id", {{1, -1}, {1, -1}, {2, 1}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CategoryTreeBox box;
        std::vector<C> rows;
        for (const auto& [id, parent] : c.rows)
            rows.push_back({id, parent, QString::number(id)});
        box.setCategories(rows);
        std::vector<int> top;
        for (int r = 0; r < box.categories()->rowCount(); ++r)
            top.push_back(box.categories()->index(r, 0).data(Qt::UserRole).toInt());
        EXPECT_EQ(top, c.topLevel);
        for (const C& row : rows)
            EXPECT_TRUE(box.containsCategory(row.id)) << row.id;
        // -1 means that nothing is selected. Choosing the unknown id 55 must report false and
        // leave it so.
        EXPECT_EQ(box.categoryId(), -1);
        EXPECT_FALSE(box.selectCategory(55));
        EXPECT_EQ(box.categoryId(), -1);
        EXPECT_TRUE(box.selectCategory(rows.back().id));
        EXPECT_EQ(box.categoryId(), rows.back().id);
    }
}

} // namespace kl::test
