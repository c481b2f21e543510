// The album and file-type dialogs: their checks, what the caller gets back,
// and how they look.
#include "places_docs/documents/TfmAlbum.h"
#include "places_docs/documents/TfmFileExt.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QAction>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Drives the album and file-type dialogs as real widgets: a test fills the fields, clicks a button
// and reads back the result, the error marks or the stored size. askAlbum opens its own dialog, so
// there a scripted function plays the user and the test looks at the caller's variables
// afterwards. The registry is pointed at a file in the fixture's temporary folder, through which
// one dialog's size reaches the next. The project database matters only for the file-type dialog,
// whose type names are written before it is opened.
class AlbumDialogTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        // The base part comes first because the registry path is built from its tempDir.
        DmTestProject::SetUp();
        Registry::setFileName(tempDir->file(QStringLiteral("registry.ini")));
    }
    void TearDown() override
    {
        // The registry lets go of its file before the base class tears down the folder it lies in.
        Registry::setFileName({});
        DmTestProject::TearDown();
    }
};

void saveShot(QWidget& w, const QString& name)
{
    // The literal has no leading separator, so binDir() has to end in one for this to name a
    // sibling folder.
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    // A failed save, for instance into a folder that could not be made, is reported without ending
    // the test, so the caller still closes its dialog.
    EXPECT_TRUE(w.grab().save(folder + QLatin1Char('/') + name));
}

} // namespace

TEST_F(AlbumDialogTest, OkNeedsANameBeyondBlanksAndAnIcon)
{
    // Name and icon are judged independently: a blank name with icon -1 sets both marks, so the
    // check does not stop at the first error. Blanks around a letter, as in " a ", are accepted.
    struct {
        const char* name;
        int icon;
        bool accepted, nameError, iconError;
    } cases[] = {
        {"Wedding", 34, true, false, false},  {"", 34, false, true, false},     {"   ", 6, false, true, false},
        {"Army years", -1, false, false, true}, {" ", -1, false, true, true},    {" a ", 17, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps the marks and result of the previous one out of it.
        TfmAlbum d;
        d.edName->setText(QString::fromLatin1(c.name));
        d.setImageIndex(c.icon);
        d.bnOk->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(d.nameInError(), c.nameError);
        EXPECT_EQ(d.iconInError(), c.iconError);
    }
    // the eight icons in their order; an unknown stored icon chooses none
    TfmAlbum d;
    ASSERT_EQ(d.cbIcon->count(), 8);
    // The item data holds the icon number, not the position: position 1 is icon 34 and position 4
    // is icon 174, which the caller test below relies on.
    const int expected[] = {6, 34, 83, 87, 174, 27, 62, 17};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.cbIcon->itemData(i).toInt(), expected[i]);
    d.setImageIndex(99);
    EXPECT_EQ(d.imageIndex(), -1);
    // Cancel never checks
    d.bnCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The name is still empty here, so OK would have marked it; no mark means the check did not
    // run.
    EXPECT_FALSE(d.nameInError());
    EXPECT_EQ(d.lblName->text(), QStringLiteral("Name"));
    EXPECT_EQ(d.lblNotes->text(), QStringLiteral("Description"));
    EXPECT_EQ(d.lblIcon->text(), QStringLiteral("Icon"));
    EXPECT_EQ(d.bnCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(AlbumDialogTest, TheCallerGetsTheValuesOnOkOnly)
{
    // A script has to be pushed before the askAlbum call that it answers.
    ui::ScriptedModals modals;
    // a new album opens on icon 34 under its caption
    modals.push([](QDialog& dlg) {
        auto& d = static_cast<TfmAlbum&>(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Album"));
        EXPECT_EQ(d.cbIcon->currentIndex(), 1);
        EXPECT_TRUE(d.edName->text().isEmpty());
        d.edName->setText(QStringLiteral("Front line letters"));
        d.edNotes->setPlainText(QStringLiteral("1941-1945"));
        d.cbIcon->setCurrentIndex(4);
        d.done(QDialog::Accepted);
        return d.result();
    });
    // The old text must not show up in the dialog: with 0 as first argument the fields open blank,
    // and OK then overwrites it.
    QString name = QStringLiteral("stale");
    QString notes;
    int icon = 0;
    // An assertion that ends the test, since the second half edits the values returned here.
    ASSERT_TRUE(askAlbum(0, name, notes, icon));
    EXPECT_EQ(name, QStringLiteral("Front line letters"));
    EXPECT_EQ(notes, QStringLiteral("1941-1945"));
    EXPECT_EQ(icon, 174);

    // an existing album shows its values; Cancel after changing all leaves them
    modals.push([](QDialog& dlg) {
        auto& d = static_cast<TfmAlbum&>(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Album"));
        EXPECT_EQ(d.edName->text(), QStringLiteral("Front line letters"));
        EXPECT_EQ(d.edNotes->toPlainText(), QStringLiteral("1941-1945"));
        EXPECT_EQ(d.imageIndex(), 174);
        d.edName->setText(QStringLiteral("changed"));
        d.edNotes->setPlainText(QStringLiteral("changed"));
        d.cbIcon->setCurrentIndex(0);
        d.done(QDialog::Rejected);
        return d.result();
    });
    EXPECT_FALSE(askAlbum(1, name, notes, icon));
    EXPECT_EQ(name, QStringLiteral("Front line letters"));
    EXPECT_EQ(icon, 174);
}

TEST_F(AlbumDialogTest, PlacementIsKeptWithoutAWindowState)
{
    {
        // The inner block destroys the dialog before the registry is read.
        TfmAlbum d;
        d.edName->setText(QStringLiteral("Photos"));
        d.setImageIndex(6);
        d.show();
        // Set after show(), so that nothing applied while showing can replace this size.
        d.setGeometry(120, 130, 480, 300);
        d.done(QDialog::Accepted);
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmAlbumV2"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 480);
    EXPECT_EQ(reg.readInteger(QStringLiteral("Height")), 300);
    EXPECT_FALSE(reg.valueExists(QStringLiteral("WindowState")));
    TfmAlbum again;
    again.show();
    // This dialog was given no size here, so 480 by 300 has to come from the stored values.
    EXPECT_EQ(again.width(), 480);
    EXPECT_EQ(again.height(), 300);
    again.reject();
}

TEST_F(AlbumDialogTest, ScreenshotsOfTheAlbumAndFileTypeDialogs)
{
    TfmAlbum album;
    album.setWindowTitle(QStringLiteral("Edit Album"));
    album.edName->setText(QStringLiteral("Wedding of Ivan and Maria Petrov, 1952"));
    album.edNotes->setPlainText(QStringLiteral("Photographs from the wedding in Tula, 14 June 1952, and the "
                                               "certificate from the registry office."));
    album.setImageIndex(34);
    album.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    saveShot(album, QStringLiteral("album-dialog.png"));
    album.reject();

    // the document types of an English project
    const char* types[] = {"Automatic", "Photos", "Video", "Audio", "Documents", "Text documents", "Spreadsheets",
                           "PDF", "Archives"};
    // Ids start at 1 and the array at 0, so "Documents" at position 4 goes to type 5. The renaming
    // has to precede openDocTypes.
    for (int i = 0; i < 9; ++i)
        exec(QStringLiteral("UPDATE DOC_TYPE SET DOC_TYPE_NAME = ? WHERE DOC_TYPE_ID = ?"),
             {{{}, QString::fromLatin1(types[i])}, {{}, i + 1}});
    TfmFileExt fileExt;
    fileExt.openDocTypes(conn());
    fileExt.edExtName->setText(QStringLiteral("djvu"));
    // Falls back to the first entry when the list has no position 5, so the index stays within a
    // filled list.
    fileExt.cbDocType->setCurrentIndex(fileExt.cbDocType->count() > 5 ? 5 : 0);
    fileExt.show();
    QApplication::processEvents();
    // a fixed-size dialog
    EXPECT_EQ(fileExt.minimumSize(), fileExt.maximumSize());
    EXPECT_EQ(fileExt.cbDocType->maxVisibleItems(), 9);
    saveShot(fileExt, QStringLiteral("file-type-dialog.png"));
    fileExt.reject();
}

TEST_F(AlbumDialogTest, ABlankNameIsRefusedWithItsHintAndTheDialogStaysOpen)
{
    TfmAlbum d;
    d.setWindowTitle(QStringLiteral("New Album"));
    d.setImageIndex(34);
    d.edName->setText(QStringLiteral("   "));
    d.show();
    QApplication::processEvents();
    d.bnOk->click();
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.nameInError());
    // The marked field tells what is missing.
    QStringList hints;
    // Only visible actions count, so a hidden one cannot add its tooltip to the list compared
    // below.
    for (QAction* a : d.edName->actions())
        if (a->isVisible())
            hints << a->toolTip();
    EXPECT_EQ(hints, QStringList{QStringLiteral("Please enter a value")});

    // Typing clears the mark; a name then closes the dialog with OK.
    QTest::keyClicks(d.edName, QStringLiteral("Family"));
    EXPECT_FALSE(d.nameInError());
    d.bnOk->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}
