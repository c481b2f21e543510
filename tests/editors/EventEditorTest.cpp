/*
 * Drives the event editor from opening to saved rows, mostly without its modal loop, and checks
 * the result in the project database, the registry and the list of questions asked. A test seeds
 * persons and events, opens an editor through openNew or openStored, edits it and presses OK
 * through okEvent, then reads the tables back. The editor under test lives in the single slot ev,
 * so a reference to it ends with the next opening. Answers to questions and handlers for modal
 * dialogs are queues that must be filled before the step that needs them. Registry settings are
 * cleared before each test.
 */
#include "PersonEditorFixture.h"

#include "common/report/TfmTrace.h"
#include "editors/DeleteWithGuards.h"
#include "editors/EditorServices.h"
#include "editors/events/ShowEvenPers.h"
#include "editors/events/TfmEvenMembers.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/panels/PicturePolicy.h"
#include "support/TestPictures.h"
#include "editors/search/TfmSearch.h"
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "editors/RecordEditor.h"
#include "database/relations/RelationSql.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace kl::test {

namespace {

// Gives a picture in one colour, used where the size of the result matters or where encoded bytes
// are compared with themselves. RGB32 has no transparency, so a JPEG can hold it without
// flattening.
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels. Without the fill the encoded bytes would depend on
    // whatever was in memory.
    img.fill(Qt::darkCyan);
    return img;
}

} // namespace

// The event editor opened as ShowEvenPers opens it, without exec().
class EventEditorTest : public PersonEditorTest {
public:
    // Drops the editor's registry key after the base set-up, so a placement, a document view or an
    // item size stored by an earlier test cannot decide how this test's editor opens. Tests that
    // write to the key rely on this and do not clean up after themselves.
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"));
    }
    void TearDown() override
    {
        // The editor is destroyed while everything the base fixture set up still stands; the base
        // tear-down follows.
        ev.reset();
        PersonEditorTest::TearDown();
    }
    // Opens an unsaved event of the given type; -1 for the person, the reference kind or the
    // reference record means none is given. The reference returned is valid until ev is filled
    // again. The new editor is built before the old one is destroyed, so for a moment both exist.
    TfmEvenPers& openNew(int type, int persId = -1, int dictKind = -1, int dictRecord = -1)
    {
        ev = std::make_unique<TfmEvenPers>();
        // An editor counts as held until told otherwise, which is why the tests of the held editor
        // just construct one. The flag has to be cleared before the event is prepared and the
        // window shown, since held and ordinary editors differ in their stored names.
        ev->fHeld = false;
        ev->fEvenTypeId = type;
        ev->PrepareNewEvent(persId, dictKind, dictRecord);
        ev->show();
        return *ev;
    }
    // Opens an event already in the database, by its id. It replaces the editor in ev just as
    // openNew does, so tests call it again after a save to check what a fresh load sees.
    TfmEvenPers& openStored(int evenId)
    {
        ev = std::make_unique<TfmEvenPers>();
        ev->fHeld = false;
        ev->LoadEvent(evenId);
        ev->show();
        return *ev;
    }
    bool okEvent()
    {
        // The value -1 is neither Accepted (1) nor Rejected (0). If accept() refuses and leaves
        // the window open, the -1 stays and okEvent returns false. Without the reset, a second OK
        // on the same editor could report the Accepted of the first.
        ev->setResult(-1);
        ev->accept();
        return ev->result() == QDialog::Accepted;
    }
    // Writes an event straight into the tables, past the editor and its checks. That is how a
    // birth or a wedding can exist here although the editor refuses to create one by hand. The
    // date, place and history are left out. It returns the new event's id.
    int storedEvent(int type, QVariant pers1, QVariant pers2 = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, NOTES) VALUES (?, ?, ?, '')"),
             {{{}, type}, {{}, pers1}, {{}, pers2}});
        // The id has to be read before the loop below, because each participant row inserted there
        // would replace the last insert id.
        const int id = static_cast<int>(conn().lastInsertId());
        const auto roles = rows(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, STATUS FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? AND STATUS <> 0"),
                                {{{}, type}});
        for (const auto& r : roles) {
            // Status 1 marks the first main role and any other non-zero status takes the second
            // person. An absent person gets no row: storedEvent(84, man) fills the first role and
            // leaves the second one empty, which a later test fills through the editor.
            const QVariant p = r[1].toInt() == 1 ? pers1 : pers2;
            if (p.isValid() && !p.isNull())
                exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                     {{{}, id}, {{}, r[0]}, {{}, p}});
        }
        return id;
    }
    std::vector<std::vector<QVariant>> rows(const QString& sql, const db::Params& p = {})
    {
        return rel::rows(sql, p);
    }
    // Adds a custom field to an event type and returns its id, which editorOf turns into the name
    // of the input. The dictionary id matters for the DICT kind and stays null for the others.
    // Callers add their fields before they open the editor.
    int field(int type, const QString& kind, int sortNo, QVariant dictId = {})
    {
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) VALUES (?, ?, ?, ?, ?)"),
             {{{}, type}, {{}, kind}, {{}, QString(kind + QStringLiteral(" field"))}, {{}, sortNo}, {{}, dictId}});
        return static_cast<int>(conn().lastInsertId());
    }
    // Looks in the editor now in ev, so after a reopening the same field id leads to the new
    // window's input. Callers cast the result without a check; the cast has to match the kind the
    // field was created with.
    QWidget* editorOf(int fieldId) { return ev->fieldEditor(QStringLiteral("FIELD_%1").arg(fieldId)); }

    // Owns the editor under test. Tests that need two editors at once, or a held one, put those on
    // the stack instead and leave this slot alone.
    std::unique_ptr<TfmEvenPers> ev;
};

// ---- the frame ----

TEST_F(EventEditorTest, CaptionsAndTheLayoutOfTheType)
{
    EXPECT_EQ(openNew(46).windowTitle(), GetUIString(LocRes::sNewEven));
    const int stored = storedEvent(46, addPerson(QStringLiteral("Орлов"), QStringLiteral("M")));
    // The caption of a stored event carries its id in brackets after the text, while a new event
    // has none to show.
    EXPECT_EQ(openStored(stored).windowTitle(), QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditEvenCaption)).arg(stored));
    // The type decides whether the date is labelled as a period or as a single date, and whether
    // there is a place input. Type 51 has a single date and no place, 58 a single date with a
    // place, and 102 a period with a place.
    struct Case {
        int type;
        LocRes dateCaption;
        bool place;
    } cases[] = {{79, LocRes::sPeriod, false}, {51, LocRes::sDate, false}, {46, LocRes::sPeriod, true},
                 {102, LocRes::sPeriod, true}, {58, LocRes::sDate, true}};
    for (const Case& c : cases) {
        TfmEvenPers& e = openNew(c.type);
        const auto labels = e.findChildren<QLabel*>();
        const bool hasDate = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == GetUIString(c.dateCaption); });
        EXPECT_TRUE(hasDate) << c.type;
        // isVisible() is true only when the whole chain of parents is shown, so this check depends
        // on openNew having called show().
        EXPECT_EQ(e.edPlace->isVisible(), c.place) << c.type;
    }
}

TEST_F(EventEditorTest, CloseQuestionOnlyForRealChanges)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    // An untouched new event cancelled asks nothing and writes nothing.
    const qint64 before = changes();
    // The person passed in already fills the main participant, yet that prefilling must not count
    // as an edit: closing asks no question and the change counter stays where it was.
    openNew(46, man).reject();
    EXPECT_EQ(ev->result(), QDialog::Rejected);
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(changes(), before);

    // Edited and closed: Cancel stays, No writes nothing, Yes saves.
    TfmEvenPers& e = openNew(46, man);
    type(e.edNotes, QStringLiteral("x"));
    answer(ui::Button::Cancel);
    // A new dialog's result is 0, the same as Rejected. Setting -1 first makes it possible to see
    // that Cancel left the editor open and that no result was set.
    e.setResult(-1);
    e.reject();
    EXPECT_EQ(e.result(), -1);
    answer(ui::Button::No);
    // The same editor with the same edit is closed a second time, which also shows that the
    // earlier Cancel did not lose the edited state.
    e.reject();
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 0);
    TfmEvenPers& e2 = openNew(46, man);
    type(e2.edNotes, QStringLiteral("x"));
    // Yes goes on to save, so the dialog ends as Accepted although it was closed through reject().
    answer(ui::Button::Yes);
    e2.reject();
    EXPECT_EQ(e2.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    ASSERT_FALSE(messages.asked().empty());
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnSaveChanges));

    // OK on an unchanged stored event writes nothing.
    const int stored = value(QStringLiteral("SELECT MAX(PERS_EVEN_ID) FROM PERS_EVEN")).toInt();
    openStored(stored);
    // The counter is read after the event is loaded, so that the comparison covers the OK alone.
    const qint64 quiet = changes();
    EXPECT_TRUE(okEvent());
    EXPECT_EQ(changes(), quiet);
}

// Both kinds of editor keep their placement under one registry key, the held one with the suffix
// _SV on the value names. The ordinary editor leaves 700 in Width, the held one then writes 640 to
// Width_SV, and Width must still read 700.
TEST_F(EventEditorTest, PlacementHasItsOwnNamesWhenHeld)
{
    openNew(46, addPerson(QStringLiteral("Орлов"), QStringLiteral("M")));
    ev->resize(700, 500);
    okEvent();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 700);
    EXPECT_FALSE(reg.valueExists(QStringLiteral("Width_SV")));
    TfmEvenPers held;
    held.show();
    held.resize(640, 480);
    // The held editor is filled by hand with a type and a first participant, so that OK is not
    // stopped by an empty required field before the placement is written.
    held.fEvenTypeId = 69;
    held.edEvenType->setText(QStringLiteral("Смерть"));
    held.edMainMember1->setText(QStringLiteral("Орлов"));
    held.accept();
    Registry again;
    again.openKey(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), false);
    EXPECT_EQ(again.readInteger(QStringLiteral("Width_SV")), 640);
    EXPECT_EQ(again.readInteger(QStringLiteral("Width")), 700);
}

// The picture splitter is the stored layout: one store per interface language
// and one for the held editor, each restored at the next showing; a damaged
// store leaves the design layout.
TEST_F(EventEditorTest, SplitterLayoutStoredAndRestored)
{
    // The ordinary editor's store ends in the interface language code, whereas the held editor has
    // one fixed name. The test compares the two keys to see that neither editor writes the
    // other's.
    const QString own = QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2\\lcEvenPersV2_") + GetLangCode();
    const QString held = QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2\\lcEvenPers_SV");
    openNew(46);
    ev->resize(700, 500);
    QSplitter* splitter = ev->lcEvenPersSplitter;
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_TRUE(splitter->widget(1)->isAncestorOf(ev->imgFoto));
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    splitter->setSizes({total - 250, 250});
    // The sizes are read back instead of reusing the numbers set, because a splitter may adjust
    // them to the minimum sizes of its panes.
    const QList<int> chosen = splitter->sizes();
    ev->reject();
    EXPECT_TRUE(Registry().openKey(own, false));
    EXPECT_FALSE(Registry().openKey(held, false));

    // The editor is reopened with another type, 58 after 46, to show that the layout belongs to
    // the editor and not to the event type.
    openNew(58);
    EXPECT_EQ(ev->lcEvenPersSplitter->sizes(), chosen);
    ev->reject();

    {
        TfmEvenPers h;
        h.show();
        h.lcEvenPersSplitter->setSizes({100, 400});
        h.reject();
    }
    EXPECT_TRUE(Registry().openKey(held, false));
    Registry ownKey;
    ASSERT_TRUE(ownKey.openKey(own, false));
    // The length is given because the data holds a zero byte: two escaped bytes and the seven
    // letters make 9. Without it the array would end after the first byte.
    ownKey.writeBinary(QStringLiteral("Splitter"), QByteArray("\xff\x00garbage", 9));
    // Written out before the next opening, so that the new editor reads the damaged data and not
    // the good layout stored earlier.
    ownKey.sync();
    openNew(58);
    const QList<int> after = ev->lcEvenPersSplitter->sizes();
    ASSERT_EQ(after.size(), 2);
    // With the damaged data both panes must still have some width, and the sizes must differ from
    // the ones chosen before, which shows that the old layout did not survive.
    EXPECT_GT(after[0], 0);
    EXPECT_GT(after[1], 0);
    EXPECT_NE(after, chosen);
}

// The main window's font and tab style reach the editor as every other one.
TEST_F(EventEditorTest, MainFontAndTabStyle)
{
    // Font and tab style live in state shared by the whole program, so the test puts them back at
    // its end. The loop uses EXPECT and not ASSERT, so a failed check does not skip the restoring.
    const QFont savedFont = mainState().mFontMain;
    const int savedStyle = mainState().TabStyle;
    mainState().mFontMain = QFont(QStringLiteral("DejaVu Serif"), 13);
    // Style 0 shows text and icon, 1 the text alone and 2 the icon alone.
    struct Case {
        int style;
        bool text;
        bool icon;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The style is set before the editor is opened, and a new editor is opened for each case,
        // since this is about what a window takes over when it opens.
        mainState().TabStyle = c.style;
        TfmEvenPers& e = openNew(46);
        EXPECT_EQ(e.font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(e.font().pointSizeF(), 13.0);
        QTabBar* bar = e.pcEvenPers->tabBar();
        EXPECT_EQ(bar->tabText(1).isEmpty(), !c.text);
        EXPECT_EQ(bar->tabIcon(1).isNull(), !c.icon);
        // The tool tip carries the tab's name in all three styles, so a tab with just an icon can
        // still be identified.
        EXPECT_EQ(bar->tabToolTip(1), GetUIString(LocRes::sDocs));
        // A new language keeps the style.
        e.Localize();
        EXPECT_EQ(bar->tabText(0).isEmpty(), !c.text);
        e.reject();
    }
    mainState().mFontMain = savedFont;
    mainState().TabStyle = savedStyle;
}

// A window never placed before stays inside the work area; a stored placement
// is the user's and is kept.
TEST_F(EventEditorTest, NewWindowFitsTheWorkArea)
{
    // Rectangles are x, y, width, height. A window too large is cut to the area and then moved as
    // little as needed: at 600,500 with 300 by 200 it would end at 900 and 700, so in 800 by 600
    // it moves to 500,400. The last case has an area starting at x 800, as on a second screen; the
    // window ends at 1300, inside the area's 1824, and stays put.
    struct Case {
        QRect window, area, expected;
    } cases[] = {
        {{10, 10, 300, 200}, {0, 0, 800, 600}, {10, 10, 300, 200}},
        {{100, 50, 1000, 300}, {0, 0, 800, 600}, {0, 50, 800, 300}},
        {{600, 500, 300, 200}, {0, 0, 800, 600}, {500, 400, 300, 200}},
        {{-50, -20, 300, 900}, {0, 30, 800, 570}, {0, 30, 300, 570}},
        {{900, 40, 400, 300}, {800, 0, 1024, 768}, {900, 40, 400, 300}},
    };
    for (const Case& c : cases) {
        // This widget is not shown, so no window system takes part and the geometry is exactly
        // what fitToWorkArea set.
        QWidget w;
        w.setGeometry(c.window);
        fitToWorkArea(&w, c.area);
        EXPECT_EQ(w.geometry(), c.expected) << c.window.x() << "," << c.window.width();
    }

    // Builds the editor by hand because openNew shows the window at once, while here the oversize
    // has to be set before the first show.
    auto huge = [] {
        auto e = std::make_unique<TfmEvenPers>();
        e->fHeld = false;
        e->fEvenTypeId = 46;
        e->PrepareNewEvent(-1, -1, -1);
        e->resize(5000, 4000);
        e->show();
        return e;
    };
    ev = huge();
    const QRect area = ev->screen()->availableGeometry();
    EXPECT_LE(ev->width(), area.width());
    EXPECT_LE(ev->height(), area.height());
    // The frame is checked and not just the client area, so the title bar and borders have to lie
    // inside the work area too.
    EXPECT_TRUE(area.contains(ev->frameGeometry())) << ev->frameGeometry().x() << "," << ev->frameGeometry().y();
    ev->reject();
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), true);
    // Written after the first editor is closed, so this is the width the next opening finds. It is
    // 300 wider than the work area, and it must come back unchanged: the fitting applies to
    // windows without a stored placement.
    reg.writeInteger(QStringLiteral("Width"), area.width() + 300);
    reg.sync();
    ev = huge();
    EXPECT_EQ(ev->width(), area.width() + 300);
}

// ---- participants ----

TEST_F(EventEditorTest, MainParticipantsPlacedBySex)
{
    // Type 84 has two main roles. A woman, or a person whose sex is not known, is put in the
    // second field and leaves the first one empty; a man given goes to the first.
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int woman = addPerson(QStringLiteral("Орлова"), QStringLiteral("F"));
    const int unknown = addPerson(QStringLiteral("Некто"), QStringLiteral("N"));
    for (int p : {woman, unknown}) {
        TfmEvenPers& e = openNew(84, p);
        EXPECT_TRUE(e.edMainMember1->text().isEmpty());
        EXPECT_FALSE(e.edMainMember2->text().isEmpty());
        EXPECT_FALSE(e.lcEvenPersItemMM2->isHidden());
    }
    TfmEvenPers& e = openNew(84, woman);
    // With both fields filled the event can be saved. The man must land in PERS_ID and the woman
    // in PERS_ID2, although she was entered first, and she also gets a participant row with role
    // 40.
    e.setMainMember(1, man, QStringLiteral("Орлов"));
    ASSERT_TRUE(okEvent());
    const int id = e.fEvenId;
    EXPECT_EQ(value(QStringLiteral("SELECT PERS_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), man);
    EXPECT_EQ(value(QStringLiteral("SELECT PERS_ID2 FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), woman);
    EXPECT_EQ(value(QStringLiteral("SELECT PERS_ID FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = 40"), {{{}, id}}).toInt(),
              woman);
    // One main role hides the second field; a man given is the first.
    TfmEvenPers& one = openNew(46, man);
    // Type 46 has a single main role, so the second field is hidden and the person given stands in
    // the first.
    EXPECT_TRUE(one.lcEvenPersItemMM2->isHidden());
    EXPECT_EQ(one.edMainMember1->text(), QStringLiteral("Орлов"));
}

TEST_F(EventEditorTest, MissingTypeOrParticipantWritesNothing)
{
    // Two answers are queued because both attempts ask to have a required field filled in. Type 0
    // stands for no type chosen; the second attempt has a type but no main participant.
    const qint64 before = changes();
    answer(ui::Button::Ok);
    answer(ui::Button::Ok);
    openNew(0);
    EXPECT_FALSE(okEvent());
    openNew(46);
    EXPECT_FALSE(okEvent());
    EXPECT_EQ(changes(), before);
    EXPECT_GE(messages.asked().size(), 2u);
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sRequestField));
}

TEST_F(EventEditorTest, RoleItemsCaptionsAndLimits)
{
    // A role has one name for men and one for women. Different names are joined with a slash,
    // equal names appear once, and if one is empty the other stands alone.
    EXPECT_EQ(TfmEvenPers::roleCaption(QStringLiteral("Свидетель"), QStringLiteral("Свидетельница")), QStringLiteral("Свидетель/Свидетельница"));
    EXPECT_EQ(TfmEvenPers::roleCaption(QStringLiteral("Свидетель"), QStringLiteral("Свидетель")), QStringLiteral("Свидетель"));
    EXPECT_EQ(TfmEvenPers::roleCaption(QString(), QStringLiteral("Подружка")), QStringLiteral("Подружка"));
    // The extra role allows two participants (MEM_COUNT is 2). It is inserted before the editor is
    // opened so that the role menu, whose entries are named after the role id, contains it.
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, "
                        "STATUS) VALUES (500, 46, 'Гость', 'Гостья', 2, 0, 0, 0)"));
    const int a = addPerson(QStringLiteral("А"), QStringLiteral("M"));
    const int b = addPerson(QStringLiteral("Б"), QStringLiteral("N"));
    TfmEvenPers& e = openNew(46, a);
    QAction* item = e.findChild<QAction*>(QStringLiteral("pmNewRole500"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Гость/Гостья"));
    e.addParticipant(500, a, QStringLiteral("А"));
    EXPECT_TRUE(item->isEnabled());
    e.addParticipant(500, b, QStringLiteral("Б"));
    // The second guest reaches the limit of 2, so the menu entry is disabled; removing one below
    // enables it again. The limit counts the participants in the editor, as nothing has been saved
    // yet.
    EXPECT_FALSE(item->isEnabled());
    // A person whose sex is not known gets the women's form of the role name.
    EXPECT_EQ(e.dxMem.back().MEM_NAME, QStringLiteral("Гостья"));
    e.removeParticipant(1);
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(EventEditorTest, HeldBirthKeepsParentRolesToTheRelationships)
{
    TfmEvenPers held;
    held.fEvenTypeId = 67;
    // The menu is built first and its entries enabled or disabled afterwards; neither an event nor
    // a person is loaded here. For the held birth, type 67, the entries for roles 2 and 3 exist
    // but cannot be chosen.
    held.BuildRoleMenu();
    held.UpdateRoleMenu();
    for (int role : {2, 3}) {
        QAction* item = held.findChild<QAction*>(QStringLiteral("pmNewRole%1").arg(role));
        ASSERT_TRUE(item) << role;
        EXPECT_FALSE(item->isEnabled()) << role;
    }
}

TEST_F(EventEditorTest, RemovedStoredParticipantGoesAtSaveOnly)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int witness = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    const int id = storedEvent(46, man);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 23, ?)"), {{{}, id}, {{}, witness}});
    // Asks the database each time it is called, so it shows what is stored and not what the
    // editor's list holds.
    auto witnesses = [&] {
        return value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = 23"), {{{}, id}}).toInt();
    };
    TfmEvenPers& e = openStored(id);
    // The event has two participant rows, but the main participant is shown in a field of its own,
    // so the list holds just the witness.
    ASSERT_EQ(e.dxMem.size(), 1u);
    EXPECT_EQ(e.edMainMember1->text(), QStringLiteral("Орлов"));
    e.removeParticipant(0);
    // Removing a participant counts as a change, so closing asks. After No the row must still be
    // there, which shows that the removal had touched only the editor's list.
    answer(ui::Button::No);
    e.reject();
    EXPECT_EQ(witnesses(), 1);
    TfmEvenPers& again = openStored(id);
    again.removeParticipant(0);
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(witnesses(), 0);
}

TEST_F(EventEditorTest, TwoEditorsKeepTheirOwnParticipants)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int other = addPerson(QStringLiteral("Петров"), QStringLiteral("M"));
    const int w = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    const int idA = storedEvent(46, man);
    const int idB = storedEvent(46, other);
    // Both editors are open at the same time. A participant added in one must not show up in the
    // other's list, nor be written when the other one is accepted.
    TfmEvenPers a;
    a.fHeld = false;
    a.LoadEvent(idA);
    TfmEvenPers b;
    b.fHeld = false;
    b.LoadEvent(idB);
    b.addParticipant(23, w, QStringLiteral("Свидетелев"));
    EXPECT_TRUE(a.dxMem.empty());
    a.setResult(-1);
    a.accept();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_ID = ?"), {{{}, w}}).toInt(), 0);
    b.accept();
    EXPECT_EQ(value(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN_MEM WHERE PERS_ID = ?"), {{{}, w}}).toInt(), idB);
}

TEST_F(EventEditorTest, OtherParticipantsDialogWorksOnItsOwnEditor)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int w = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    const int idA = storedEvent(46, man);
    const int idB = storedEvent(46, man);
    // The same witness is put on both events, so a dialog working on the wrong editor would find a
    // matching row there and the mistake would show in that editor's lists.
    for (int id : {idA, idB})
        exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 23, ?)"), {{{}, id}, {{}, w}});
    TfmEvenPers a;
    a.fHeld = false;
    a.LoadEvent(idA);
    TfmEvenPers b;
    b.fHeld = false;
    b.LoadEvent(idB);
    // The handler is queued before the click and runs in place of the dialog's modal loop. The
    // cast is unchecked: it relies on the next modal dialog being the participants dialog.
    modals.push([&](QDialog& d) {
        auto& m = static_cast<TfmEvenMembers&>(d);
        EXPECT_EQ(m.grdMem->rowCount(), 1);
        answer(ui::Button::Yes);
        m.bnDelMemClick();
        EXPECT_EQ(m.grdMem->rowCount(), 0);
        m.accept();
        return m.result();
    });
    b.bnOtherMemberClick();
    EXPECT_TRUE(b.dxMem.empty());
    // The accepted removal moves the stored participant from the list of b to its list of rows to
    // delete, and marks b as changed. The lists and the flag of a stay as loaded.
    EXPECT_EQ(b.dxMemDelete.size(), 1u);
    EXPECT_EQ(a.dxMem.size(), 1u);
    EXPECT_TRUE(a.dxMemDelete.empty());
    EXPECT_TRUE(b.fModified);
    EXPECT_FALSE(a.fModified);
}

// ---- custom fields ----

TEST_F(EventEditorTest, CustomFieldsOfEveryKindSavedAndReopened)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    // Dictionary 6 reads its names from SPECIALITY, so record 7 gives the DICT field a text to
    // show. The record is deleted later to test a reference that leads nowhere.
    exec(QStringLiteral("INSERT OR REPLACE INTO SPECIALITY (SPECIALITY_ID, SPECIALITY_NAME) VALUES (7, 'Токарь')"));
    const int fText = field(46, QStringLiteral("TEXT"), 1);
    const int fBool = field(46, QStringLiteral("BOOL"), 2);
    const int fInt = field(46, QStringLiteral("INTEGER"), 3);
    const int fIntEmpty = field(46, QStringLiteral("INTEGER"), 4);
    const int fNum = field(46, QStringLiteral("NUMBER"), 5);
    const int fZero = field(46, QStringLiteral("NUMBER"), 6);
    const int fKept = field(46, QStringLiteral("NUMBER"), 7);
    const int fDict = field(46, QStringLiteral("DICT"), 8, 6);
    const int fMemo = field(46, QStringLiteral("MEMO"), 9);
    TfmEvenPers& e = openNew(46, man);
    // Apostrophes would break an SQL statement put together from text, so this value shows that it
    // reaches the database intact.
    static_cast<QLineEdit*>(editorOf(fText))->setText(QStringLiteral("O'Brien's"));
    static_cast<QCheckBox*>(editorOf(fBool))->setChecked(true);
    static_cast<QLineEdit*>(editorOf(fInt))->setText(QStringLiteral("42"));
    static_cast<QLineEdit*>(editorOf(fNum))->setText(QStringLiteral("12.3456"));
    static_cast<QLineEdit*>(editorOf(fZero))->setText(QStringLiteral("0.00"));
    static_cast<QLineEdit*>(editorOf(fKept))->setText(QStringLiteral("1234.5"));
    e.setDictValue(editorOf(fDict), 7);
    static_cast<QPlainTextEdit*>(editorOf(fMemo))->setPlainText(QStringLiteral("строка 1\nстрока 2"));
    ASSERT_TRUE(okEvent());
    const int id = e.fEvenId;
    // The column name is put into the statement as text, since a name cannot be bound as a
    // parameter. Which column to ask depends on the kind: TEXT and BOOL use VALUE_TEXT, the
    // numbers and DICT use VALUE_NUMBER, and MEMO uses VALUE_MEMO.
    auto stored = [&](int f, const char* column) {
        return value(QStringLiteral("SELECT %1 FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_FIELD_ID = ?").arg(QLatin1String(column)),
                     {{{}, id}, {{}, f}});
    };
    EXPECT_EQ(stored(fText, "VALUE_TEXT").toString(), QStringLiteral("O'Brien's"));
    EXPECT_EQ(stored(fBool, "VALUE_TEXT").toString(), QStringLiteral("True"));
    EXPECT_EQ(stored(fInt, "VALUE_NUMBER").toInt(), 42);
    EXPECT_TRUE(stored(fIntEmpty, "VALUE_NUMBER").isNull());
    // Numbers are rounded to two decimals when saved, 12.3456 to 12.35. A zero is stored as null,
    // just like an empty input, so it comes back as an empty field below.
    EXPECT_DOUBLE_EQ(stored(fNum, "VALUE_NUMBER").toDouble(), 12.35);
    EXPECT_TRUE(stored(fZero, "VALUE_NUMBER").isNull());
    EXPECT_DOUBLE_EQ(stored(fKept, "VALUE_NUMBER").toDouble(), 1234.5);
    EXPECT_EQ(stored(fDict, "VALUE_NUMBER").toInt(), 7);
    EXPECT_EQ(stored(fMemo, "VALUE_MEMO").toString(), QStringLiteral("строка 1\nстрока 2"));

    TfmEvenPers& re = openStored(id);
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fText))->text(), QStringLiteral("O'Brien's"));
    EXPECT_TRUE(static_cast<QCheckBox*>(editorOf(fBool))->isChecked());
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fInt))->text(), QStringLiteral("42"));
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fIntEmpty))->text(), QString());
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fNum))->text(), QStringLiteral("12.35"));
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fZero))->text(), QString());
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fDict))->text(), QStringLiteral("Токарь"));
    // A second save keeps one row per field; a vanished record loads empty and saves none.
    exec(QStringLiteral("DELETE FROM SPECIALITY WHERE SPECIALITY_ID = 7"));
    TfmEvenPers& third = openStored(id);
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(fDict))->text(), QString());
    // Nothing was edited, and OK on an unchanged event writes nothing, so the change is declared
    // by hand to get a real second save.
    third.markChanged();
    ASSERT_TRUE(okEvent());
    // There must be one value row for each field of the type, including the empty ones. Rows added
    // beside the old ones would make the first count larger.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(),
              value(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 46")).toInt());
    EXPECT_TRUE(stored(fDict, "VALUE_NUMBER").isNull());
    Q_UNUSED(re);
}

TEST_F(EventEditorTest, BoolLoadsCheckedOnlyForTrue)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int f = field(46, QStringLiteral("BOOL"), 1);
    const int id = storedEvent(46, man);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, ?, 'true')"), {{{}, id}, {{}, f}});
    openStored(id);
    // The editor stores a ticked box as "True". The lower-case spelling is not taken as ticked, so
    // the comparison depends on case.
    EXPECT_FALSE(static_cast<QCheckBox*>(editorOf(f))->isChecked());
}

TEST_F(EventEditorTest, NumbersRoundHalfToEvenInTheCLocale)
{
    // The case 0.125 can be held exactly in binary, so it is a true tie between 0.12 and 0.13 and
    // goes to the even digit, 0.12. Zero in any spelling and an empty text give no value at all,
    // while a negative number is kept.
    struct Case {
        const char* text;
        std::optional<double> stored;
    } cases[] = {{"12.3456", 12.35}, {"0", std::nullopt}, {"0.00", std::nullopt}, {"", std::nullopt},
                 {"1234.5", 1234.5}, {"0.125", 0.12}, {"-2.5", -2.5}};
    const QLocale saved;
    // Russian writes decimals with a comma. The texts here use a point and must give the same
    // numbers under both default locales.
    for (const char* locale : {"C", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Case& c : cases) {
            const auto v = TfmEvenPers::numberValue(QString::fromLatin1(c.text));
            ASSERT_EQ(v.has_value(), c.stored.has_value()) << c.text;
            if (v) {
                EXPECT_DOUBLE_EQ(*v, *c.stored) << c.text;
            }
        }
    }
    QLocale::setDefault(saved);
    // A lone minus sign passes for neither a number nor an empty field: it raises an error instead
    // of being stored as null.
    EXPECT_THROW(TfmEvenPers::numberValue(QStringLiteral("-")), Error);
}

TEST_F(EventEditorTest, ReferenceRecordFillsOnlyFieldsOfItsKind)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO REWARD (REWARD_ID, REWARD_NAME) VALUES (3, 'Орден')"));
    const int reward = field(46, QStringLiteral("DICT"), 1, 1);
    const int church = field(46, QStringLiteral("DICT"), 2, 8);
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    // Opens the event from record 3 of dictionary 1, without a person. The field tied to
    // dictionary 1 is filled with that record and its selection button is disabled; the field tied
    // to dictionary 8 stays empty and is saved as null.
    TfmEvenPers& e = openNew(46, -1, 1, 3);
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(reward))->text(), QStringLiteral("Орден"));
    EXPECT_FALSE(editorOf(reward)->findChild<QAction*>(QStringLiteral("bnDict"))->isEnabled());
    EXPECT_EQ(static_cast<QLineEdit*>(editorOf(church))->text(), QString());
    // The event was opened without a person, so a main participant has to be entered before OK can
    // succeed.
    e.setMainMember(1, man, QStringLiteral("Орлов"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = ?"), {{{}, reward}}).toInt(), 3);
    EXPECT_TRUE(value(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = ?"), {{{}, church}}).isNull());
}

// ---- refusals and the fixed types ----

TEST_F(EventEditorTest, ManualBirthsAndWeddingsAreRefused)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int woman = addPerson(QStringLiteral("Орлова"), QStringLiteral("F"));
    for (int type : {67, 83}) {
        // Read after the persons are added, so that the refused OK alone is measured.
        const qint64 before = changes();
        answer(ui::Button::Ok);
        TfmEvenPers& e = openNew(type, man);
        // The wedding has a second main role. It is filled where it is shown, so that the refusal
        // comes from the type and not from a missing participant.
        if (!e.lcEvenPersItemMM2->isHidden())
            e.setMainMember(2, woman, QStringLiteral("Орлова"));
        EXPECT_FALSE(okEvent()) << type;
        EXPECT_EQ(changes(), before);
        ASSERT_FALSE(messages.asked().empty());
        EXPECT_EQ(messages.asked().back().icon, ui::Icon::Warning);
        EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnManualBirthWedd));
    }
}

TEST_F(EventEditorTest, FrequencyLimitOfTheType)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    storedEvent(46, man);
    // The person already has one event of type 46. A limit of 1 therefore refuses another, a limit
    // of 2 lets it through, and both 0 and null mean that there is no limit.
    struct Case {
        QVariant count;
        bool saves;
    } cases[] = {{1, false}, {0, true}, {QVariant(QMetaType::fromType<int>()), true}, {2, true}};
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = ? WHERE EVEN_TYPE_ID = 46"), {{{}, c.count}});
        const int events = count(QStringLiteral("PERS_EVEN"));
        if (!c.saves)
            answer(ui::Button::Ok);
        openNew(46, man);
        EXPECT_EQ(okEvent(), c.saves) << c.count.toString().toStdString();
        if (!c.saves) {
            EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), events);
            EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sEventFreqExceeded));
            EXPECT_EQ(messages.asked().back().caption, GetUIString(LocRes::sError));
        } else {
            // Removes the event just saved, so each case starts again with one. The participant
            // rows go first: once the event is gone, MAX would point to the original event and
            // take its participants away.
            exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = (SELECT MAX(PERS_EVEN_ID) FROM PERS_EVEN)"));
            exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = (SELECT MAX(PERS_EVEN_ID) FROM PERS_EVEN)"));
        }
    }
    // Editing the stored event is not checked.
    exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = 1 WHERE EVEN_TYPE_ID = 46"));
    TfmEvenPers& e = openStored(value(QStringLiteral("SELECT MIN(PERS_EVEN_ID) FROM PERS_EVEN")).toInt());
    // With the limit at 1 and one event stored, a new event would be refused. Marking the stored
    // one as changed forces a real save, which has to succeed.
    e.markChanged();
    EXPECT_TRUE(okEvent());
}

TEST_F(EventEditorTest, DeathAndDivorceKeepPersonAndFamilyInStep)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int woman = addPerson(QStringLiteral("Орлова"), QStringLiteral("F"));
    const int fam = addFamily(man, woman);
    // A sorting row that has nothing to do with the death. It must be the one left when the
    // event's own rows are gone.
    exec(QStringLiteral("INSERT INTO EVEN_SORT (EVEN_ID, PREV_EVEN_ID) VALUES (900, 901)"));

    TfmEvenPers& death = openNew(69, man);
    type(death.edDate, QStringLiteral("1905"));
    ASSERT_TRUE(okEvent());
    const int deathId = death.fEvenId;
    EXPECT_EQ(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, man}}).toInt(), 0);
    const QVariant deathDate = value(QStringLiteral("SELECT DEAD_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, man}});
    EXPECT_FALSE(deathDate.isNull());
    // The event is named once as the row's event and once as the previous one. Deleting the event
    // has to remove both rows, which brings the table back to a count of 1.
    exec(QStringLiteral("INSERT INTO EVEN_SORT (EVEN_ID, PREV_EVEN_ID) VALUES (?, 5), (6, ?)"), {{{}, deathId}, {{}, deathId}});
    ASSERT_TRUE(DeleteEvenPers(deathId, true));
    EXPECT_NE(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, man}}).toInt(), 0);
    EXPECT_TRUE(value(QStringLiteral("SELECT DEAD_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, man}}).isNull());
    EXPECT_EQ(count(QStringLiteral("EVEN_SORT")), 1);
    // The death's date goes with it: nothing else names it any more.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DATES WHERE DATE_ID = ?"), {{{}, deathDate}}).toInt(), 0);
    for (const char* t : {"PERS_EVEN", "PERS_EVEN_MEM", "PERS_EVEN_HIST", "PERS_EVEN_VALUE"})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_EVEN_ID = ?").arg(QLatin1String(t)), {{{}, deathId}}).toInt(), 0) << t;

    TfmEvenPers& divorce = openNew(85, man);
    divorce.setMainMember(2, woman, QStringLiteral("Орлова"));
    type(divorce.edDate, QStringLiteral("1910"));
    ASSERT_TRUE(okEvent());
    const int divId = divorce.fEvenId;
    EXPECT_EQ(value(QStringLiteral("SELECT IS_RAZVOD FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt(), 1);
    const QVariant razDate = value(QStringLiteral("SELECT DATE_RAZ_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}});
    EXPECT_FALSE(razDate.isNull());
    ASSERT_TRUE(DeleteEvenPers(divId, true));
    EXPECT_EQ(value(QStringLiteral("SELECT IS_RAZVOD FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt(), 0);
    // Deleting the divorce clears the family's flag but leaves its divorce date, unlike a death,
    // whose date is taken from the person as well.
    EXPECT_EQ(value(QStringLiteral("SELECT DATE_RAZ_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}), razDate);
}

TEST_F(EventEditorTest, EditedBirthAndWeddingUpdatePersonAndFamily)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int woman = addPerson(QStringLiteral("Орлова"), QStringLiteral("F"));
    const int fam = addFamily(man, woman);
    const int birth = storedEvent(67, man);
    TfmEvenPers& b = openStored(birth);
    type(b.edDate, QStringLiteral("1880"));
    ASSERT_TRUE(okEvent());
    // The person's birth date must be the same date record as the event's, so the two ids are
    // compared and not the texts.
    EXPECT_EQ(value(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, man}}),
              value(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, birth}}));
    const int wedding = storedEvent(83, man, woman);
    TfmEvenPers& w = openStored(wedding);
    type(w.edDate, QStringLiteral("1900"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT DATE_START_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}),
              value(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, wedding}}));
    // A second main role never filled is filled now: its row and PERS_ID2 are written.
    const int civil = storedEvent(84, man);
    TfmEvenPers& c = openStored(civil);
    EXPECT_TRUE(c.bnMainMember2->isEnabled());
    // The event was stored with one participant, so the second role has no row yet. Saving has to
    // insert that row and fill PERS_ID2, not merely update something that exists.
    c.setMainMember(2, woman, QStringLiteral("Орлова"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT PERS_ID2 FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, civil}}).toInt(), woman);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = 40"), {{{}, civil}}).toInt(), 1);
}

// A birth or burial saved here runs the living rule for its person.
TEST_F(EventEditorTest, SavedBirthOrBurialRunsTheLivingRule)
{
    struct Case {
        const char* date;
        bool living;
    };
    // Each case uses a new person with a stored birth, which the editor may change although it
    // refuses new ones. An approximate date works like an exact one: "abt 1880" makes the person
    // not living, just as 1850 does, while 1990 leaves the person living.
    for (const Case& k : {Case{"1850", false}, Case{"abt 1880", false}, Case{"1990", true}}) {
        const int man = addPerson(QStringLiteral("Born %1").arg(QLatin1String(k.date)), QStringLiteral("M"));
        TfmEvenPers& b = openStored(storedEvent(67, man));
        type(b.edDate, QString::fromLatin1(k.date));
        ASSERT_TRUE(okEvent()) << k.date;
        EXPECT_EQ(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, man}}).toInt() != 0, k.living) << k.date;
    }
    const int buried = addPerson(QStringLiteral("Buried"), QStringLiteral("M"));
    TfmEvenPers& burial = openNew(58, buried);
    // The burial in 2001 is later than the 1990 birth that left its person living, yet this person
    // ends up as not living.
    type(burial.edDate, QStringLiteral("2001"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, buried}}).toInt(), 0);
}

// ---- failures ----

TEST_F(EventEditorTest, FailedSaveLeavesEverythingAndOkAfterwardsWritesOnce)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int witness = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    // The trigger refuses only a participant with role 23. The event, its date, its place and its
    // main participant would be accepted, so the failure comes from one part of a larger save.
    exec(QStringLiteral("CREATE TRIGGER fail_mem BEFORE INSERT ON PERS_EVEN_MEM WHEN NEW.EVEN_TYPE_MEM_ID = 23 BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    TfmEvenPers& e = openNew(46, man);
    type(e.edDate, QStringLiteral("1905"));
    e.edPlace->setText(QStringLiteral("Тверь"));
    // The text was set by code and not typed, so the flag is set by hand to have the place treated
    // as edited.
    e.edPlace->PlaceData.Modified = 1;
    e.addParticipant(23, witness, QStringLiteral("Свидетелев"));
    const int dates = count(QStringLiteral("DATES")), places = count(QStringLiteral("PLACE"));
    expectReport();
    EXPECT_FALSE(okEvent());
    EXPECT_EQ(reports.size(), 1);
    // The refused row has to undo the whole save: no event, no date and no place remain. The
    // editor keeps its participant and its id of -1, so the next OK inserts a new event instead of
    // updating one that was rolled back.
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 0);
    EXPECT_EQ(count(QStringLiteral("DATES")), dates);
    EXPECT_EQ(count(QStringLiteral("PLACE")), places);
    EXPECT_EQ(e.dxMem.size(), 1u);
    EXPECT_EQ(e.fEvenId, -1);
    exec(QStringLiteral("DROP TRIGGER fail_mem"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    EXPECT_EQ(count(QStringLiteral("DATES")), dates + 1);
    // The main participant and the witness, each once; leftovers of the first attempt would raise
    // the count.
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_MEM")), 2);
}

// ---- the picture ----

TEST_F(EventEditorTest, PictureScaledAsStored)
{
    // Landscape pictures are brought to a width of 400 and the others to a height of 600. For 1200
    // by 800 the height is 800 * 400 / 1200 = 266.67, cut to 266. The 500 by 500 square thus grows
    // to 600 by 600, while 300 by 200 and 400 by 400 stay as they are.
    struct Case {
        QSize in, out;
    } cases[] = {{{1200, 800}, {400, 266}}, {{800, 1200}, {400, 600}}, {{500, 500}, {600, 600}}, {{300, 200}, {300, 200}}, {{400, 400}, {400, 400}}};
    for (const Case& c : cases) {
        // The picture is encoded and decoded again, so the size checked is that of the bytes to be
        // stored.
        const QImage stored = image::decode(TfmEvenPers::encodeEventPicture(picture(c.in.width(), c.in.height()), 80));
        EXPECT_EQ(stored.size(), c.out) << c.in.width() << "x" << c.in.height();
    }
}

TEST_F(EventEditorTest, PicturePoliciesOfTheRecordKinds)
{
    // The same scheme with other limits: a width of 250 for landscape, a height of 375 for the
    // others, so 300 by 300 grows to 375 by 375. Raw leaves the size alone.
    struct Case {
        PictureStore policy;
        QSize in, out;
    } cases[] = {{PictureStore::Jpeg250, {1000, 500}, {250, 125}}, {PictureStore::Jpeg250, {300, 300}, {375, 375}},
                 {PictureStore::Jpeg250, {200, 100}, {200, 100}}, {PictureStore::Raw, {1000, 500}, {1000, 500}}};
    for (const Case& c : cases)
        EXPECT_EQ(storedPictureSize(c.in, c.policy), c.out) << c.in.width() << "x" << c.in.height();
    const QByteArray png = encodedPicture(picture(30, 20), "PNG");
    // With the raw policy the original file's bytes are passed on unchanged and the picture is not
    // encoded again.
    EXPECT_EQ(storedPicture(picture(30, 20), png, PictureStore::Raw, 80), png);
}

TEST_F(EventEditorTest, PictureFromAProjectDocumentWhoseFileIsGone)
{
    const QByteArray preview = image::encodeJpeg(picture(64, 48), 80);
    // The path leads to no file, so the picture has to come from the preview stored with the
    // document; its size of 64 by 48 identifies it below.
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO, ALBUM_ID) VALUES ('Фото', '/nonexistent/photo.jpg', 'JPG', ?, 1)"),
         {{{}, preview}});
    const int doc = static_cast<int>(conn().lastInsertId());
    TfmEvenPers& e = openNew(46);
    modals.push([doc](QDialog& d) {
        auto& s = static_cast<TfmSearch&>(d);
        s.selectKey(doc);
        s.accept();
        return s.result();
    });
    e.bnImgSelectClick();
    EXPECT_TRUE(e.fHasPicture);
    EXPECT_EQ(e.fPicture.size(), QSize(64, 48));
    EXPECT_TRUE(e.bnFotoSaveAs->isEnabled());
    // Save As writes the picture's own bytes.
    const QString out = tempDir->path() + QStringLiteral("/saved.jpg");
    messages.answer(out);
    e.bnFotoSaveAs->trigger();
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared byte by byte: the saved file must be the preview itself, since encoding a JPEG
    // again would in general give other bytes.
    EXPECT_EQ(saved.readAll(), preview);
}

TEST_F(EventEditorTest, PictureWrittenOnlyWhenChangedAndRemovedAsNull)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    TfmEvenPers& e = openNew(46, man);
    EXPECT_FALSE(e.bnFotoDelete->isEnabled());
    e.setPicture(picture(600, 300));
    EXPECT_TRUE(e.bnFotoDelete->isEnabled());
    ASSERT_TRUE(okEvent());
    const int id = e.fEvenId;
    const QByteArray bytes = value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toByteArray();
    ASSERT_FALSE(bytes.isEmpty());
    TfmEvenPers& notes = openStored(id);
    EXPECT_TRUE(notes.fHasPicture);
    type(notes.edNotes, QStringLiteral("заметка"));
    ASSERT_TRUE(okEvent());
    // After an edit of the notes alone the picture column must hold the same bytes, so the loaded
    // picture was not scaled or encoded a second time.
    EXPECT_EQ(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toByteArray(), bytes);
    TfmEvenPers& removed = openStored(id);
    // Deleting the picture asks first. No keeps it; after Yes and a save the column is null, not
    // an empty value.
    answer(ui::Button::No);
    removed.bnFotoDelete->trigger();
    EXPECT_TRUE(removed.fHasPicture);
    answer(ui::Button::Yes);
    removed.bnFotoDelete->trigger();
    ASSERT_TRUE(okEvent());
    EXPECT_TRUE(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).isNull());
    EXPECT_FALSE(openStored(id).fHasPicture);
}

// ---- single edits persist ----

TEST_F(EventEditorTest, SingleEditsAreStored)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int id = storedEvent(46, man);
    const int w = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    // Each edit in this test is the single change before its OK, so a control that failed to mark
    // the event as changed would have its edit dropped without a word.
    openStored(id).bnResnItems[2]->trigger();
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT RESN FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), 2);
    EXPECT_EQ(openStored(id).fResn, 2);
    ev->edNotes->setPlainText(QStringLiteral("заметка"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toString(), QStringLiteral("заметка"));
    openStored(id).addParticipant(23, w, QStringLiteral("Свидетелев"));
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(openStored(id).dxMem.size(), 1u);
    // Three edits were saved one by one, and each save adds one history row with action 1. The
    // event was stored by SQL, so no creation row is among them.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_HIST WHERE PERS_EVEN_ID = ? AND ACTION_ID = 1"), {{{}, id}}).toInt(), 3);
}

// ---- documents ----

TEST_F(EventEditorTest, DocumentsOfTheEvent)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_NAME, FILE_EXT, ALBUM_ID) VALUES ('Аттестат', 'att', 'JPG', 1)"));
    const int doc = static_cast<int>(conn().lastInsertId());
    const QByteArray thumb = image::encodeJpeg(picture(150, 90), 80);
    exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ? WHERE DOC_ID = ?"), {{{}, thumb}, {{}, doc}});
    TfmEvenPers& e = openNew(46, man);
    // Nothing stored: the gallery with items of 120 pixels.
    EXPECT_EQ(e.documents->typeView(), 2);
    EXPECT_EQ(e.documents->dxGalleryControl->iconSize(), QSize(120, 120));
    EXPECT_TRUE(e.documents->addDocument(doc));
    // A document already linked is refused, so the event gets one link to it.
    EXPECT_FALSE(e.documents->addDocument(doc));
    // Position 1 gives a list with small icons, 2 a gallery with items of 80 pixels, and 7 shows
    // the picture at its own size, here the 150 by 90 of the stored preview.
    struct Case {
        int position;
        QSize icon;
        QListView::ViewMode mode;
    } cases[] = {{1, {32, 32}, QListView::ListMode}, {2, {80, 80}, QListView::IconMode}, {7, {150, 90}, QListView::IconMode}};
    for (const Case& c : cases) {
        e.documents->setGalleryItemSize(c.position);
        // Both sides are raised to at least 48 by 48 before they are compared, so for position 1
        // any icon size up to 48 passes as 32. The larger sizes are compared as they are.
        EXPECT_EQ(e.documents->dxGalleryControl->iconSize().expandedTo(QSize(48, 48)), c.icon.expandedTo(QSize(48, 48))) << c.position;
        EXPECT_EQ(e.documents->dxGalleryControl->viewMode(), c.mode) << c.position;
    }
    e.documents->setTypeView(1);
    ASSERT_TRUE(okEvent());
    const int id = e.fEvenId;
    EXPECT_EQ(value(QStringLiteral("SELECT DOC_ID FROM PERS_EVEN_DOC WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), doc);
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmEvenPersV2"), false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("EvenDoc_TypeView")), 1);
    // The last position set in the loop is the one stored.
    EXPECT_EQ(reg.readInteger(QStringLiteral("GalleryItemSizeEvenDoc")), 7);

    // Removing the link keeps the document; deleting it takes the row along, at the save only.
    TfmEvenPers& again = openStored(id);
    EXPECT_EQ(again.documents->typeView(), 1);
    ASSERT_EQ(again.documents->dxDoc.size(), 1u);
    answer(ui::Button::Yes);
    again.documents->unlinkCurrent(true);
    // The removal was confirmed, but the document is still there: it waits in the editor and is
    // carried out by the OK below.
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_DOC WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, doc}}).toInt(), 0);
}

TEST_F(EventEditorTest, FailingDocumentDeletionIsReportedAndTheRestIsSaved)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_NAME, FILE_EXT, ALBUM_ID) VALUES ('Аттестат', 'att', 'JPG', 1)"));
    const int doc = static_cast<int>(conn().lastInsertId());
    const int id = storedEvent(46, man);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, id}, {{}, doc}});
    // Makes any deletion of a document fail, while the event and its link can still be changed.
    exec(QStringLiteral("CREATE TRIGGER keep_doc BEFORE DELETE ON DOC BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    TfmEvenPers& e = openStored(id);
    answer(ui::Button::Yes);
    e.documents->unlinkCurrent(true);
    e.edNotes->setPlainText(QStringLiteral("заметка"));
    expectReport();
    // The failed deletion is reported but does not undo the save: the notes are stored and the
    // link is gone, and just the document itself remains.
    ASSERT_TRUE(okEvent());
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toString(), QStringLiteral("заметка"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_DOC WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, doc}}).toInt(), 1);
}

TEST_F(EventEditorTest, GridHeaderMenusTakeTheAutoWidthCommand)
{
    TfmEvenPers& e = openNew(46);
    QMenu* extended = nullptr;
    // The service is a hook shared by all editors. The test puts in its own function to get hold
    // of the menu and to see which grid it was opened for.
    editorServices().extendGridHeaderMenu = [&](QMenu* menu, QAbstractItemView* view) {
        extended = menu;
        EXPECT_EQ(view, e.documents->grdDoc);
    };
    e.showGridHeaderMenu(e.documents->grdDoc, QPoint(5, 5));
    // Removed before the first ASSERT, because the function refers to local variables of this test
    // and must not outlive them if the test ends early.
    editorServices().extendGridHeaderMenu = nullptr;
    ASSERT_TRUE(extended);
    // The menu has one entry for each column, and switching the first one hides the first column.
    // The menu is still there after the call has returned, so its entries can be used here.
    EXPECT_EQ(extended->actions().size(), e.documents->grdDoc->columnCount());
    extended->actions().first()->toggle();
    EXPECT_TRUE(e.documents->grdDoc->horizontalHeader()->isSectionHidden(0));
    extended->close();
}

// ---- the whole path ----

TEST_F(EventEditorTest, MainPathThroughShowEvenPers)
{
    const int man = addPerson(QStringLiteral("Орлов"), QStringLiteral("M"));
    const int w = addPerson(QStringLiteral("Свидетелев"), QStringLiteral("M"));
    // This handler stands in for the editor's modal loop, with the editor already prepared by
    // ShowEvenPers. It queues another handler for the search window that the type button opens;
    // that one has to be in place before the click.
    modals.push([&](QDialog& d) {
        auto& e = static_cast<TfmEvenPers&>(d);
        EXPECT_TRUE(e.bnEvenType->isEnabled());
        modals.push([](QDialog& s) {
            auto& search = static_cast<TfmSearch&>(s);
            search.selectKey(46);
            search.accept();
            return search.result();
        });
        e.edEvenTypePropertiesButtonClick();
        EXPECT_EQ(e.fEvenTypeId, 46);
        e.addParticipant(23, w, QStringLiteral("Свидетелев"));
        type(e.edDate, QStringLiteral("1905"));
        e.edPlace->setText(QStringLiteral("Тверь"));
        e.edPlace->PlaceData.Modified = 1;
        e.accept();
        return e.result();
    });
    int id = -1;
    ASSERT_TRUE(ShowEvenPers(0, 0, man, -1, -1, id));
    ASSERT_GT(id, 0);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    // The main participant given by the caller and the witness added in the editor.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_HIST WHERE PERS_EVEN_ID = ?"), {{{}, id}}).toInt(), 1);
    EXPECT_FALSE(value(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).isNull());
    EXPECT_FALSE(value(QStringLiteral("SELECT PLACE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}}).isNull());
    TfmEvenPers& re = openStored(id);
    EXPECT_EQ(re.edDate->text(), QStringLiteral("1905"));
    EXPECT_EQ(re.edPlace->text(), QStringLiteral("Тверь"));
    EXPECT_EQ(re.edMainMember1->text(), QStringLiteral("Орлов"));
    ASSERT_EQ(re.dxMem.size(), 1u);
    ASSERT_TRUE(DeleteEvenPers(id, true));
    for (const char* t : {"PERS_EVEN", "PERS_EVEN_MEM", "PERS_EVEN_HIST"})
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_EVEN_ID = ?").arg(QLatin1String(t)), {{{}, id}}).toInt(), 0) << t;
}

// ---- the guarded delete ----

TEST_F(EventEditorTest, GuardedDeleteStopsAtTheFirstGuardThatFindsARow)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO REWARD (REWARD_ID, REWARD_NAME) VALUES (3, 'Орден')"));
    // Both guards find the same row, so the text of the question tells which one stopped the
    // deletion: just the first message may appear, and the deleting function must not run.
    const std::vector<DeleteGuard> guards{
        {QStringLiteral("SELECT 1 FROM REWARD WHERE REWARD_ID = ?"), {{{}, 3}}, QStringLiteral("первая")},
        {QStringLiteral("SELECT 1 FROM REWARD WHERE REWARD_ID = ?"), {{{}, 3}}, QStringLiteral("вторая")}};
    bool ran = false;
    answer(ui::Button::Ok);
    EXPECT_FALSE(deleteWithGuards(guards, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("первая"));
    EXPECT_EQ(messages.asked()[0].icon, ui::Icon::Warning);
    // No guard finds a row: the deletes run; a failure rolls all of them back.
    const std::vector<DeleteGuard> none{{QStringLiteral("SELECT 1 FROM REWARD WHERE REWARD_ID = ?"), {{{}, 99}}, QStringLiteral("x")}};
    answer(ui::Button::Ok);
    // The function deletes the row and then fails. The row has to be back afterwards, and the
    // message names both the record and the error text.
    EXPECT_FALSE(deleteWithGuards(none, [&] {
        exec(QStringLiteral("DELETE FROM REWARD WHERE REWARD_ID = 3"));
        throw Error(QStringLiteral("broken"));
    }, QStringLiteral("Орден")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM REWARD WHERE REWARD_ID = 3")).toInt(), 1);
    EXPECT_EQ(messages.asked().back().text, text::Format(GetUIString(LocRes::sErrorDelete), {QStringLiteral("Орден"), QStringLiteral("broken")}));
    // Run again without the error, the same deletion returns true and the row is gone for good.
    EXPECT_TRUE(deleteWithGuards(none, [&] { exec(QStringLiteral("DELETE FROM REWARD WHERE REWARD_ID = 3")); }));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM REWARD WHERE REWARD_ID = 3")).toInt(), 0);
}

} // namespace kl::test
