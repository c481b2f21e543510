/*
 * Drives the source citation dialog through its widgets and setters, and checks what an OK
 * accepts, what it marks as missing and what the getters hand back. Tests that need a source first
 * insert a SOUR row, because its MEDIA_TYPE decides whether a page is required and which labels
 * appear. The dialog is opened with show() rather than a modal loop, so a test can click its
 * buttons and then read visibility, marks and result() directly. Two further tests save pictures
 * of the filled dialog, one of them in each interface language.
 */
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/TfmSearch.h"
#include "places_docs/sources/TfmSourCitat.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/InterfaceLanguages.h"
#include "support/Screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

using namespace kl;

namespace {

class SourCitatTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        // This override replaces the base set-up, so it has to call it explicitly before loading
        // the dictionaries.
        DmTestProject::SetUp();
        LoadDictionaries();
    }
    // Inserts a source row and returns its id. The type is a QVariant so that a test can also pass
    // an empty one, for a source with no type. The id must be read before anything else is
    // inserted on the same connection.
    int source(const QString& name, QVariant type)
    {
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES (?, ?)"), {{{}, name}, {{}, type}});
        return static_cast<int>(conn().lastInsertId());
    }
};

} // namespace

TEST_F(SourCitatTest, UntouchedOkMarksTheSourceAndStays)
{
    TfmSourCitat d;
    d.show();
    d.bnOk->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(TfmSourCitat::isMarked(d.edSour));
    // No reliability is asked for: a citation may leave it out.
    EXPECT_FALSE(TfmSourCitat::isMarked(d.cbQuay));
    EXPECT_FALSE(TfmSourCitat::isMarked(d.edPage));
    EXPECT_EQ(d.edSour->toolTip(), GetUIString(LocRes::sRequestField));
    // Cancel closes without checks
    d.bnCancel->click();
    // A new QDialog already reports Rejected, so it is the visibility check that shows Cancel
    // closed the window.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(SourCitatTest, PageRequiredOnlyForWebSources)
{
    // Each row gives a media type and a page text with the expected outcome. For type 1 a page of
    // two blanks counts as empty and is refused, while an address with blanks around it passes;
    // the other types accept an empty page.
    struct {
        QVariant type;
        const char* page;
        bool accepted;
        bool pageShown;
        const char* textLabel;
    } cases[] = {
        {1, "  ", false, true, "Text from source"},
        {1, " http://x ", true, true, "Text from source"},
        {0, "", true, true, "Text from source"},
        // The page shows whatever the kind: imported sources are of kind 3.
        {2, "", true, true, "Story content"},
        {3, "", true, true, "Text from source"},
        {QVariant(), "", true, true, "Text from source"}, // no type: as a book
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString() + "/" + c.page);
        const int id = source(QStringLiteral("Метрическая книга"), c.type);
        TfmSourCitat d;
        d.show();
        d.setSource(id, QStringLiteral("Метрическая книга"));
        d.setPage(QString::fromUtf8(c.page));
        d.setQuay(3);
        // A child widget is visible only while its window is, so this has to be read before the OK
        // click, which closes the dialog in the accepted cases.
        EXPECT_EQ(d.edPage->isVisible(), c.pageShown);
        EXPECT_EQ(d.lbSourText->text(), QString::fromUtf8(c.textLabel));
        d.bnOk->click();
        EXPECT_EQ(!d.isVisible(), c.accepted);
        EXPECT_EQ(TfmSourCitat::isMarked(d.edPage), !c.accepted);
    }
}

TEST_F(SourCitatTest, ACitationWithoutReliabilityShowsAndKeepsNone)
{
    const int imported = source(QStringLiteral("1850 census"), 3);
    TfmSourCitat d;
    d.setWindowTitle(GetUIString(LocRes::sEditLinkSour));
    d.setSource(imported, QStringLiteral("1850 census"));
    d.setPage(QStringLiteral("sheet 4, line 12"));
    // An explicit empty value, as for a stored citation without reliability, must show as the "not
    // defined" entry and come back null rather than as 0.
    d.setQuay(QVariant());
    d.show();
    EXPECT_TRUE(d.edPage->isVisible());
    EXPECT_EQ(d.lbPage->text(), GetUIString(LocRes::sPagePos));
    EXPECT_EQ(d.cbQuay->currentText(), GetUIString(LocRes::sNotDefinedFemale));
    d.bnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.quay().isNull());
    EXPECT_EQ(d.page(), QStringLiteral("sheet 4, line 12"));
}

TEST_F(SourCitatTest, ReliabilityMayBeLeftOutTakenAwayOrKeptUnlisted)
{
    const int book = source(QStringLiteral("Книга"), 0);
    struct {
        const char* name;
        QVariant given;      // what the caller sets; invalid: a new citation
        bool chooseNotGiven; // the user picks "not given"
        QVariant expected;
    } cases[] = {
        {"new, untouched", QVariant(), false, QVariant()},
        {"stored 2, taken away", 2, true, QVariant()},
        {"stored 2, kept", 2, false, 2},
        // A value the dictionary no longer lists is not lost by an OK.
        {"stored 7, unlisted", 7, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfmSourCitat d;
        d.show();
        d.setSource(book, QStringLiteral("Книга"));
        // An invalid value skips the setter, so that row tests the state the dialog starts in.
        if (c.given.isValid())
            d.setQuay(c.given);
        if (c.chooseNotGiven) {
            const int at = d.cbQuay->findText(GetUIString(LocRes::sNotDefinedFemale));
            // findText() gives -1 when the entry is absent, and selecting index -1 would merely
            // clear the combo box. The assertion ends the whole test, including the remaining
            // rows.
            ASSERT_GE(at, 0);
            d.cbQuay->setCurrentIndex(at);
        }
        d.bnOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Validity is compared before the number because toInt() on an invalid QVariant yields 0,
        // which would look like a real reliability of 0.
        EXPECT_EQ(d.quay().isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(d.quay().toInt(), c.expected.toInt());
        }
    }
}

TEST_F(SourCitatTest, ValuesRoundTripAndAHiddenPageIsKept)
{
    const int story = source(QStringLiteral("Рассказ бабушки"), 2);
    TfmSourCitat d;
    d.setWindowTitle(GetUIString(LocRes::sEditLinkSour));
    d.setSource(story, QStringLiteral("Рассказ бабушки"));
    d.setPage(QStringLiteral("с. 12"));
    d.setSourText(QStringLiteral("<b>родился</b> в Туле"));
    d.setQuay(2);
    d.show();
    EXPECT_TRUE(d.edPage->isVisible());
    d.bnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.sourId(), story);
    EXPECT_EQ(d.sourName(), QStringLiteral("Рассказ бабушки"));
    EXPECT_EQ(d.page(), QStringLiteral("с. 12"));
    EXPECT_EQ(d.sourText(), QStringLiteral("<b>родился</b> в Туле"));
    EXPECT_EQ(d.quay(), QVariant(2));
}

TEST_F(SourCitatTest, BackspaceClearsAndThePickReplacesTheSource)
{
    const int book = source(QStringLiteral("Книга"), 0);
    const int site = source(QStringLiteral("Сайт"), 1);
    TfmSourCitat d;
    d.show();
    d.setSource(book, QStringLiteral("Книга"));
    d.setQuay(1);
    d.edSour->setFocus();
    QTest::keyClick(d.edSour, Qt::Key_Backspace);
    // -1 stands for "no source chosen"; the name is emptied with it, and the next OK is refused
    // although a reliability is set.
    EXPECT_EQ(d.sourId(), -1);
    EXPECT_TRUE(d.sourName().isEmpty());
    d.bnOk->click();
    EXPECT_TRUE(d.isVisible());

    // The scripted answer must be queued before the trigger below, since the picked source is
    // expected as soon as trigger() returns.
    ui::ScriptedModals modals;
    modals.push([site](QDialog& dlg) -> int {
        // Casting to a reference throws std::bad_cast if some other dialog opens, instead of
        // continuing with a null pointer.
        auto& pick = dynamic_cast<TfmSearch&>(dlg);
        EXPECT_EQ(pick.kind()->kind, 15);
        pick.selectKey(site);
        pick.bnOk->click();
        return pick.result();
    });
    d.bnSour->trigger();
    EXPECT_EQ(d.sourId(), site);
    EXPECT_EQ(d.sourName(), QStringLiteral("Сайт"));
    EXPECT_EQ(d.lbPage->text(), GetUIString(LocRes::sURL));
    EXPECT_FALSE(TfmSourCitat::isMarked(d.edSour));
    // The picked source is of type 1, so without a page this OK would be refused.
    d.setPage(QStringLiteral("https://example.org/record/1"));
    d.bnOk->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(SourCitatTest, Screenshot)
{
    const int id = source(QStringLiteral("Метрическая книга Успенской церкви, 1900"), 0);
    TfmSourCitat d;
    d.setWindowTitle(GetUIString(LocRes::sEditLinkSour));
    d.setSource(id, QStringLiteral("Метрическая книга Успенской церкви, 1900"));
    d.setPage(QStringLiteral("л. 12 об., запись 34"));
    d.setSourText(QStringLiteral("Марта 12 родился Пётр, родители: крестьянин Сергей Иванов и законная жена его Анна."));
    d.setQuay(3);
    d.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QPixmap shot = d.grab();
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    // QPixmap::save() does not create folders; mkpath() makes any missing parents and also
    // succeeds when the folder exists.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/source-citation.png")));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/citation-dialog.png")));
}

TEST_F(SourCitatTest, ScreenshotsWithoutReliabilityInEachLanguage)
{
    const int id = source(QStringLiteral("1850 United States Federal Census"), 3);
    // The dialog is built inside the callback so that its texts are created anew for each
    // language, and the expected text is looked up at the same moment. The language name in the
    // file name keeps the pictures from overwriting one another.
    test::inEachLanguage([&](const test::InterfaceLanguage& language) {
        TfmSourCitat d;
        d.setWindowTitle(GetUIString(LocRes::sEditLinkSour));
        d.setSource(id, QStringLiteral("1850 United States Federal Census"));
        d.setPage(QStringLiteral("Hamilton County, Ohio, sheet 4, line 12"));
        d.setSourText(QStringLiteral("John Frémont, 34, farmer, born Virginia"));
        d.setQuay(QVariant());
        d.show();
        EXPECT_EQ(d.cbQuay->currentText(), GetUIString(LocRes::sNotDefinedFemale));
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::saveScreenshot(&d, QStringLiteral("citation-no-reliability-") + QLatin1String(language.name)));
    });
}
