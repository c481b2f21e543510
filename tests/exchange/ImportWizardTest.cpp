#include "ForeignNames.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"
#include "support/ExampleTree.h"
#include "support/TestPictures.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "support/Wait.h"

#include "common/strings/UIStrings.h"
#include "exchange/ui/TfmImportNew.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QThread>
#include <QTreeWidget>

namespace kl::test {

namespace {

class ImportWizard : public ImportFixture {
public:
    void SetUp() override
    {
        ImportFixture::SetUp();
        projects = dir->file(QStringLiteral("projects"));
        QDir().mkpath(projects);
        master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                    {{{}, projects}});
        env.master = &master;
        env.templateDir = binDir();
        env.localeId = 1033;
    }
    void TearDown() override
    {
        ui::setDialogProvider(nullptr);
        ImportFixture::TearDown();
    }
    QString gedFile(const QByteArray& bytes, const QString& name = QStringLiteral("Family.ged"))
    {
        return write(name, bytes);
    }
    static void shot(QWidget* w, const char* name)
    {
        w->resize(720, 560);
        w->show();
        QCoreApplication::processEvents();
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        const QImage picture = w->grab().toImage();
        EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
        // A picture of one colour shows nothing of the window.
        bool varied = false;
        for (int y = 0; y < picture.height() && !varied; ++y)
            for (int x = 0; x < picture.width() && !varied; ++x)
                varied = picture.pixel(x, y) != picture.pixel(0, 0);
        EXPECT_TRUE(varied) << name;
    }
    static bool waitUntil(const std::function<bool()>& cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < kl::test::kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return cond();
    }
    int tableRows()
    {
        int total = 0;
        for (const QString& t : gedcom::clearedTables())
            if (target.tableExists(t))
                total += count(t);
        return total;
    }

    QString projects;
    ImportEnv env;
    ui::ScriptedDialogs scripted;
};

} // namespace

TEST_F(ImportWizard, ProposesAFreeNameAndRefusesAnEmptyOne)
{
    for (const char* f : {"Family.kldb", "Family(Copy 1).kldb"}) {
        QFile file(projects + QLatin1Char('/') + QString::fromLatin1(f));
        file.open(QIODevice::WriteOnly);
    }
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME A /B/\n")));
    ASSERT_TRUE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpTypeProject);
    EXPECT_EQ(w.edProjName->text(), QStringLiteral("Family"));
    EXPECT_EQ(w.edDBName->text(), projects + QStringLiteral("/Family(Copy 2).kldb"));
    EXPECT_EQ(w.edDocPath->text(), projects + QStringLiteral("/Family(Copy 2)_files"));
    EXPECT_EQ(w.cbLang->currentText(), QStringLiteral("English"));
    shot(&w, "import-wizard-target.png");
    w.edProjName->clear();
    // Each refusal says why in a message, not only in the field's hint.
    scripted.answer(ui::Button::Ok);
    scripted.answer(ui::Button::Ok);
    scripted.clearAsked();
    EXPECT_FALSE(w.goBack());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpTypeProject);
    EXPECT_EQ(w.fieldError(w.edProjName), GetUIString(sRequestField));
    EXPECT_FALSE(w.goNext());
    ASSERT_EQ(scripted.asked().size(), 2u);
    EXPECT_EQ(scripted.asked()[0].text, GetUIString(sRequestField));
    w.edProjName->setText(QStringLiteral("Family"));
    EXPECT_TRUE(w.goBack());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpFileSelect);

    // Names of registered projects are taken, whatever their case.
    for (const char* taken : {"Family", "FAMILY (2)"})
        master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, GROUP_ID, PERS_COUNT) "
                                   "VALUES (?, '', '', 1, 0, 0)"),
                    {{{}, QString::fromLatin1(taken)}});
    ASSERT_TRUE(w.goNext());
    EXPECT_EQ(w.edProjName->text(), QStringLiteral("Family (3)"));
}

TEST_F(ImportWizard, FileFieldsTakeATypedPathAndRefuseAMissingFile)
{
    TfmImportNew w(env);
    w.start();
    for (QLineEdit* e : {w.edFileName, w.edDocFolder, w.edMediaFolder})
        EXPECT_FALSE(e->isReadOnly()) << e->objectName().toStdString();
    // A typed path is taken as a chosen one; a file that is not there keeps the first page.
    w.edFileName->setText(dir->file(QStringLiteral("not-there.ged")));
    EXPECT_TRUE(w.button(QWizard::NextButton)->isEnabled());
    scripted.answer(ui::Button::Ok);
    scripted.clearAsked();
    EXPECT_FALSE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpFileSelect);
    EXPECT_EQ(w.fieldError(w.edFileName), GetUIString(sWarnFileNotExist));
    // The refusal is said in a message too, once, whatever else is wrong.
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, GetUIString(sWarnFileNotExist));
    w.edFileName->clear();
    EXPECT_FALSE(w.button(QWizard::NextButton)->isEnabled());
    w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME A /B/\n")));
    EXPECT_TRUE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpTypeProject);
}

TEST_F(ImportWizard, LoadsIntoANewProjectAndShowsTheList)
{
    QFile listing((test::fixturesDir() + QStringLiteral("/gedcom/listing.ged")));
    listing.open(QIODevice::ReadOnly);
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedFile(listing.readAll()));
    ASSERT_TRUE(w.goNext());
    ASSERT_TRUE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpReadyToLoad);
    EXPECT_TRUE(w.edCheckLoad->toPlainText().startsWith(GetUIString(sImportText25)));
    w.goNext();
    w.waitForRun();
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    EXPECT_GT(w.TargetProjectID, 0);
    EXPECT_TRUE(w.edErrors->toPlainText().contains(QStringLiteral("_XYZ")));
    shot(&w, "import-wizard-finish.png");
    target.open(projects + QStringLiteral("/Family.kldb"));
    EXPECT_EQ(count(QStringLiteral("PERS")), 6);
    // The finish page counts the persons and those of them living.
    const int living = target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IS_LIFE <> 0")).toInt();
    EXPECT_GT(living, 0);
    EXPECT_LT(living, 6);
    EXPECT_EQ(w.lbFinishText->text(), GetUIString(sImportDoneWithErrors) + QLatin1Char('\n')
                                          + text::Format(GetUIString(sImportPersonsLiving), {6, living}));
}

// The finish page says which GEDCOM version the file was read as; a file
// read whole is no import with errors for that.
TEST_F(ImportWizard, FinishPageSaysTheVersionRead)
{
    struct Case {
        const char* version;
        QByteArray file;
        const char* picture;
    };
    const QByteArray family = "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SEX F\n1 BIRT\n2 DATE 5 JUN 1910\n2 PLAC Uppsala\n1 FAMS @F1@\n"
                              "0 @I2@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"
                              "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE 1931\n0 TRLR\n";
    const Case cases[] = {
        {"7.0", "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 SOUR TEST7\n" + family, "import-wizard-finish-gedcom7.png"},
        {"7.0.14", "0 HEAD\n1 GEDC\n2 VERS 7.0.14\n" + family, nullptr},
        {"5.5.1", "0 HEAD\n1 SOUR TEST\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n" + family, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TfmImportNew w(env);
        w.start();
        w.edFileName->setText(gedFile(c.file, QStringLiteral("Version%1.ged").arg(++n)));
        ASSERT_TRUE(w.goNext());
        ASSERT_TRUE(w.goNext());
        w.goNext();
        w.waitForRun();
        ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
        EXPECT_EQ(w.edErrors->toPlainText(), QString());
        EXPECT_EQ(w.lbFinishText->text(), QString(GetUIString(sImportText19) + QLatin1Char('\n')
                                                      + text::Format(GetUIString(sImportPersonsLiving), {2, 1}) + QLatin1Char('\n')
                                                      + text::Format(GetUIString(sImportGedcomVersion), {QString::fromLatin1(c.version)})));
        if (c.picture)
            shot(&w, c.picture);
    }
}

// An ANSI file of a US program: the finish page says the code page it was
// read in with names as read; another code page loads the same project anew.
TEST_F(ImportWizard, ShowsTheCodePageAndLoadsAgainInAnother)
{
    QFile ansi(test::fixturesDir() + QStringLiteral("/gedcom/ansi-dual-dates.ged"));
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedFile(ansi.readAll()));
    ASSERT_TRUE(w.goNext());
    ASSERT_TRUE(w.goNext());
    w.goNext();
    w.waitForRun();
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    const int project = w.TargetProjectID;
    ASSERT_GT(project, 0);
    EXPECT_EQ(w.lbCodePage->text(), QStringLiteral("Code page: 1252 (Western)"));
    EXPECT_TRUE(w.lbNamesAsRead->text().startsWith(QStringLiteral("Names as read: John C. Frémont; Zoë Müller; Renée Frémont; ")))
        << w.lbNamesAsRead->text().toStdString();
    EXPECT_TRUE(w.lbNamesAsRead->text().contains(QStringLiteral("La Coruña")));
    const int registered = projCount();
    EXPECT_TRUE(w.cbCodePage->isVisibleTo(&w));
    EXPECT_EQ(w.cbCodePage->currentData().toString(), QStringLiteral("CP1252"));
    w.resize(720, 560);
    w.show();
    QCoreApplication::processEvents();
    const QImage picture = w.grab().toImage();
    EXPECT_GT(test::distinctColours(picture), 2);
    shot(&w, "import-wizard-code-page.png");

    struct Case {
        const char* codePage;
        const char* surname;
        const char* listed;
    };
    const Case cases[] = {
        {"CP1251", "Frйmont", "The file was read in code page 1251 (Cyrillic), as chosen"},
        {"CP1252", "Frémont", "The file was read in code page 1252 (Western), as chosen"},
    };
    for (const Case& c : cases) {
        w.cbCodePage->setCurrentIndex(w.cbCodePage->findData(QString::fromLatin1(c.codePage)));
        w.bnLoadAgain->click();
        EXPECT_FALSE(w.button(QWizard::FinishButton)->isEnabled());
        w.waitForRun();
        EXPECT_EQ(w.TargetProjectID, project);
        EXPECT_TRUE(w.edErrors->toPlainText().contains(QString::fromLatin1(c.listed))) << w.edErrors->toPlainText().toStdString();
        target.close();
        target.open(projects + QStringLiteral("/Family.kldb"));
        // Emptied first: the persons once, numbered from 1 as in the first load.
        EXPECT_EQ(rows(QStringLiteral("SELECT SURN FROM PERS ORDER BY PERS_ID")).value(0), QString::fromUtf8(c.surname));
        EXPECT_EQ(rows(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        EXPECT_EQ(rows(QStringLiteral("SELECT FAM_ID FROM FAM")), QStringList{QStringLiteral("1")});
        EXPECT_TRUE(w.button(QWizard::FinishButton)->isEnabled());
    }
    EXPECT_EQ(projCount(), registered);
}

// Other programs' names through the wizard into a Russian and an English
// project read as the same table says the import reads them, and leave as
// they came, no line added.
TEST_F(ImportWizard, NamesReadAsEveryImportReadsThem)
{
    int run = 0;
    for (const ForeignNamesFile& f : foreignNamesFiles()) {
        const QString file = test::fixturesDir() + QStringLiteral("/gedcom/") + QLatin1String(f.file);
        const QStringList names = placedLines(gedcomFileLines(file), {QStringLiteral("NAME")}).filter(QRegularExpression(QStringLiteral("^INDI ")));
        for (const int lang : {1, 2}) {
            SCOPED_TRACE(testing::Message() << f.file << " language " << lang);
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            TfmImportNew w(env);
            w.start();
            const QString name = QStringLiteral("Names%1").arg(++run);
            w.edFileName->setText(gedFile(in.readAll(), name + QStringLiteral(".ged")));
            ASSERT_TRUE(w.goNext());
            for (int i = 0; i < w.cbLang->count(); ++i)
                if (w.cbLang->itemData(i).toList().value(0).toInt() == lang)
                    w.cbLang->setCurrentIndex(i);
            ASSERT_TRUE(w.goNext());
            w.goNext();
            w.waitForRun();
            ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
            target.close();
            target.open(projects + QLatin1Char('/') + name + QStringLiteral(".kldb"));
            EXPECT_EQ(rows(QStringLiteral("SELECT COALESCE(GIVN, '') || '|' || COALESCE(MIDN, '') || '|' || COALESCE(SURN, '') "
                                          "|| '|' || COALESCE(MAR_SURN, '') FROM PERS ORDER BY PERS_ID")),
                      f.fields);
            const QString out = exportFile(name + QStringLiteral("-out.ged"));
            const QStringList exported = gedcomFileLines(out);
            EXPECT_EQ(placedLines(exported, {QStringLiteral("NAME")}).filter(QRegularExpression(QStringLiteral("^INDI "))), names)
                << exported.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(gedTagsFindings(file, out), QString());
            target.close();
        }
    }
}

// Gramps' example tree through the wizard, with the folder its pictures lie
// in: the report says where each picture was taken from.
TEST_F(ImportWizard, ExampleTreeTakesItsPicturesFromTheChosenFolder)
{
    const QString example = kl::test::exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << kl::test::kNoExampleTree;
    const QString photos = kl::test::exampleTreePictures();
    if (photos.isEmpty())
        FAIL() << kl::test::kNoExamplePictures;
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(example);
    w.edMediaFolder->setText(photos);
    ASSERT_TRUE(w.goNext());
    ASSERT_TRUE(w.goNext());
    // The pictures of the folder the user chose are the file's own: nothing
    // is asked about them.
    scripted.clearAsked();
    w.goNext();
    w.waitForRun();
    EXPECT_EQ(scripted.asked().size(), 0u);
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    const QString report = w.edErrors->toPlainText();
    EXPECT_EQ(report.count(QDir::toNativeSeparators(QFileInfo(photos).canonicalFilePath())), 7) << report.toStdString();
    w.edErrors->moveCursor(QTextCursor::Start);
    w.edErrors->find(QStringLiteral("Alimehemet.jpg"));
    w.edErrors->ensureCursorVisible();
    shot(&w, "import-wizard-example-pictures.png");
}

TEST_F(ImportWizard, ClearingAsksFirstAndAFailedRunKeepsEveryRow)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n1 BIRT\n2 DATE 1900\n2 PLAC Town\n")).ok);
    const int before = tableRows();
    ASSERT_GT(before, 3);
    target.close();
    auto openExisting = [&](TfmImportNew& w) {
        w.start();
        w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME New /One/\n"), QStringLiteral("Other.ged")));
        ASSERT_TRUE(w.goNext());
        w.rbOpenProject->setChecked(true);
        w.rbNewProjectClick();
        ASSERT_EQ(w.tlOpenProject->topLevelItemCount(), 1);
        w.cbDelAllData->setChecked(true);
        ASSERT_TRUE(w.goNext());
    };
    {
        TfmImportNew w(env);
        openExisting(w);
        ui::setDialogProvider(&scripted);
        scripted.answer(ui::Button::No);
        EXPECT_FALSE(w.goNext());
        EXPECT_FALSE(w.running());
        EXPECT_EQ(w.currentId(), TfmImportNew::wcpReadyToLoad);
    }
    {
        TfmImportNew w(env);
        openExisting(w);
        w.testAtStage = [](gedcom::ImportProgress::Stage s) {
            if (s == gedcom::ImportProgress::Writing)
                throw Error(QStringLiteral("disk full"));
        };
        scripted.answer(ui::Button::Yes);
        w.goNext();
        w.waitForRun();
        EXPECT_EQ(w.currentId(), TfmImportNew::wcpFinish);
        EXPECT_EQ(w.TargetProjectID, -1);
        EXPECT_EQ(w.lbFinishText->text(), GetUIString(sImportText23));
        EXPECT_TRUE(w.edErrors->toPlainText().contains(QStringLiteral("disk full")));
    }
    target.open(dir->file(QStringLiteral("Imported.kldb")));
    EXPECT_EQ(tableRows(), before);
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN FROM PERS")), QStringList{QStringLiteral("Kept")});
}

TEST_F(ImportWizard, CancelWhileParsingOrWritingLeavesNoTrace)
{
    for (const bool whileWriting : {false, true}) {
        const int before = projCount();
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        TfmImportNew w(env);
        w.start();
        w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n")));
        auto pause = [&] {
            reached = true;
            while (!release)
                QThread::msleep(5);
        };
        if (whileWriting)
            w.testAfterRecordRow = [&](const QString&, const QString& xref) {
                if (xref == QLatin1String("@I1@"))
                    pause();
            };
        else
            w.testAtStage = [&](gedcom::ImportProgress::Stage s) {
                if (s == gedcom::ImportProgress::Parsing)
                    pause();
            };
        ASSERT_TRUE(w.goNext());
        ASSERT_TRUE(w.goNext());
        w.goNext();
        ASSERT_TRUE(waitUntil([&] { return reached.load(); }));
        ui::setDialogProvider(&scripted);
        scripted.answer(ui::Button::Yes);
        w.cancelPressed();
        EXPECT_TRUE(w.running());
        release = true;
        w.waitForRun();
        ui::setDialogProvider(nullptr);
        EXPECT_TRUE(w.closed());
        EXPECT_EQ(w.TargetProjectID, -1);
        EXPECT_EQ(projCount(), before);
        EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/Family.kldb"))) << whileWriting;
        EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/Family_files"))) << whileWriting;
    }
}

} // namespace kl::test

namespace kl::test {

// With pictures to download, the sites the file names are read with the
// files from outside it, off the window's thread: nothing is asked before the
// run's worker starts; Cancel pressed meanwhile closes the wizard without a
// question about them; otherwise they are asked about once, by name.
TEST_F(ImportWizard, PictureSitesAreReadOffTheWindowsThread)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        ui::ScriptedDialogs scripted;
        TfmImportNew w(env);
        w.start();
        w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE https://photos.example.org/a.jpg\n"
                                          "1 OBJE\n2 FILE http://www.Example.NET/b.jpg\n"),
                                      cancel ? QStringLiteral("Cancelled.ged") : QStringLiteral("Family.ged")));
        w.cbDownloadMedia->setChecked(true);
        ASSERT_TRUE(w.goNext());
        ASSERT_TRUE(w.goNext());
        w.goNext();
        EXPECT_TRUE(w.running());
        EXPECT_TRUE(scripted.asked().empty()) << scripted.asked()[0].text.toStdString();
        scripted.clearAsked();
        if (cancel) {
            scripted.answer(ui::Button::Yes);
            w.cancelPressed();
            w.waitForRun();
            EXPECT_TRUE(w.closed());
            ASSERT_EQ(scripted.asked().size(), 1u);
            EXPECT_EQ(scripted.asked()[0].text, GetUIString(sImportText36));
            continue;
        }
        scripted.answer(ui::Button::No);
        w.waitForRun();
        EXPECT_EQ(w.currentId(), TfmImportNew::wcpFinish);
        ASSERT_EQ(scripted.asked().size(), 1u);
        EXPECT_EQ(scripted.asked()[0].text,
                  text::Format(GetUIString(sImportDownloadHosts), {QStringLiteral("photos.example.org\r\nwww.example.net")}));
    }
}

TEST_F(ImportWizard, PicturesFromTheInternetAreOffUntilAskedFor)
{
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedFile(ged("0 @O1@ OBJE\n1 FILE https://photos.example.org/a.jpg\n")));
    w.edMediaFolder->setText(dir->file(QStringLiteral("Pictures")));
    EXPECT_TRUE(w.cbDownloadMedia->isVisibleTo(&w));
    EXPECT_FALSE(w.cbDownloadMedia->isChecked());
    EXPECT_TRUE(w.edMediaFolder->isVisibleTo(&w));
    shot(&w, "import-wizard-file.png");
    w.rbType3->click();
    EXPECT_FALSE(w.cbDownloadMedia->isVisibleTo(&w));
    EXPECT_FALSE(w.edMediaFolder->isVisibleTo(&w));
}

TEST_F(ImportWizard, AnotherProjectThatIsNoneIsRefusedOffTheWindowsThread)
{
    const QString file = write(QStringLiteral("Empty.kldb"), QByteArray());
    TfmImportNew w(env);
    w.start();
    w.rbType2->click();
    w.edFileName->setText(file);
    w.edDocFolder->setText(dir->file(QStringLiteral("docs")));
    ASSERT_TRUE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpReadyToLoad);
    w.goNext();
    EXPECT_TRUE(waitUntil([&] { return !w.running() && w.currentId() == TfmImportNew::wcpFinish; }));
    EXPECT_EQ(w.TargetProjectID, -1);
    EXPECT_TRUE(w.edErrors->toPlainText().contains(
        text::Format(GetUIString(sProjectDamaged), {QDir::toNativeSeparators(file)})));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(projCount(), 0);
}

} // namespace kl::test

namespace kl::test {

// A file saved among the user's other files: what it would take from them,
// the picture beside it included, is shown before the run copies anything,
// and a "No" keeps every one of them out.
TEST_F(ImportWizard, FilesThatDidNotComeWithTheFileAreShownFirstAndKeptOutOnNo)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("photo.jpg"))));
    QDir().mkpath(dir->file(QStringLiteral("Documents")));
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("Documents/holiday.jpg"))));
    QFile pdf(dir->file(QStringLiteral("passport-scan.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%%EOF\n");
    pdf.close();
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedFile(ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE photo.jpg\n"
                                      "1 OBJE\n2 FILE Documents/holiday.jpg\n"
                                      "1 OBJE\n2 FILE C:\\Users\\x\\Downloads\\passport-scan.pdf\n")));
    ASSERT_TRUE(w.goNext());
    // Nor do the documents go beside the projects.
    const QString proposed = w.edDocPath->text();
    w.edDocPath->setText(projects);
    scripted.answer(ui::Button::Ok);
    scripted.clearAsked();
    EXPECT_FALSE(w.goNext());
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, text::Format(GetUIString(sDocFolderHoldsProject), {QDir::toNativeSeparators(projects)}));
    w.edDocPath->setText(proposed);
    ASSERT_TRUE(w.goNext());
    scripted.answer(ui::Button::No);
    scripted.clearAsked();
    w.goNext();
    // The files are examined off the window's thread: the question comes then.
    w.waitForRun();
    ASSERT_EQ(scripted.asked().size(), 1u);
    const QString home = QDir::toNativeSeparators(QFileInfo(dir->path()).canonicalFilePath());
    const QString asked = scripted.asked()[0].text;
    EXPECT_TRUE(asked.contains(home + QDir::separator() + QStringLiteral("Documents") + QDir::separator() + QStringLiteral("holiday.jpg")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(home + QDir::separator() + QStringLiteral("passport-scan.pdf"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(home + QDir::separator() + QStringLiteral("photo.jpg"))) << asked.toStdString();
    w.waitForRun();
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    const QString report = w.edErrors->toPlainText();
    EXPECT_EQ(report.count(GetUIString(sImportOutsideDeclined)), 3) << report.toStdString();
    shot(&w, "import-wizard-outside-declined.png");
    target.open(projects + QStringLiteral("/Family.kldb"));
    EXPECT_EQ(rows(QStringLiteral("SELECT FILE_NAME FROM DOC WHERE FILE_PATH <> ''")), QStringList());
}

// A stranger's "Documents.ged" saved into the home folder: the files below
// "Documents" are asked about with their full paths, the media folder the
// user chose is the file's own; "Yes" takes the rest, and the finish list
// names each of them with its path.
TEST_F(ImportWizard, TheChosenMediaFolderIsTheFilesOwnAndYesTakesTheRestNamed)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QDir().mkpath(dir->file(QStringLiteral("Documents")));
    QDir().mkpath(dir->file(QStringLiteral("Album")));
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("Album/wedding.jpg"))));
    const QByteArray pdf("%PDF-1.4\n%%EOF\n");
    for (const char* name : {"Documents/taxes-2025.pdf", "Documents/CV.pdf"})
        ASSERT_TRUE(writeBytes(dir->file(QString::fromLatin1(name)), pdf));
    const QString gedPath = gedFile(ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE Documents/taxes-2025.pdf\n"
                                        "1 OBJE\n2 FILE stg:CV.pdf\n1 OBJE\n2 FILE D:\\Scans\\wedding.jpg\n"),
                                    QStringLiteral("Documents.ged"));
    TfmImportNew w(env);
    w.start();
    w.edFileName->setText(gedPath);
    ASSERT_TRUE(w.goNext());
    const QString project = w.edDBName->text();
    ASSERT_TRUE(w.goNext());
    w.edMediaFolder->setText(dir->file(QStringLiteral("Album")));
    scripted.answer(ui::Button::Yes);
    scripted.clearAsked();
    w.goNext();
    w.waitForRun();
    ASSERT_EQ(scripted.asked().size(), 1u);
    const QString asked = scripted.asked()[0].text;
    const QString home = QDir::toNativeSeparators(QFileInfo(dir->path()).canonicalFilePath()) + QDir::separator();
    EXPECT_FALSE(asked.contains(QStringLiteral("wedding.jpg"))) << asked.toStdString();
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    const QString report = w.edErrors->toPlainText();
    for (const char* name : {"Documents/taxes-2025.pdf", "Documents/CV.pdf"}) {
        const QString full = home + QDir::toNativeSeparators(QString::fromLatin1(name));
        EXPECT_TRUE(asked.contains(full)) << asked.toStdString();
        EXPECT_TRUE(report.contains(full)) << report.toStdString();
    }
    shot(&w, "import-wizard-outside-agreed.png");
    target.open(project);
    QStringList files = rows(QStringLiteral("SELECT FILE_NAME FROM DOC WHERE FILE_PATH <> ''"));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("CV.pdf"), QStringLiteral("taxes-2025.pdf"), QStringLiteral("wedding.jpg")}));
}

} // namespace kl::test
