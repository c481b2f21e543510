// "Other data from the file": a record imported from another program's file
// shows the lines the project has no place for, read-only, in its editor;
// a record without such lines shows no such page.
#include "ImportedProjectFixture.h"

#include "database/schema/GedcomLines.h"
#include "editors/family/TfmFam.h"
#include "editors/panels/FileLinesPanel.h"
#include "support/Screenshot.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace kl::test {

namespace {

bool tabShown(QTabWidget* tabs, QWidget* page)
{
    return tabs->isTabVisible(tabs->indexOf(page));
}

} // namespace

TEST_F(ImportedProjectTest, EditorsShowTheOtherDataFromTheFile)
{
    ASSERT_TRUE(importAndOpen(fixturesDir() + QStringLiteral("/gedcom/easytree-own-lines.ged"), 2));
    const int thomas = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Whitfield'")).toInt();
    const int martha = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Coleman'")).toInt();

    // A kept line pointing to another person, as an import stores it.
    exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) VALUES ('INDI', ?, '', 9, ?)"),
         {{{}, thomas}, {{}, QStringLiteral("1 ASSO @INDI:%1@\n2 RELA Sister-in-law").arg(martha)}});
    const QString marthaShown = scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, martha}}).toString();

    TfmPers& e = open(TfmPers::ModeEdit, {}, -1, -1, thomas);
    ASSERT_TRUE(e.fileLines);
    EXPECT_TRUE(tabShown(e.lcPersGroup10, e.fileLines));
    EXPECT_EQ(e.lcPersGroup10->tabText(e.lcPersGroup10->indexOf(e.fileLines)), QStringLiteral("Other data from the file"));
    EXPECT_TRUE(e.fileLines->edFileLines->isReadOnly());
    const QString shown = e.fileLines->edFileLines->toPlainText();
    for (const char* line : {"1 HEAL Weak lungs from childhood; treated at Hot Springs 1884",
                             "  2 NOTE Letters of his sister Ellen mention the winters he spent", "    3 CONT at the springs.",
                             "1 HIST Family tradition says he drove cattle to Abilene",
                             "BIRT \u203A PLAC\n  3 _PLACEID 4417"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n" << shown.toStdString();
    // A pointer shows whom it names, not the form it is stored in.
    EXPECT_TRUE(shown.contains(QStringLiteral("1 ASSO \u2192 ") + marthaShown + QStringLiteral("\n  2 RELA Sister-in-law")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("@INDI:")));
    // What the editor has fields for is not shown again.
    EXPECT_FALSE(shown.contains(QStringLiteral("Whitfield")));
    EXPECT_FALSE(shown.contains(QStringLiteral("1862")));
    e.lcPersGroup10->setCurrentWidget(e.fileLines);
    e.resize(900, 640);
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(&e, QStringLiteral("person-editor-file-lines")));
    e.fModified = false;
    e.reject();

    TfmPers& plain = open(TfmPers::ModeEdit, {}, -1, -1, martha);
    EXPECT_FALSE(tabShown(plain.lcPersGroup10, plain.fileLines));
    plain.fModified = false;
    plain.reject();

    TfmFam fam;
    fam.prepare(TfmFam::ModeEdit, scalar(QStringLiteral("SELECT MIN(FAM_ID) FROM FAM")).toInt());
    ASSERT_TRUE(fam.fileLines);
    EXPECT_TRUE(tabShown(fam.lcFam, fam.fileLines));
    EXPECT_EQ(fam.fileLines->edFileLines->toPlainText(),
              QStringLiteral("1 _STAT Married\n\nMARR\n  2 _WITN John Coleman, brother of the bride"));
    fam.resize(760, 560);
    fam.show();
    QApplication::processEvents();
    fam.lcFam->setCurrentWidget(fam.fileLines);
    QApplication::processEvents();
    EXPECT_EQ(fam.lcFam->currentWidget(), fam.fileLines);
    EXPECT_TRUE(saveScreenshot(&fam, QStringLiteral("family-editor-file-lines")));
    fam.fModified = false;
    fam.reject();
}

// The panel's text: each holder once, its lines below it by depth, a tag's
// count where it is not the first of its kind.
TEST(FileLinesText, HoldersOnceAndLinesByDepth)
{
    struct Case {
        std::vector<GedcomLinesRow> rows;
        const char* shown;
    };
    const Case cases[] = {
        {{}, ""},
        {{{QString(), QStringLiteral("1 _FLAG Red")}}, "1 _FLAG Red"},
        {{{QStringLiteral("NAME:2"), QStringLiteral("2 _AKA Johnny")}, {QStringLiteral("NAME:2"), QStringLiteral("2 _RUFNAME Jo")}},
         "NAME 2\n  2 _AKA Johnny\n  2 _RUFNAME Jo"},
        {{{QStringLiteral("BIRT:1/PLAC:1"), QStringLiteral("3 _PLACEID 77\n4 _SRC x")},
          {QString(), QStringLiteral("1 HEAL Good\n2 NOTE a\n3 CONT b")}},
         "BIRT \u203A PLAC\n  3 _PLACEID 77\n    4 _SRC x\n\n1 HEAL Good\n  2 NOTE a\n    3 CONT b"},
        // A document whose file was not found: what the file wrote of it, as the record's own lines.
        {{{QString(), QStringLiteral("1 OBJE\n2 FILE C:\\a.jpg\n3 FORM jpg")}},
         "1 OBJE\n  2 FILE C:\\a.jpg\n    3 FORM jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileLinesText(c.rows), QString::fromUtf8(c.shown));
}

} // namespace kl::test
