/*
 * Exercises the battle editor TfmBattle through its own widgets and checks what reaches the
 * database. A test typically opens the editor with open(), fills in fields, confirms with ok() and
 * reads the columns back, often reopening the same id to see the stored values return. Parent
 * choice, picture scaling, document links, the modal entry point ShowBattle and remembered view
 * settings are covered as well. The fixture redirects the project's document folder to a temporary
 * one. After each open(), ed refers to the editor just shown.
 */
#include "ReferenceEditorFixture.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "editors/ReferenceRecords.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/panels/TreePathEdit.h"
#include "editors/reference/TfmBattle.h"
#include "platform/settings/Registry.h"
#include "support/TestPictures.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace kl::test {

class BattleEditorTest : public ReferenceEditorTest<TfmBattle> {
public:
    // Names the registry key of the editor's settings, then the table and its key column. The
    // settings test at the end looks for a subkey of this same key.
    BattleEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmBattle", "BATTLE", "BATTLE_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        LoadDictionaries();
        // The document path is global state, so it is pointed at a folder inside the temporary
        // directory and cleared again in TearDown.
        docs = tempDir->path() + QStringLiteral("/docs");
        QDir().mkpath(docs);
        mainState().fProjectDocPath = docs;
    }
    void TearDown() override
    {
        // The editor is released first, while the main state and the base fixture it was opened on
        // are still in place.
        ed.reset();
        mainState().fProjectDocPath.clear();
        ReferenceEditorTest::TearDown();
    }
    // Writes the row directly, bypassing the editor, and returns its id. Parent 0 puts the battle
    // at the top level.
    int battle(const QString& name, int parent)
    {
        exec(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (?, ?)"), {{{}, parent}, {{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    // A positive id loads that battle and ignores parent. Otherwise a new one is prepared with
    // parent as the proposal, so a bare open() means a new top-level battle.
    TfmBattle& open(int id = -1, int parent = 0)
    {
        return show([id, parent](TfmBattle& e) {
            if (id > 0)
                e.Load(id);
            else
                e.PrepareNew(parent);
        });
    }
    std::vector<int> offeredParents()
    {
        return ed->edParentBattle->ids();
    }
    QString docs;
};

TEST_F(BattleEditorTest, CaptionsHelpAndTheRequiredName)
{
    EXPECT_EQ(open().windowTitle(), QStringLiteral("Creating a battle"));
    EXPECT_EQ(ed->helpContext(), 1043);
    // Compared as a difference, so the check does not depend on battles the project may already
    // contain.
    const int battles = count(QStringLiteral("BATTLE"));
    // A name of blanks counts as missing: the save is refused, the field is marked and no row
    // appears.
    ed->edName->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok());
    EXPECT_EQ(ed->edName->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_EQ(count(QStringLiteral("BATTLE")), battles);
    const int id = battle(QStringLiteral("Бородино"), 0);
    EXPECT_EQ(open(id).windowTitle(), QStringLiteral("Editing a battle, [%1]").arg(id));
}

TEST_F(BattleEditorTest, ValuesRoundTripAndEmptyOnesAreNull)
{
    TfmBattle& e = open();
    e.edName->setText(QStringLiteral("Бородинское сражение"));
    ASSERT_TRUE(ok());
    // The save fills in the id of the new row, which the rest of the test uses to read columns and
    // reopen.
    const int id = e.fBattleId;
    // Fields left empty must be stored as NULL, not as empty text or 0. PARENT_ID is the
    // exception: 0 is its value for the top level.
    for (const char* col : {"START_DATE", "END_DATE", "TYPE_ID", "IMAGE_FOTO"})
        EXPECT_TRUE(column(col, id).isNull()) << col;
    EXPECT_EQ(column("PARENT_ID", id).toInt(), 0);

    // Reopening by id reads the values from the database, so the checks do not merely see what is
    // still in the widgets.
    TfmBattle& edit = open(id);
    edit.edDateStart->setText(QStringLiteral("1812-09-07"));
    edit.edURL->setPlainText(QStringLiteral("https://ru.wikipedia.org/wiki/Бородинское_сражение"));
    // Fatal, because index 0 selected below needs at least one type in the list.
    ASSERT_GT(edit.cbType->count(), 0);
    edit.cbType->setCurrentIndex(0);
    const int type = edit.cbType->currentData().toInt();
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("START_DATE", id).toString(), QStringLiteral("1812-09-07"));
    EXPECT_EQ(column("TYPE_ID", id).toInt(), type);
    TfmBattle& again = open(id);
    EXPECT_EQ(again.edURL->toPlainText(), QStringLiteral("https://ru.wikipedia.org/wiki/Бородинское_сражение"));
    EXPECT_EQ(again.cbType->currentData().toInt(), type);
    // An untouched reopening writes nothing back and keeps the link.
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("URL", id).toString(), QStringLiteral("https://ru.wikipedia.org/wiki/Бородинское_сражение"));
    // A date that is no date is marked and nothing is written.
    TfmBattle& bad = open(id);
    // Month 13 and day 40 are both out of range, so the text cannot be read as a date in this
    // format.
    bad.edDateEnd->setText(QStringLiteral("1812-13-40"));
    EXPECT_FALSE(ok());
    EXPECT_TRUE(column("END_DATE", id).isNull());
}

// The tree is war with children borodino and other, and redoubt below borodino. Choosing borodino
// itself or redoubt as its parent would close a loop, so neither may be offered.
TEST_F(BattleEditorTest, ParentListOmitsTheBattleAndItsSubtree)
{
    const int war = battle(QStringLiteral("Отечественная война 1812 года"), 0);
    const int borodino = battle(QStringLiteral("Бородино"), war);
    const int redoubt = battle(QStringLiteral("Шевардинский редут"), borodino);
    const int other = battle(QStringLiteral("Тарутино"), war);
    const auto has = [this](int id) {
        // The ids are returned by value; keeping them in one variable makes find and the
        // comparison with end use the same vector.
        const auto ids = offeredParents();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    open(borodino);
    EXPECT_EQ(ed->parentId(), war);
    EXPECT_FALSE(has(borodino));
    EXPECT_FALSE(has(redoubt));
    EXPECT_TRUE(has(war));
    EXPECT_TRUE(has(other));
    EXPECT_TRUE(has(0));
    // The setter applies the same rule as the list: it refuses a descendant and says so through
    // its return value.
    EXPECT_FALSE(ed->setParentId(redoubt));

    // A parent-only change is saved.
    ASSERT_TRUE(ed->setParentId(other));
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("PARENT_ID", borodino).toInt(), other);

    // A top-level battle keeps PARENT_ID 0; a new one takes the proposed parent, or the top level.
    open(war);
    EXPECT_EQ(ed->parentId(), 0);
    // Changing the notes gives the save something to write while the parent stays untouched, which
    // shows that 0 is not turned into NULL on the way.
    ed->edNotes->setPlainText(QStringLiteral("1812"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("PARENT_ID", war).toInt(), 0);
    // An existing battle is taken as proposed; 9999 names no battle and -1 means no proposal, and
    // both end at the top level as 0.
    const struct {
        int proposed, stored;
    } cases[] = {{borodino, borodino}, {9999, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        TfmBattle& e = open(-1, c.proposed);
        e.edName->setText(QStringLiteral("Атака"));
        ASSERT_TRUE(ok());
        EXPECT_EQ(column("PARENT_ID", e.fBattleId).toInt(), c.stored);
    }
}

// The expected sizes follow from a box of 400 by 600 with the proportions kept. 500x1000 is
// limited by height, 600 / 1000 = 0.6, giving 300x600; 1000x500 by width, 400 / 1000 = 0.4, giving
// 400x200. 300x400 already fits and is not enlarged.
TEST_F(BattleEditorTest, PicturesAreScaledIntoTheBattleBox)
{
    const struct {
        QSize in, stored;
    } cases[] = {{{500, 1000}, {300, 600}}, {{1000, 500}, {400, 200}}, {{300, 400}, {300, 400}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.in.width()).arg(c.in.height()).toStdString());
        TfmBattle& e = open();
        e.edName->setText(QStringLiteral("Полтава"));
        QImage img(c.in, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        e.setPicture(img);
        ASSERT_TRUE(ok());
        // Measures the image decoded from the stored bytes, not the one shown in the editor.
        EXPECT_EQ(QImage::fromData(column("IMAGE_FOTO", e.fBattleId).toByteArray()).size(), c.stored);
    }
}

TEST_F(BattleEditorTest, DocumentsAreLinkedAtTheSaveOnly)
{
    const int id = battle(QStringLiteral("Бородино"), 0);
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_NAME, FILE_EXT, ALBUM_ID) VALUES ('Карта', 'map', '.jpg', 1)"));
    const int picked = static_cast<int>(conn().lastInsertId());
    // Lies beside the docs folder, not inside it, so this is a file the project does not yet know.
    const QString outside = tempDir->path() + QStringLiteral("/report.txt");
    ASSERT_TRUE(writeBytes(outside, "донесение"));

    // Cancel writes no link.
    TfmBattle& cancelled = open(id);
    EXPECT_TRUE(cancelled.documents->addDocument(picked));
    // The answer has to be in place before reject(), since a question is raised inside that call.
    answer(ui::Button::No);
    cancelled.reject();
    EXPECT_EQ(count(QStringLiteral("BATTLE_DOC")), 0);

    TfmBattle& e = open(id);
    // The two additions take different routes: a file from disk, for which a DOC row has to be
    // created, and a document that is already in DOC.
    e.documents->addFile(outside);
    EXPECT_TRUE(e.documents->addDocument(picked));
    ASSERT_TRUE(ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BATTLE_DOC WHERE BATTLE_ID = ?"), {{{}, id}}).toInt(), 2);
    // With two links in total, the one that is not the picked document must be the row created for
    // the file.
    const int fromFile =
        scalar(QStringLiteral("SELECT DOC_ID FROM BATTLE_DOC WHERE BATTLE_ID = ? AND DOC_ID <> ?"), {{{}, id}, {{}, picked}}).toInt();
    ASSERT_GT(fromFile, 0);

    // Reopened: one unlinked, the other deleted with its row.
    TfmBattle& again = open(id);
    ASSERT_EQ(again.documents->dxDoc.size(), 2u);
    // Each removal gets its own Yes. The argument false removes the link alone, true also deletes
    // the document's DOC row.
    answer(ui::Button::Yes);
    again.documents->unlinkCurrent(false);
    answer(ui::Button::Yes);
    again.documents->unlinkCurrent(true);
    ASSERT_TRUE(again.documents->dxDoc.empty());
    // The panel is already empty, but both links remain in the database until the save; a cancel
    // at this point would lose nothing.
    EXPECT_EQ(count(QStringLiteral("BATTLE_DOC")), 2);
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("BATTLE_DOC")), 0);
    // Of the two documents, the one that was merely unlinked survives.
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
}

TEST_F(BattleEditorTest, ShowBattleThroughTheModalSeam)
{
    const int war = battle(QStringLiteral("Северная война"), 0);
    // The handler stands in for the user while the dialog is modal, so it must be queued before
    // ShowBattle is called. Its return value becomes the dialog's result.
    modals.push([](QDialog& d) {
        auto& e = static_cast<TfmBattle&>(d);
        e.edName->setText(QStringLiteral("Полтавская битва"));
        e.edDateStart->setText(QStringLiteral("1709-07-08"));
        e.accept();
        return e.result();
    });
    // Receives the id of the new battle. In the cancelled edit below, the id passed in must come
    // back unchanged.
    int id = -1;
    ASSERT_TRUE(ShowBattle(false, war, id));
    EXPECT_EQ(column("BATTLE_NAME", id).toString(), QStringLiteral("Полтавская битва"));
    EXPECT_EQ(column("PARENT_ID", id).toInt(), war);
    modals.push([](QDialog& d) {
        d.reject();
        return d.result();
    });
    int kept = id;
    EXPECT_FALSE(ShowBattle(true, -1, kept));
    EXPECT_EQ(kept, id);
}

// Renders the editor with sample data into two PNG files. The checks cover only that the files
// could be saved; their look is for a person to judge.
TEST_F(BattleEditorTest, Screenshot)
{
    const int war = battle(QStringLiteral("Отечественная война 1812 года"), 0);
    exec(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME, START_DATE, END_DATE, URL, NOTES) VALUES (?, 'Бородинское сражение', "
                        "'1812-09-07', '1812-09-07', 'https://ru.wikipedia.org/wiki/Бородинское_сражение', "
                        "'Крупнейшее сражение Отечественной войны 1812 года между русской армией под командованием М. И. Кутузова и "
                        "французской армией Наполеона.')"),
         {{{}, war}});
    const int id = static_cast<int>(conn().lastInsertId());
    // The picture is painted in memory, so the test needs no image file.
    QImage map(480, 340, QImage::Format_RGB32);
    QPainter p(&map);
    p.fillRect(map.rect(), QColor(0xee, 0xe4, 0xc8));
    p.setPen(QPen(QColor(0x4a, 0x7a, 0xb8), 6));
    p.drawLine(0, 60, 480, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc0, 0x30, 0x30));
    // The remainder of x by 120 alternates between 60 and 0, so the blocks lie in turn at 180 + 15
    // = 195 and at 180. The second row starts at 90 and alternates between 260 - 22 = 238 and 260
    // - 7 = 253.
    for (int x = 60; x < 420; x += 60)
        p.drawRect(x, 180 + (x % 120) / 4, 36, 14);
    p.setBrush(QColor(0x30, 0x40, 0xa0));
    for (int x = 90; x < 420; x += 60)
        p.drawRect(x, 260 - (x % 120) / 4, 36, 14);
    // Painting must be finished before the image is handed on.
    p.end();
    TfmBattle& e = open(id);
    e.setPicture(map);
    if (e.cbType->count() > 0)
        e.cbType->setCurrentIndex(0);
    e.resize(900, 520);
    // Lets the new size reach the layout before the window is captured.
    QCoreApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/battle-editor.png")));

    // The parent's tree dropped down below its path.
    const int campaign = battle(QStringLiteral("Заграничный поход 1813 года"), 0);
    battle(QStringLiteral("Битва под Лейпцигом"), campaign);
    battle(QStringLiteral("Смоленское сражение"), war);
    TfmBattle& tree = open(id);
    tree.resize(900, 520);
    tree.show();
    QCoreApplication::processEvents();
    tree.edParentBattle->showPopup();
    QCoreApplication::processEvents();
    // The drop-down is a window of its own and is missing from a capture of the editor, so it is
    // captured separately and painted over the first image at its position relative to the editor.
    QWidget* popup = tree.edParentBattle->popupTree()->window();
    QPixmap shot = tree.grab();
    {
        // The inner block ends this painter before the pixmap is saved.
        QPainter over(&shot);
        over.drawPixmap(tree.mapFromGlobal(popup->pos()), popup->grab());
    }
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/battle-parent-tree.png")));
    popup->hide();
}

// The parent shows as its path from the top; choosing a battle in the tree
// sets it, and the documents panel's view comes back at the next opening.
TEST_F(BattleEditorTest, ParentPathTreeAndDocumentViewSettings)
{
    const int war = battle(QStringLiteral("Заграничный поход русской армии"), 0);
    const int borodino = battle(QStringLiteral("Бородино"), war);
    const int redoubt = battle(QStringLiteral("Шевардинский редут"), borodino);
    // The path lists the ancestors from the top down and leaves out the opened battle itself.
    TfmBattle& e = open(redoubt);
    EXPECT_EQ(e.edParentBattle->path(), QStringLiteral("Заграничный поход русской армии › Бородино"));
    QTreeView* tree = e.edParentBattle->popupTree();
    // The search has to be recursive and start at the first row, because battles are nested in the
    // tree; it stops after one exact hit.
    const QModelIndexList hits = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                      QStringLiteral("Заграничный поход русской армии"), 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(hits.size(), 1);
    // Emitting the tree's signal takes the same route as a user choosing the row, so the link
    // between tree, parent id and path is tested too.
    Q_EMIT tree->activated(hits.first());
    EXPECT_EQ(e.parentId(), war);
    EXPECT_EQ(e.edParentBattle->path(), QStringLiteral("Заграничный поход русской армии"));
    // The top level is the tree's first row, named; chosen, the path is empty.
    const QModelIndex top = tree->model()->index(0, 0);
    EXPECT_EQ(top.data().toString(), GetUIString(LocRes::sNotspecified));
    Q_EMIT tree->activated(top);
    EXPECT_EQ(e.parentId(), 0);
    EXPECT_TRUE(e.edParentBattle->path().isEmpty());
    // Returns to the first choice, so the save below stores war as the parent. Reusing the index
    // relies on the tree's model not being rebuilt by the activations in between.
    Q_EMIT tree->activated(hits.first());
    e.documents->setTypeView(1);
    e.documents->setGalleryItemSize(5);
    // An odd width such as 233 is unlikely to be a default, so finding it again shows that it was
    // really restored.
    e.documents->grdDoc->horizontalHeader()->resizeSection(2, 233);
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("PARENT_ID", redoubt).toInt(), war);
    EXPECT_EQ(Registry().openKey(QStringLiteral("SOFTWARE\\KL\\fmBattle\\grdDocTable"), false), true);
    // A newly opened editor has to read type, gallery size and column width from the stored
    // settings.
    TfmBattle& again = open(redoubt);
    EXPECT_EQ(again.documents->typeView(), 1);
    EXPECT_EQ(again.documents->galleryItemSize(), 5);
    EXPECT_EQ(again.documents->grdDoc->horizontalHeader()->sectionSize(2), 233);
}

} // namespace kl::test
