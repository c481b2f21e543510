// The template dialogs without exec(): the settings dialog's modes and save
// rules, the background picture choice, the new-template and font dialogs, the
// template manager; and their windows as a user sees them (build/screenshots).
#include "ChartFixture.h"

#include "charts/templates/TemplateDialogs.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmTempl.h"
#include "charts/templates/TfmTreeSetup.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "support/ProjectFixture.h"
#include "support/web/WebStandIn.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// A dialog's picture is taken once it is on the screen.
void waitShown(QWidget* w)
{
    // A window that is not exposed in time counts as a failure, but the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->objectName().toStdString();
}

// Writes into a screenshots folder beside the binary folder, creating it if needed. Qt takes the
// image format from the suffix of the name, so a name needs one, such as ".png".
void saveShot(QWidget* w, const char* name)
{
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name))) << name;
}

} // namespace

// Opens the settings dialog against a host whose pointers lead to the fixture's own tab and line
// settings, so a test sees what the dialog hands back by reading those members. Template rows are
// read through master, and each reported save lands in savedCalls.
class TemplateDialogsTest : public ChartTest {
public:
    // The base goes first, since the data module, master and person() are used right after it.
    void SetUp() override
    {
        ChartTest::SetUp();
        // Connects the data module to the database file behind master, so that what a dialog saves
        // can be read back by m(), row() and templates().
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        root = person(QStringLiteral("Root"), "M", 1950);
        tab.PersID = root;
        tab.OrderType = 1;
        host.tab = &tab;
        host.lineStyle = &lineStyle;
        host.vShift = &vShift;
        host.radius = &radius;
        host.chartW = 500;
        host.chartH = 300;
        host.titleHeight = 40;
        // Keeps the template's id and whether it was inserted, so a test can tell a new copy from
        // an update.
        host.saved = [this](int id, bool inserted) { savedCalls << qMakePair(id, inserted); };
    }
    void TearDown() override
    {
        removeOutputRunFolder();
        ChartTest::TearDown();
    }
    // Mode 1 edits the template and mode 0 starts a copy of it. load() takes the id in a different
    // place for each: open(1, 76) gives load(76, -1, ...), open(0, 76) gives load(-1, 76, ...).
    // The chart kind is set on the tab before the dialog is made. The dialog is returned loaded
    // but not shown, and the caller owns it.
    std::unique_ptr<TfmTreeSetup> open(int mode, int templ, int kind = 0)
    {
        tab.TreeType = kind;
        auto d = std::make_unique<TfmTreeSetup>(host, mode, kind);
        d->load(mode == 1 ? templ : -1, mode == 0 ? templ : -1, TBackData());
        return d;
    }
    QVariant m(const QString& sql, const db::Params& p = {}) { return master.scalar(sql, p); }
    // The whole row as text in column order, or an empty list if there is no such template. Tests
    // use it both to see that a row is unchanged and to see that it is gone.
    QStringList row(int id)
    {
        db::Statement st(master, QStringLiteral("SELECT * FROM TEMPL WHERE TEMPL_ID = ?"));
        st.bind(1, id);
        QStringList out;
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                out << st.value(i).toString();
        return out;
    }
    // A changed count means an insert or a delete; a save in place leaves it alone.
    int templates() { return m(QStringLiteral("SELECT COUNT(*) FROM TEMPL")).toInt(); }

    int root = 0;
    // Line settings the dialog reaches through the host's pointers. They start at values the save
    // test moves away from: style 0 to 1, shift 6 to 12.
    int lineStyle = 0, vShift = 6, radius = 10;
    TreeSetupHost host;
    QList<QPair<int, bool>> savedCalls;
};

// Follows one template from its making to a failed save: copied from a built-in one, copied again
// under a blank name, updated in place, then saved while the database refuses. Later steps build
// on the rows and line settings left by earlier ones.
TEST_F(TemplateDialogsTest, ModesNamesAndSaves)
{
    // Taken before any save, to show later that the built-in row was not touched.
    const QStringList builtIn = row(76);
    {
        // A built-in template is saved as a named copy in "My templates".
        auto d = open(1, 76);
        EXPECT_EQ(d->bnOk->text(), QStringLiteral("Save As ..."));
        EXPECT_FALSE(d->edTemplName->isEnabled());
        EXPECT_FALSE(d->cbCategory->isEnabled());
        d->edCardWidth->setValue(177);
        ui::ScriptedModals modals;
        int preselected = 0;
        // Plays the user in the dialog that FormCloseQuery opens. The preselected category is read
        // before anything is entered, and the cast to a reference throws if some other dialog
        // turns up.
        modals.push([&](QDialog& dlg) {
            auto& n = dynamic_cast<TfmNewTempl&>(dlg);
            preselected = n.category();
            n.edTemplName->setText(QStringLiteral("Мой"));
            return int(QDialog::Accepted);
        });
        const int before = templates();
        // Asks the dialog to close as OK would: it saves and returns true if the window may close.
        // Afterwards templId() is the id of the new copy, not 76.
        ASSERT_TRUE(d->FormCloseQuery());
        EXPECT_EQ(preselected, kUserCategory);
        EXPECT_EQ(templates(), before + 1);
        const TemplateRow saved = TemplateRow::load(master, d->templId());
        EXPECT_EQ(saved.TEMPL_NAME, QStringLiteral("Мой"));
        // The typed name goes into both name columns.
        EXPECT_EQ(saved.TEMPL_NAME_EN, QStringLiteral("Мой"));
        EXPECT_EQ(saved.CAT_ID, kUserCategory);
        EXPECT_EQ(saved.CARD_WIDTH, 177);
        EXPECT_EQ(row(76), builtIn);
        ASSERT_EQ(savedCalls.size(), 1);
        EXPECT_EQ(savedCalls.front(), qMakePair(d->templId(), true));

        // Cancelling the new-template dialog saves nothing and keeps the dialog open.
        auto again = open(1, 76);
        modals.push([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(again->FormCloseQuery());
        EXPECT_EQ(templates(), before + 1);
    }
    // The dialog that made the copy is out of scope here, so the copy is found as the highest id;
    // it is the only template added so far.
    const int mine = m(QStringLiteral("SELECT MAX(TEMPL_ID) FROM TEMPL")).toInt();

    // Copy mode: "Copy " + the name, category 6, "Save"; a blank name is refused.
    auto copy = open(0, mine);
    EXPECT_EQ(copy->edTemplName->text(), QStringLiteral("Copy Мой"));
    EXPECT_EQ(copy->cbCategory->currentData().toInt(), kUserCategory);
    EXPECT_EQ(copy->bnOk->text(), QStringLiteral("Save"));
    // Spaces alone must count as no name.
    copy->edTemplName->setText(QStringLiteral("   "));
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Ok);
    const int before = templates();
    EXPECT_FALSE(copy->FormCloseQuery());
    EXPECT_EQ(dialogs.asked().back().text, QStringLiteral("Please enter a value"));
    EXPECT_EQ(templates(), before);

    // A user template updates in place.
    auto edit = open(1, mine);
    EXPECT_EQ(edit->bnOk->text(), QStringLiteral("Save"));
    EXPECT_TRUE(edit->edTemplName->isEnabled());
    // An apostrophe would end a quoted SQL literal, so the name and the footer show that such text
    // is stored whole.
    edit->edTemplName->setText(QStringLiteral("O'Mine"));
    edit->edFooter->setPlainText(QStringLiteral("By O'Brien"));
    edit->cbLineStyle2->setChecked(true);
    edit->edVShiftLine->setValue(12);
    ASSERT_TRUE(edit->FormCloseQuery());
    // Still the count taken before the refused copy, so neither that attempt nor this update added
    // a row.
    EXPECT_EQ(templates(), before);
    EXPECT_EQ(edit->templId(), mine);
    EXPECT_EQ(TemplateRow::load(master, mine).TEMPL_NAME_EN, QStringLiteral("O'Mine"));
    EXPECT_EQ(TemplateRow::load(master, mine).FOOTER, QStringLiteral("By O'Brien"));
    // The second line style is stored as 1, since the styles count from 0.
    EXPECT_EQ(lineStyle, 1);
    EXPECT_EQ(vShift, 12);

    // A failing save: one error report, rows and the window's line settings unchanged.
    master.exec(QStringLiteral("CREATE TRIGGER fail_fields BEFORE INSERT ON CARD_FIELDS BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    // The trigger aborts as soon as a card field is inserted, so the save fails partway. Whatever
    // was written to TEMPL by then must be undone as well, which the name check below shows.
    auto failing = open(1, mine);
    failing->edTemplName->setText(QStringLiteral("Never"));
    failing->cbLineStyle3->setChecked(true);
    ui::ScriptedModals modals;
    // The error report is a QDialog and so is answered here, not through the scripted message
    // boxes above.
    modals.push([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_FALSE(failing->FormCloseQuery());
    EXPECT_EQ(modals.shown(), 1) << "one error report";
    EXPECT_EQ(TemplateRow::load(master, mine).TEMPL_NAME, QStringLiteral("O'Mine"));
    // The third style was ticked, yet the value is still the 1 of the last good save: a failed
    // save must not reach the window's settings.
    EXPECT_EQ(lineStyle, 1);
}

// applyResults writes the display options to the tab and returns the rest through its arguments:
// the background, the tags of added card fields and whether the chart must be laid out again.
TEST_F(TemplateDialogsTest, ResultsForTheChartWindow)
{
    auto d = open(1, 76);
    d->addField(27);
    d->cbShowSpouse->setChecked(!tab.ShowSpouse);
    // The fixture starts with OrderType 1, so the 2 read below comes from this button.
    d->bnParentsDown->setChecked(true);
    d->cbStatCommon->setChecked(true);
    // No picture is chosen in the dialog, so the file name already in the caller's background has
    // to survive.
    TBackData back;
    back.ImageFile = QStringLiteral("keep.png");
    QStringList tags;
    bool layoutChanged = false;
    int id = 0;
    d->applyResults(back, tags, layoutChanged, id);
    EXPECT_EQ(tags, QStringList{QStringLiteral("27")});
    EXPECT_TRUE(layoutChanged);
    EXPECT_EQ(tab.OrderType, 2);
    EXPECT_TRUE(tab.ShowStatC);
    EXPECT_EQ(back.ImageFile, QStringLiteral("keep.png"));

    // Statistics and template settings alone are no new layout.
    auto other = open(1, 76);
    other->cbStatLevel->setChecked(!tab.ShowStatL);
    other->edCardWidth->setValue(99);
    // The same variables are passed again, still holding "27" and true from the first call, so
    // applyResults must reset both and not merely add to them.
    other->applyResults(back, tags, layoutChanged, id);
    EXPECT_FALSE(layoutChanged);
    EXPECT_TRUE(tags.isEmpty());
}

// The butterfly's partner controls: shown only for a root with several
// partners, in the order the chart was drawn, and written back on OK.
TEST_F(TemplateDialogsTest, ButterflyPartnerChoice)
{
    const int w1 = person(QStringLiteral("W1"), "F"), w2 = person(QStringLiteral("W2"), "F"),
              w3 = person(QStringLiteral("W3"), "F");
    // Each wife gets a family of her own with the root, which is what gives him several partners.
    for (int w : {w1, w2, w3})
        family(root, w);
    auto names = [](const TfmTreeSetup& d) {
        QStringList out;
        for (const auto& p : d.dxPartnersT5)
            out << p.PERS_NAME;
        return out;
    };
    // OK's results on the tab; whether the chart must be laid out again.
    auto applied = [](TfmTreeSetup& d) {
        TBackData back;
        QStringList tags;
        bool layoutChanged = false;
        int id = 0;
        d.applyResults(back, tags, layoutChanged, id);
        return layoutChanged;
    };
    tab.HasSeveralPartners = true;
    tab.PartnerMode = 2;
    tab.PartnerOrder = QStringLiteral("%1,%2").arg(w2).arg(w1); // W3 not drawn yet: last
    {
        auto d = open(1, 78, 5);
        EXPECT_TRUE(d->pnPartnersT5->isVisibleTo(d.get()));
        EXPECT_EQ(names(*d), (QStringList{QStringLiteral("W2"), QStringLiteral("W1"), QStringLiteral("W3")}));
        EXPECT_TRUE(d->rbT5_2->isChecked());
        EXPECT_TRUE(d->grdPartnerT5->isEnabled());
        EXPECT_FALSE(d->cbSelPartner->isEnabled());
        // W3 was put at the end by the dialog itself, and that alone does not count as a change by
        // the user.
        EXPECT_FALSE(d->partnersChanged());
        // Row 2 is W3. The moves give W2, W3, W1 and then W3, W2, W1. The current row must follow
        // the moved partner: if it stayed at 2, the second call would lift W1 instead.
        d->grdPartnerT5->setCurrentCell(2, 0);
        d->movePartner(-1);
        d->movePartner(-1);
        d->grdPartnerT5->setCurrentCell(0, 0);
        d->movePartner(-1); // the first row stays first
        EXPECT_EQ(names(*d), (QStringList{QStringLiteral("W3"), QStringLiteral("W2"), QStringLiteral("W1")}));
        EXPECT_TRUE(applied(*d));
        EXPECT_EQ(tab.PartnerMode, 2);
        // The stored order now lists all three partners, including W3, who was missing from it
        // when the dialog opened.
        EXPECT_EQ(tab.PartnerOrder, QStringLiteral("%1,%2,%3").arg(w3).arg(w2).arg(w1));
    }
    {
        // One partner chosen.
        auto d = open(1, 78, 5);
        // click() also emits the clicked signal, as a real click does; setChecked() would not.
        d->rbT5_1->click();
        EXPECT_TRUE(d->cbSelPartner->isEnabled());
        EXPECT_FALSE(d->grdPartnerT5->isEnabled());
        // Each entry carries the person's id as its data, so the choice does not depend on the
        // order of the list.
        d->cbSelPartner->setCurrentIndex(d->cbSelPartner->findData(w1));
        EXPECT_TRUE(applied(*d));
        EXPECT_EQ(tab.PartnerMode, 1);
        EXPECT_EQ(tab.PartnerID, w1);
    }
    // Without several partners, or on a card chart, nothing shows and nothing changes.
    for (const auto& [kind, several] : {std::pair{5, false}, std::pair{0, true}}) {
        // The two cases each miss one condition: kind 5 without several partners, and several
        // partners on kind 0. Mode 1 and W2 are set beforehand as values that applyResults must
        // leave alone.
        tab.HasSeveralPartners = several;
        tab.PartnerMode = 1;
        tab.PartnerID = w2;
        auto d = open(1, kind == 5 ? 78 : 76, kind);
        EXPECT_FALSE(d->pnPartnersT5->isVisibleTo(d.get())) << kind;
        EXPECT_FALSE(applied(*d)) << kind;
        EXPECT_EQ(tab.PartnerMode, 1);
        EXPECT_EQ(tab.PartnerID, w2);
    }
    // A root of neither sex has no partners to choose from.
    tab.HasSeveralPartners = true;
    exec(QStringLiteral("UPDATE PERS SET SEX = 'N' WHERE PERS_ID = ?"), {{{}, root}});
    EXPECT_TRUE(open(1, 78, 5)->dxPartnersT5.empty());
}

// The dialog opens where the user left it, at the size it had.
TEST_F(TemplateDialogsTest, DialogKeepsItsPlace)
{
    {
        auto d = open(1, 76);
        d->show();
        // Resized after show(), so that nothing done on opening can replace this size. The second
        // dialog is never resized and must come up with it.
        d->resize(1111, 777);
        d->reject();
    }
    auto again = open(1, 76);
    again->show();
    EXPECT_EQ(again->size(), QSize(1111, 777));
    again->reject();
}

TEST_F(TemplateDialogsTest, CardFieldListEdits)
{
    auto d = open(1, 76);
    const size_t n = d->dxCardFields.size();
    // A tag of -1 stands for a line break. New entries go to the end, so it lands at index n and
    // field 27 at n + 1.
    d->addField(-1);
    d->addField(27);
    EXPECT_EQ(d->dxCardFields.size(), n + 2);
    EXPECT_FALSE(d->dxCardFields[n].NEW_STR) << "a line break has no new-line flag";
    EXPECT_TRUE(d->dxCardFields[n + 1].NEW_STR);
    // Removal goes by tag, not by the selected row. It leaves the line break as the last entry,
    // which the checks further down rely on.
    d->removeFieldTag(27);
    EXPECT_EQ(d->dxCardFields.size(), n + 1);
    // Moving the first row up or the last one down changes nothing.
    const auto before = d->dxCardFields.size();
    d->grdCardField->selectRow(0);
    const int firstTag = d->dxCardFields.front().FIELD_TAG;
    d->moveField(-1);
    EXPECT_EQ(d->dxCardFields.front().FIELD_TAG, firstTag);
    d->grdCardField->selectRow(static_cast<int>(before) - 1);
    d->moveField(1);
    EXPECT_EQ(d->dxCardFields.back().FIELD_TAG, -1);
    // Saved as -1, 4, -2 ...: covered by the store; here the list the save gets.
    const auto fields = d->cardFieldList();
    EXPECT_EQ(fields.back().TagId, -1);
}

TEST_F(TemplateDialogsTest, BackgroundPictureChoice)
{
    auto d = open(1, 76);
    const QString big = QDir(tempDir->path()).filePath(QStringLiteral("big.png"));
    // The pixels are never filled in, since only the picture's size matters to these checks.
    QImage(2000, 1000, QImage::Format_RGB32).save(big);
    ASSERT_TRUE(d->choosePicture(big));
    EXPECT_EQ(d->back.ImageStyle, 1);
    // 760 of 2000 and 380 of 1000 are both 38 %, so the proportions are kept. The 130 at the side
    // is half of what 760 has over the chart's width of 500.
    EXPECT_EQ(d->back.WidthB, 760);
    EXPECT_EQ(d->back.HeightB, 380);
    EXPECT_EQ(d->back.ScaleB, 38);
    EXPECT_EQ(d->back.XG, 130);
    EXPECT_EQ(d->back.YG, 60);
    // The background refers to a file in the preview folder, not to the path that was chosen.
    EXPECT_TRUE(d->back.ImageFile.startsWith(d->previewFolder()));

    const QString small = QDir(tempDir->path()).filePath(QStringLiteral("small.png"));
    QImage(200, 100, QImage::Format_RGB32).save(small);
    ASSERT_TRUE(d->choosePicture(small));
    // At 200 x 100 the picture is smaller than the 500 x 300 chart, so it keeps its own size:
    // scale 100 and no side offset.
    EXPECT_EQ(d->back.ImageStyle, 0);
    EXPECT_EQ(d->back.ScaleB, 100);
    EXPECT_EQ(d->back.XG, 0);
    EXPECT_EQ(d->back.WidthB, 200);

    // Unreadable or empty pictures: an error, the background stays.
    const TBackData kept = d->back;
    const QString empty = QDir(tempDir->path()).filePath(QStringLiteral("empty.png"));
    // Opening for writing creates the file, and the temporary closes it at the end of the
    // statement with no bytes in it.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = QDir(tempDir->path()).filePath(QStringLiteral("text.png"));
    {
        // The block closes the file, so its text is on disk before choosePicture reads it.
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("not a picture");
    }
    ui::ScriptedDialogs dialogs;
    // No bytes, bytes that are no picture, and no file at all. Each must bring up an error box and
    // leave the background of small.png in place.
    for (const QString& bad : {empty, text, QDir(tempDir->path()).filePath(QStringLiteral("missing.png"))}) {
        dialogs.answer(ui::Button::Ok);
        EXPECT_FALSE(d->choosePicture(bad)) << bad.toStdString();
        EXPECT_EQ(dialogs.asked().back().icon, ui::Icon::Error);
        EXPECT_EQ(d->back.ImageFile, kept.ImageFile);
        EXPECT_EQ(d->back.ScaleB, kept.ScaleB);
    }

    // A picture background without a picture is refused at OK.
    auto none = open(1, 76);
    none->rbBackgroundType4->setChecked(true);
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(none->FormCloseQuery());
    EXPECT_EQ(dialogs.asked().back().text, GetUIString(LocRes::sSelectBackImage));
    // The refusal also turns to the page with the background settings, where the picture is to be
    // chosen.
    EXPECT_EQ(none->pages->currentIndex(), 3);
}

TEST_F(TemplateDialogsTest, NewTemplateAndFontDialogs)
{
    TfmNewTempl n(templateCategories(), kUserCategory);
    for (const char* blank : {"", "   "}) {
        n.edTemplName->setText(QString::fromLatin1(blank));
        EXPECT_FALSE(n.validate()) << '"' << blank << '"';
        EXPECT_EQ(n.lblError->text(), QStringLiteral("Please enter a value"));
    }
    // Spaces matter only to the blank check; an accepted name keeps its leading space.
    n.edTemplName->setText(QStringLiteral(" My tree"));
    EXPECT_TRUE(n.validate());
    EXPECT_EQ(n.name(), QStringLiteral(" My tree"));
    // With no category selected, even a good name is refused.
    n.cbCategory->setCurrentIndex(-1);
    EXPECT_FALSE(n.validate());
    // A dialog that is not shown cannot give a child the focus, so focus is required only of a
    // visible one.
    EXPECT_TRUE(n.cbCategory->hasFocus() || !n.isVisible());

    // A colour of -1 opens as 0; OK writes every value back, Cancel none.
    ui::ScriptedModals modals;
    // Style is a sum of flags, 1 for bold and 2 for italic, so 3 is both and also the row the list
    // opens on.
    int style = 3, color = -1;
    bool cross = true, underline = false;
    modals.push([](QDialog& dlg) {
        auto& f = dynamic_cast<TfmFontSetup&>(dlg);
        EXPECT_EQ(f.cbColor->color(), 0);
        EXPECT_EQ(f.lbStyle->currentRow(), 3);
        f.lbStyle->setCurrentRow(1);
        f.cbUnderline->setChecked(true);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ShowFontSetup(style, cross, underline, color));
    EXPECT_EQ(style, 1);
    EXPECT_TRUE(cross);
    EXPECT_TRUE(underline);
    // The colour was not touched in the dialog, so the -1 passed in comes back as the 0 it was
    // opened with.
    EXPECT_EQ(color, 0);
    modals.push([](QDialog& dlg) {
        dynamic_cast<TfmFontSetup&>(dlg).lbStyle->setCurrentRow(2);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowFontSetup(style, cross, underline, color));
    EXPECT_EQ(style, 1);

    EXPECT_EQ(FontStyleText(3), QStringLiteral("[fsBold fsItalic]"));
    // The space belongs to the italic part and stays even when bold is missing.
    EXPECT_EQ(FontStyleText(2), QStringLiteral("[ fsItalic]"));
    EXPECT_EQ(FontStyleText(0), QStringLiteral("[]"));
    // The labels show the style in words, never the stored flag names.
    TemplateFont shown;
    shown.size = 36;
    shown.style = 1;
    EXPECT_EQ(shown.text(), QStringLiteral("Arial, 36, Bold"));
    // 15 is 1 + 2 + 4 + 8, all four flags at once.
    shown.style = 15;
    EXPECT_EQ(shown.text(), QStringLiteral("Arial, 36, Bold, Italic, Underlined, Crossed"));
    shown.style = 0;
    EXPECT_EQ(shown.text(), QStringLiteral("Arial, 36"));
    // The three bytes differ, so a swap of red and blue in just one direction would show. The next
    // check fixes the order itself: red is the lowest byte.
    EXPECT_EQ(colorToStored(storedToColor(0x123456)), 0x123456);
    EXPECT_EQ(storedToColor(0x0000FF), QColor(Qt::red));
}

TEST_F(TemplateDialogsTest, ManagerDeletes)
{
    TemplateSave s;
    s.insert = true;
    // Markup in the name shows whether the list displays it as typed or interprets it.
    s.name = QStringLiteral("<b>Mine</b>");
    s.values = TemplateRow::load(master, 76);
    s.cardFields = loadCardFields(master);
    s.persId = root;
    s.back.Modified = true;
    const int mine = saveTemplate(master, &conn(), QDir(tempDir->path()).filePath(QStringLiteral("BGR")), s).templId;

    QList<int> deleted;
    TemplateManagerHost mh;
    mh.kind = 0;
    mh.templateDeleted = [&](int id) { deleted << id; };
    TfmTempl manager(mh);
    ASSERT_TRUE(manager.selectTemplate(76));
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Ok);
    // A built-in template gets a notice instead of a question, and its row stays.
    manager.bnDeleteClick();
    EXPECT_EQ(dialogs.asked().back().text, QStringLiteral("The template %1  is a system. Removing prohibited.")
                                                .arg(TemplateRow::load(master, 76).TEMPL_NAME));
    EXPECT_FALSE(row(76).isEmpty());

    ASSERT_TRUE(manager.selectTemplate(mine));
    EXPECT_EQ(manager.grdTempl->currentItem()->text(0), QStringLiteral("<b>Mine</b>")) << "names are plain text";
    dialogs.answer(ui::Button::No);
    manager.bnDeleteClick();
    EXPECT_FALSE(row(mine).isEmpty());
    dialogs.answer(ui::Button::Yes);
    manager.bnDeleteClick();
    EXPECT_TRUE(row(mine).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TREE_BACK_INFO WHERE TEMPL_ID = ?"), {{{}, mine}}).toInt(), 0);
    // Exactly one id: neither the refused built-in template nor the answer No may reach the
    // callback.
    EXPECT_EQ(deleted, QList<int>{mine});
    // A deleted template can no longer be selected, so the list has been brought up to date.
    EXPECT_FALSE(manager.selectTemplate(mine));
}

class TemplateScreenshots : public TemplateDialogsTest {
public:
    void SetUp() override
    {
        TemplateDialogsTest::SetUp();
        WebStandIn::install();
    }
};

TEST_F(TemplateScreenshots, DialogsAsAUserSeesThem)
{
    // A user template beside the built-in ones.
    TemplateSave s;
    s.insert = true;
    s.name = QStringLiteral("Family reunion");
    s.values = TemplateRow::load(master, 76);
    s.cardFields = loadCardFields(master);
    // Borrows the picture of built-in template 77, so the new entry has a thumbnail in the
    // manager.
    s.thumbnail = m(QStringLiteral("SELECT TEMPL_IMAGE FROM TEMPL WHERE TEMPL_ID = 77")).toByteArray();
    saveTemplate(master, &conn(), QDir(tempDir->path()).filePath(QStringLiteral("BGR")), s);

    TemplateManagerHost mh;
    TfmTempl manager(mh);
    manager.show();
    waitShown(&manager);
    saveShot(&manager, "chart-template-manager.png");
    // The fan's own templates.
    TemplateManagerHost fh;
    fh.kind = 4;
    TfmTempl fanManager(fh);
    fanManager.show();
    waitShown(&fanManager);
    saveShot(&fanManager, "chart-template-manager-fan.png");

    struct Shot {
        int kind;
        int templ;
        int page;
        const char* file;
    };
    // The butterfly's root has two wives: its partner choice shows.
    for (const char* wife : {"Anna Petrova", "Maria Sidorova"})
        family(root, person(QString::fromLatin1(wife), "F"));
    // Set by hand, since the dialog goes by this flag on the tab when it decides whether to show
    // the partner choice.
    tab.HasSeveralPartners = true;
    tab.PartnerMode = 2;
    for (const Shot& shot : {Shot{0, 76, 1, "chart-template-settings.png"}, Shot{3, 77, 2, "chart-template-settings-cards.png"},
                             Shot{4, 76, 5, "chart-template-settings-fan.png"},
                             Shot{5, 78, 0, "chart-template-settings-butterfly.png"},
                             Shot{0, 76, 4, "chart-template-settings-lines.png"}}) {
        auto d = open(1, shot.templ, shot.kind);
        d->pages->setCurrentIndex(shot.page);
        d->resize(1280, 760);
        // As a user left it: the offscreen screen would cut a first opening to its own size.
        Registry::savePlacement(d.get(), QStringLiteral("SOFTWARE\\KL\\fmTreeSetup"));
        d->show();
        // The picture has to wait for the page to load and then for a first redraw; grabbed
        // earlier, it could miss the preview.
        ASSERT_TRUE(waitLoaded(d->WebBrowser)) << shot.file;
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->previewRedraws() >= 1; }, kWaitMs)) << shot.file;
        EXPECT_TRUE(QFileInfo::exists(d->previewPath()));
        saveShot(d.get(), shot.file);
    }

    // The fan's preview on a chosen background picture.
    {
        QImage sky(900, 600, QImage::Format_RGB32);
        QPainter p(&sky);
        QLinearGradient g(0, 0, 0, 600);
        g.setColorAt(0, QColor(0x9c, 0xc8, 0xf0));
        g.setColorAt(1, QColor(0xf4, 0xe8, 0xc8));
        p.fillRect(sky.rect(), g);
        // Drawing must be finished before the image is written to disk.
        p.end();
        const QString picture = QDir(tempDir->path()).filePath(QStringLiteral("sky.png"));
        ASSERT_TRUE(sky.save(picture));
        auto d = open(1, 1, 4);
        d->resize(1280, 760);
        Registry::savePlacement(d.get(), QStringLiteral("SOFTWARE\\KL\\fmTreeSetup"));
        d->show();
        ASSERT_TRUE(waitLoaded(d->WebBrowser));
        d->rbBackgroundType4->setChecked(true);
        ASSERT_TRUE(d->choosePicture(picture));
        d->pages->setCurrentIndex(3);
        // Counted just before the redraw is asked for, because choosing the picture may already
        // have caused some. Only a higher count shows that the new one has run.
        const int before = d->previewRedraws();
        d->schedulePreview();
        ASSERT_TRUE(waitLoaded(d->WebBrowser));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->previewRedraws() > before; }, kWaitMs));
        saveShot(d.get(), "chart-template-preview-background.png");
    }

    TemplateFontDialog font(TemplateFont{QStringLiteral("DejaVu Sans"), 12, 1, 0x7F3F00});
    font.show();
    waitShown(&font);
    saveShot(&font, "chart-template-font.png");

    TfmFontSetup fieldFont;
    fieldFont.lbStyle->setCurrentRow(2);
    fieldFont.cbColor->setColor(0x0000C0);
    // The style and colour were set from code, so the sample is refreshed explicitly before the
    // picture is taken.
    fieldFont.updateSample();
    fieldFont.show();
    waitShown(&fieldFont);
    saveShot(&fieldFont, "chart-template-field-font.png");

    TfmNewTempl newTempl(templateCategories(), kUserCategory);
    newTempl.edTemplName->setText(QStringLiteral("Мой"));
    newTempl.show();
    waitShown(&newTempl);
    saveShot(&newTempl, "chart-template-new.png");
}

// The fan preview: two rings of 50 and a delta of 50 give a 500 x 500 picture
// centred at (250, 250); a 14 pt title adds its band of 34 above, the caption
// centred in it.
TEST_F(TemplateDialogsTest, FanPreviewSizeFollowsRingsAndTitle)
{
    struct Case {
        bool title;
        const char* size;
        const char* centre; // the innermost ring's text path starts left of the centre
        const char* caption;
    };
    // The text path starts 83.333333 to the left of the centre: 250 - 83.333333 = 166.666667. The
    // title moves the centre down by its band, 250 + 34 = 284, and makes the page 500 + 34 = 534
    // high.
    const Case cases[] = {
        {false, "width=\"500\" height=\"500\"", "\"M166.666667,250.000000 a83.333333", ""},
        {true, "width=\"500\" height=\"534\"", "\"M166.666667,284.000000 a83.333333",
         "x=\"250\" y=\"24\" class=\"textTitle\""},
    };
    for (const Case& c : cases) {
        auto d = open(1, 1, 4);
        d->edRadius1->setValue(50);
        d->edDelta->setValue(50);
        d->titleFont.size = 14;
        d->cbShowTitle->setChecked(c.title);
        // Called directly, so the page is written before it is read below, without waiting for a
        // scheduled redraw.
        d->RedrawFanPreview();
        QFile f(d->previewPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.title;
        const QString page = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(page.contains(QLatin1String(c.size))) << c.title;
        EXPECT_TRUE(page.contains(QLatin1String(c.centre))) << c.title;
        EXPECT_EQ(page.contains(QLatin1String("class=\"textTitle\">")), c.title);
        EXPECT_TRUE(page.contains(QLatin1String(c.caption))) << c.title;
    }
}

// The previews link the chosen background picture where they find it, and
// the fan preview stays drawn with it, whether the picture is larger or
// smaller than the sample's fan.
TEST_F(TemplateDialogsTest, PreviewsShowTheChosenBackground)
{
    // The space in the name makes the link percent-encoded, which is why links are decoded before
    // they are compared.
    const QString big = QDir(tempDir->path()).filePath(QStringLiteral("big back.png"));
    QImage(2000, 1000, QImage::Format_RGB32).save(big);
    const QString small = QDir(tempDir->path()).filePath(QStringLiteral("small.png"));
    QImage(120, 90, QImage::Format_RGB32).save(small);
    // Finds a picture linked either as xlink:href or as a CSS url(), and captures the relative
    // path from "images/" to the closing quote or bracket.
    const QRegularExpression link(QStringLiteral("(?:xlink:href=\"|url\\()(images/[^\")]+)"));
    const QRegularExpression size(QStringLiteral("<svg[^>]*\\bwidth=\"(\\d+)\" height=\"(\\d+)\""));
    const QRegularExpression area(QStringLiteral("id=\"areaRect\" transform=\"[^\"]*scale\\(([\\d.]+)"));
    for (int kind : {0, 4}) {
        for (const QString& picture : {big, small}) {
            auto d = open(1, kind == 4 ? 1 : 76, kind);
            d->rbBackgroundType4->setChecked(true);
            ASSERT_TRUE(d->choosePicture(picture));
            if (kind == 4)
                d->RedrawFanPreview();
            else
                d->RedrawCardPreview();
            QFile f(d->previewPath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString page = QString::fromUtf8(f.readAll());
            bool linked = false;
            for (auto m = link.globalMatch(page); m.hasNext();) {
                const QString href = QUrl::fromPercentEncoding(m.next().captured(1).toUtf8());
                // The page may link other pictures too, so only those with the chosen file's name
                // count.
                if (href.contains(QFileInfo(picture).fileName())) {
                    linked = true;
                    // The link is resolved from the preview folder, as a browser would do for a
                    // page lying there.
                    EXPECT_TRUE(QFileInfo::exists(QDir(d->previewFolder()).filePath(href))) << href.toStdString();
                }
            }
            EXPECT_TRUE(linked) << kind << " " << picture.toStdString();
            if (kind != 4)
                continue;
            const QRegularExpressionMatch s = size.match(page);
            ASSERT_TRUE(s.hasMatch());
            // Not an exact size, only a floor: the background must not shrink the fan's page to
            // almost nothing.
            EXPECT_GT(s.captured(1).toInt(), 100) << picture.toStdString();
            EXPECT_GT(s.captured(2).toInt(), 100) << picture.toStdString();
            const QRegularExpressionMatch a = area.match(page);
            // The scale is checked only where the area has one; a page without it is accepted.
            if (a.hasMatch()) {
                EXPECT_GT(a.captured(1).toDouble(), 0.05) << picture.toStdString();
            }
        }
    }
}

} // namespace kl::test
