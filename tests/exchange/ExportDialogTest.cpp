// The export dialog, the person chooser and the submitter dialog, driven
// without exec(): checks, questions, the worker run, its failures, the
// archive kind, and the main window's Export command end to end.
#include "ExportTestUtil.h"
#include "MainWindowEnv.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/export/ExportArchive.h"
#include "exchange/export/ExportXml.h"
#include "exchange/ui/TfmExport.h"
#include "exchange/ui/TfmExportSelectINDI.h"
#include "exchange/ui/TfmSubmitter.h"
#include "common/report/TfmTrace.h"
#include "mainwindow/MainHooks.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/zip/ZipArchive.h"
#include "support/DataModuleFixture.h"
#include "support/GedcomCheck.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QComboBox>
#include <QLabel>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <limits>
#include <QTableView>
#include <QXmlStreamReader>
#include <QTest>
#include <QScreen>

using namespace kl;

namespace {

// The id is used twice, for the PROJ row in the master database and for mainState().fProjectID, so
// that the open project and its master record agree.
constexpr int kProjectId = 5;

class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = test::makeExchangeProject(dir.path());
        master = test::makeMaster(dir.path());
        {
            // This connection goes out of scope before the data module below is given the same
            // master file.
            db::Connection m;
            m.open(master);
            m.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, IS_EXAMPLE) "
                                  "VALUES (?, 'Fam', ?, ?, 1, 0)"),
                   {{{}, kProjectId}, {{}, p.database}, {{}, p.documents}});
        }
        dm = std::make_unique<test::DataModuleFixture>(p.database, master);
        mainState().fProjectID = kProjectId;
        // Only records the address and reports success, so no file manager opens. The function
        // holds this, which is why TearDown has to take it away again.
        shell::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        QDir().mkpath(dir.file(QStringLiteral("out")));
    }
    void TearDown() override
    {
        // The opener points to this fixture and would dangle once the test object is gone. The
        // project id goes back to -1 so that a later test does not start with this project as the
        // current one.
        shell::setUrlOpener(nullptr);
        mainState().fProjectID = -1;
        // Releases the data module while the database files still exist, since dir removes its
        // folder only when the fixture's members are destroyed.
        dm.reset();
    }
    // Presses Export and waits for the run to end.
    void exportNow(TfmExport& d)
    {
        // The click starts the run and returns, so the end is seen by polling running() for up to
        // 60 seconds. If the click was refused, running() is already false and the wait ends at
        // once. A timeout marks the test as failed but lets it go on to its own checks.
        d.bnExportClick();
        EXPECT_TRUE(test::waitFor([&d] { return !d.running(); }, 60000));
        // What the run's end queued runs too.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    test::TempDir dir;
    test::ExchangeProject p;
    QString master;
    std::unique_ptr<test::DataModuleFixture> dm;
    // Answers are taken in the order in which they were queued, and asked() keeps the questions
    // for checking. The modals work differently: each push() gives a function that acts on the
    // dialog in the user's place and returns its result code.
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
    ui::ScriptedTaskDialogs tasks;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ExportDialogTest, ChecksBeforeAnyRun)
{
    TfmExport d;
    d.LocalizeCaptions();
    // The dialog has to be shown for the visibility check on gbPersons further down: a child of a
    // hidden window is never visible, so that check would pass without proving anything.
    d.show();
    // A blank file name only marks the field.
    d.edFileName->setText(QStringLiteral("   "));
    d.bnExportClick();
    // Three spaces count as no name. The mark on the field is the whole reaction: no box is asked
    // and no run starts.
    EXPECT_TRUE(d.fileNameErrorShown());
    EXPECT_FALSE(d.running());
    EXPECT_TRUE(dialogs.asked().empty());

    // "Selected persons" without a choice.
    d.edFileName->setText(dir.file(QStringLiteral("out/a.ged")));
    // Typing a name clears the mark by itself, before Export is pressed again.
    EXPECT_FALSE(d.fileNameErrorShown());
    d.rbSelect->click();
    EXPECT_TRUE(d.bnSelect->isEnabled());
    dialogs.answer(ui::Button::Ok);
    d.bnExportClick();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, QStringLiteral("Select the person for exports"));
    EXPECT_EQ(dialogs.asked()[0].icon, ui::Icon::Error);
    // After the error box the focus lands on the choice that has to be completed.
    EXPECT_EQ(d.focusWidget(), d.rbSelect);
    EXPECT_FALSE(d.running());
    // The refusal comes before the file is opened, so not even an empty a.ged may be left behind.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out/a.ged"))));

    // A kind switch clears the file and sets the filter; XML disables two options.
    d.rbType2->click();
    // The name a.ged was entered for GEDCOM and must not carry over to the XML kind.
    EXPECT_TRUE(d.edFileName->text().isEmpty());
    EXPECT_EQ(d.saveFilter(), QStringLiteral("XML files (*.xml)|*.xml"));
    EXPECT_FALSE(d.cbHideLiving->isEnabled());
    EXPECT_FALSE(d.cbIncludeMedia->isEnabled());
    // The same queue also serves file choosers: a path as the answer stands for the file picked in
    // the save dialog that the next call opens.
    dialogs.answer(dir.file(QStringLiteral("out/b.xml")));
    d.edFileNamePropertiesButtonClick();
    EXPECT_EQ(d.edFileName->text(), dir.file(QStringLiteral("out/b.xml")));
    d.rbType3->click();
    EXPECT_EQ(d.saveFilter(), QStringLiteral("Archive files (zip)|*.zip"));
    EXPECT_TRUE(d.edFileName->text().isEmpty());
    EXPECT_FALSE(d.gbPersons->isVisible());
    d.rbType1->click();
    EXPECT_EQ(d.saveFilter(), QStringLiteral("GEDCOM files (*.ged)|*.ged|GEDZIP packages (*.gdz)|*.gdz"));
    // Returning to GEDCOM must undo what the XML kind disabled, not only change the filter.
    EXPECT_TRUE(d.cbIncludeMedia->isEnabled());
}

TEST_F(ExportDialogTest, GedcomRunOffersTheFolder)
{
    TfmExport d;
    d.LocalizeCaptions();
    const QString target = dir.file(QStringLiteral("out/family.ged"));
    // The spaces around the path must be trimmed: the title below ends in the bare target, and the
    // file is looked for there.
    d.edFileName->setText(QStringLiteral("  ") + target + QStringLiteral(" "));
    d.edNotes->setPlainText(QStringLiteral("Described"));
    // Yes accepts the offer to open the folder, so the opener must receive the folder out and not
    // the file itself.
    tasks.answer(ui::Button::Yes);
    exportNow(d);
    EXPECT_TRUE(dialogs.asked().empty());
    ASSERT_EQ(tasks.askedTasks().size(), 1u);
    EXPECT_EQ(tasks.askedTasks()[0].title, QStringLiteral("Project successfully exported to file ") + target);
    // The document whose file is gone is counted and named as left out.
    EXPECT_EQ(tasks.askedTasks()[0].text,
              QStringLiteral("Documents left out of the file because their files were not found: 1\n\n"
                             "Do you want to open the folder in which the created file is located?"));
    EXPECT_EQ(tasks.askedTasks()[0].expandedText, QStringLiteral("Gone (gone.jpg)"));
    EXPECT_TRUE(tasks.askedTasks()[0].expandedOpen);
    EXPECT_EQ(tasks.askedTasks()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.file(QStringLiteral("out")))});
    EXPECT_TRUE(test::gedcomCheckFile(target).isEmpty());
    EXPECT_TRUE(test::gedcomLines(target).contains(QStringLiteral("1 NOTE Described")));
    EXPECT_TRUE(d.bnExport->isEnabled());
    EXPECT_TRUE(d.pbExportProgress->isVisible() || !d.isVisible());
    EXPECT_EQ(d.pbExportProgress->value(), 100);
    EXPECT_EQ(ui::WaitCursor::level(), 0);

    // Again: the media folder exists; No writes nothing and leaves it.
    QFile::remove(target);
    // Forgets earlier questions, so that the count of one below belongs to this second run alone.
    dialogs.clearAsked();
    dialogs.answer(ui::Button::No);
    // Starts as true, the opposite of what is expected, so that false proves the signal was really
    // emitted and not merely that nothing happened.
    bool finished = true;
    QObject::connect(&d, &TfmExport::exportFinished, [&finished](bool written) { finished = written; });
    // Called directly and not through exportNow, because the answer No ends the attempt before a
    // run begins and the results can be read at once.
    d.bnExportClick();
    EXPECT_FALSE(d.running());
    EXPECT_FALSE(finished);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith(QStringLiteral("Before export the folder")));
    EXPECT_FALSE(QFileInfo::exists(target));
    // The avatar copied by the first run is still in the media folder, so refusing deletes
    // nothing.
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("_files/PERS_17_AVATAR.jpg")));
}

// Many documents left out: the box gives their count and lists them in a
// box that scrolls, so that the dialog and its buttons stay on a 900 px screen.
TEST_F(ExportDialogTest, ManyLeftOutDocumentsFitOnTheScreen)
{
    {
        db::Connection c;
        c.open(p.database);
        // Adds 170 documents whose files are never created and ties each one to person 17. With
        // the project's own missing document that makes the 171 expected below.
        for (int i = 1; i <= 170; ++i) {
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT) VALUES (1, ?, ?, ?, 'jpg')"),
                   {{{}, QStringLiteral("Census page %1").arg(i)}, {{}, QStringLiteral("census%1.jpg").arg(i)},
                    {{}, QString(p.documents + QStringLiteral("/census%1.jpg").arg(i))}});
            // lastInsertId() must be read right after the DOC insert, as the next insert on this
            // connection may change it.
            c.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (17, ?)"), {{{}, c.lastInsertId()}});
        }
    }
    // A failed ASSERT inside this function returns from the function only, not from the test as a
    // whole.
    test::inEachLanguage([&](const test::InterfaceLanguage& language) {
        const QLatin1String name(language.name);
        TfmExport d;
        d.LocalizeCaptions();
        // Each language writes to its own file. A media folder left by an earlier export to the
        // same name would bring up a question for which no answer is queued here.
        d.edFileName->setText(dir.file(QStringLiteral("out/many-%1.ged").arg(name)));
        // The list of asked tasks grows over all languages, so the size before the run is what
        // tells that exactly one was added, and back() is then the one of this run.
        const size_t asked = tasks.askedTasks().size();
        tasks.answer(ui::Button::No);
        exportNow(d);
        ASSERT_EQ(tasks.askedTasks().size(), asked + 1);
        const ui::Task task = tasks.askedTasks().back();
        // The expected line is built from the same localized string with 171 put in, so the check
        // holds in whichever language is active. The newline rules out further text on that line.
        EXPECT_TRUE(task.text.startsWith(text::Format(GetUIString(LocRes::sExportMediaLeftOutCount), {171}) + QLatin1Char('\n')))
            << task.text.toStdString();
        // One line per document: 170 added and 1 from the project. A trailing newline would give
        // 172 parts and fail.
        EXPECT_EQ(task.expandedText.split(QLatin1Char('\n')).size(), 171);
        EXPECT_TRUE(task.expandedText.contains(QStringLiteral("Census page 170 (census170.jpg)")));
        // The scripted tasks only record the question, so the real window is built from the
        // recorded task in order to measure it.
        ui::TaskDialogWindow box(task);
        box.show();
        QCoreApplication::processEvents();
        const QRect screen = box.screen()->availableGeometry();
        // The frame with its title bar counts too. The limit is the smaller of 900 and the usable
        // screen height, so a screen with 728 usable pixels allows 728.
        EXPECT_LE(box.frameGeometry().height(), qMin(900, screen.height())) << box.frameGeometry().height();
        EXPECT_LE(box.sizeHint().height(), qMin(900, screen.height()));
        QPushButton* ok = box.button(ui::Button::Yes);
        ASSERT_NE(ok, nullptr);
        // mapTo turns the button's corner into the box's coordinates, and contains() needs the
        // whole button inside, so one cut off at the lower edge fails.
        EXPECT_TRUE(box.rect().contains(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::saveScreenshot(&box, QStringLiteral("export-left-out-") + name));
    });
}

TEST_F(ExportDialogTest, WriterFailureReenablesAndReports)
{
    TfmExport d;
    d.LocalizeCaptions();
    d.cbIncludeMedia->setChecked(false);
    // SetUp creates only the folder out, so missing/folder does not exist and the writer cannot
    // create its file there.
    d.edFileName->setText(dir.file(QStringLiteral("missing/folder/family.ged")));
    dialogs.answer(ui::Button::Ok);
    exportNow(d);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith(QStringLiteral("During export, the error occurred kl::Error, Error text: ")))
        << dialogs.asked()[0].text.toStdString();
    EXPECT_EQ(dialogs.asked()[0].icon, ui::Icon::Error);
    EXPECT_TRUE(d.bnExport->isEnabled());
    EXPECT_TRUE(d.edFileName->isEnabled());
    // Level 0 means that the wait cursor was released on the failure path as well as on success.
    EXPECT_EQ(ui::WaitCursor::level(), 0);
}

TEST_F(ExportDialogTest, ArchiveKind)
{
    // Exactly at the threshold: no note; one byte more: the note, and the archive still.
    QFile big(p.documents + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Closed while still empty, so that the plan counts the file with 0 bytes.
    big.close();
    auto plan = exchange::planArchive({p.database, p.documents});
    // Fills the total up to the threshold exactly. If the other files take 3000 bytes, big.bin
    // gets kArchiveWarnBytes - 3000. This relies on the other project files keeping their size
    // until the export.
    ASSERT_TRUE(big.resize(exchange::kArchiveWarnBytes - plan.total()));
    // The order matters: the second pass adds its one byte to the size left by the first.
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        if (extra) {
            ASSERT_TRUE(big.resize(big.size() + 1));
        }
        TfmExport d;
        d.LocalizeCaptions();
        d.rbType3->click();
        d.rbSelect->click(); // the archive ignores the person scope
        const QString target = dir.file(QStringLiteral("out/Fam%1.zip").arg(extra));
        d.edFileName->setText(target);
        const size_t before = tasks.askedTasks().size();
        if (extra)
            tasks.answer(ui::Button::Ok);
        // With extra set, two answers wait in the order of the questions: Ok for the size note
        // before the run, then No for the offer to open the folder. Without it only the No is
        // needed.
        tasks.answer(ui::Button::No);
        exportNow(d);
        EXPECT_TRUE(dialogs.asked().empty());
        ASSERT_EQ(tasks.askedTasks().size() - before, extra ? 2u : 1u);
        if (extra) {
            const ui::Task& note = tasks.askedTasks()[before];
            EXPECT_EQ(note.title, QStringLiteral("New archive"));
            EXPECT_TRUE(note.text.startsWith(QStringLiteral("The project files are large")));
            EXPECT_EQ(note.expandCaption, QStringLiteral("More"));
            EXPECT_TRUE(note.expandedText.startsWith(QStringLiteral("Папок - 2\nФайлов - 5\nРазмер - ")))
                << note.expandedText.toStdString();
        }
        QStringList names;
        for (const auto& e : zip::listEntries(target))
            names << e.name;
        // The entries are called Fam in both Fam0.zip and Fam1.zip, so their names do not follow
        // the name of the archive.
        EXPECT_EQ(names.first(), QStringLiteral("Fam.kldb"));
        EXPECT_TRUE(names.contains(QStringLiteral("Fam_files/")));
        EXPECT_TRUE(names.contains(QStringLiteral("Fam_files/a/photo.jpg")));
        const QString out = dir.file(QStringLiteral("unpacked%1").arg(extra));
        // The program's own archive, its zero-filled file far past what a
        // received archive may expand to.
        zip::ExtractLimits ours;
        ours.maxRatio = std::numeric_limits<int>::max();
        zip::extractAll(target, out, {}, ours);
        db::Connection copy;
        copy.open(out + QStringLiteral("/Fam.kldb"), db::Connection::Mode::ReadOnly);
        // The database was packed while the project was open, so the copy is checked as a database
        // and not just for being there.
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The project stays open.
        EXPECT_TRUE(dmMain->ADOConnection.isOpen());
        EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID = 17")).toInt(), 1);
    }
    QFile::remove(big.fileName());

    // A missing documents folder: the error, no file.
    QDir(p.documents).removeRecursively();
    TfmExport d;
    d.LocalizeCaptions();
    d.rbType3->click();
    const QString target = dir.file(QStringLiteral("out/none.zip"));
    d.edFileName->setText(target);
    dialogs.clearAsked();
    dialogs.answer(ui::Button::Ok);
    exportNow(d);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith(QStringLiteral("During export, the error occurred")));
    // A failed run must not leave a partial archive under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(ExportDialogTest, XmlThroughTheDialogCarriesTheSubmitter)
{
    {
        // The submitter is saved to the database before the export, which has no field for it in
        // its own dialog. The apostrophe has to survive both the SQL and the XML.
        TfmSubmitter s;
        s.LocalizeCaptions();
        s.Load();
        s.edName->setText(QStringLiteral("O'Brien"));
        ASSERT_TRUE(s.Save());
    }
    TfmExport d;
    d.LocalizeCaptions();
    d.rbType2->click();
    d.cbIncludePrivate->setChecked(false);
    const QString target = dir.file(QStringLiteral("out/family.xml"));
    d.edFileName->setText(target);
    tasks.answer(ui::Button::No);
    exportNow(d);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&f);
    QString author;
    bool privatePerson = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("person")
            && r.attributes().value(QStringLiteral("id")) == QString::number(p.privateOne))
            privatePerson = true;
        // The header's author, not a source's.
        if (r.isStartElement() && r.name() == QLatin1String("author") && author.isEmpty()) {
            // The name is the text of the first element inside author, so the reader steps into
            // that child before it reads the text. Once author is filled, later elements of that
            // name are passed over.
            r.readNextStartElement();
            author = r.readElementText();
        }
    }
    // atEnd() is also true after a parse error. Without this check a broken file that stops early
    // could pass as one without the private person.
    EXPECT_FALSE(r.hasError());
    EXPECT_EQ(author, QStringLiteral("O'Brien"));
    EXPECT_FALSE(privatePerson);

}

TEST_F(ExportDialogTest, PersonChooser)
{
    TfmExport d;
    d.dxPersonSelect = {{p.wife, QStringLiteral("F"), QStringLiteral("Smirnova Maria")}};
    // Opens with the earlier choice; ">" on a chosen person adds nothing; OK writes back.
    modals.push([&](QDialog& dialog) {
        // This function runs inside bnSelectClick(), in place of the user, so the dialog is
        // already loaded and the captured locals are still alive.
        auto& c = static_cast<TfmExportSelectINDI&>(dialog);
        EXPECT_EQ(c.dxPersons->rowCount(), 1);
        int wifeRow = -1, row17 = -1;
        // Rows are found by the id in column 0, so the test does not depend on how the list is
        // sorted.
        for (int r = 0; r < c.qryPersonAll->rowCount(); ++r) {
            if (c.qryPersonAll->item(r, 0)->text() == QString::number(p.wife))
                wifeRow = r;
            if (c.qryPersonAll->item(r, 0)->text() == QStringLiteral("17"))
                row17 = r;
        }
        c.grdPersAll->selectRow(wifeRow);
        c.bnIncludeClick();
        EXPECT_EQ(c.dxPersons->rowCount(), 1);
        c.grdPersAll->clearSelection();
        c.grdPersAll->selectRow(row17);
        c.bnIncludeClick();
        EXPECT_EQ(c.dxPersons->rowCount(), 2);
        // ">>" adds each once and keeps the left grid's row.
        c.grdPersAll->setCurrentIndex(c.qryPersonAll->index(3, 1));
        c.bnIncludeAllClick();
        // Two persons were already chosen, so equal counts show that those two were not added a
        // second time.
        EXPECT_EQ(c.dxPersons->rowCount(), c.qryPersonAll->rowCount());
        EXPECT_EQ(c.grdPersAll->currentIndex().row(), 3);
        c.grdPersExp->clearSelection();
        c.grdPersExp->selectRow(0);
        c.bnExcludeClick();
        EXPECT_EQ(c.dxPersons->rowCount(), c.qryPersonAll->rowCount() - 1);
        return int(QDialog::Accepted);
    });
    d.bnSelectClick();
    ASSERT_EQ(modals.shown(), 1);
    ASSERT_FALSE(d.dxPersonSelect.empty());
    // The wife was the earlier choice and 17 was added next. With row 0 taken out, 17 stands in
    // front, which shows that both the exclusion and the OK reached dxPersonSelect.
    EXPECT_EQ(d.dxPersonSelect.front().id, 17);
    const auto before = d.dxPersonSelect;
    // Cancel leaves the choice as it was.
    modals.push([](QDialog& dialog) {
        auto& c = static_cast<TfmExportSelectINDI&>(dialog);
        // Empties the chosen list before cancelling, so a dialog that wrote straight into the
        // caller's list would be noticed.
        c.bnExcludeAllClick();
        return int(QDialog::Rejected);
    });
    d.bnSelectClick();
    EXPECT_EQ(d.dxPersonSelect, before);
}

TEST_F(ExportDialogTest, SubmitterDialog)
{
    // Starts from an empty table, so the first save has to insert and the second, from a new
    // dialog, has to update.
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM SUBMITTER"));
    auto rows = [] { return dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM SUBMITTER")).toInt(); };
    {
        TfmSubmitter s;
        s.LocalizeCaptions();
        s.Load();
        s.show();
        // A name of spaces keeps the window open with the error icon.
        s.edName->setText(QStringLiteral("   "));
        // Goes through the button because closing is part of what is checked: the window may close
        // only after a successful save.
        s.bnOk->click();
        EXPECT_TRUE(s.isVisible());
        EXPECT_TRUE(s.nameErrorShown());
        EXPECT_EQ(rows(), 0);
        s.edName->setText(QStringLiteral("O'Brien"));
        s.edPhone1->setText(QStringLiteral("4951234567"));
        s.edNotes->setPlainText(QStringLiteral("line 1\nline 2"));
        s.bnOk->click();
        EXPECT_FALSE(s.isVisible());
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(dmMain->ADOConnection.scalar(QStringLiteral("SELECT CREATE_DATE FROM SUBMITTER")).isNull());
    // Phones are stored with their mask: the digits 4951234567 become (495)123-4567. PHONE2 was
    // never filled in, so it keeps the bare mask with blanks and not an empty text.
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT PHONE1 FROM SUBMITTER")).toString(), QStringLiteral("(495)123-4567"));
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT PHONE2 FROM SUBMITTER")).toString(), QStringLiteral("(   )   -    "));
    {
        TfmSubmitter s;
        s.Load();
        EXPECT_EQ(s.edName->text(), QStringLiteral("O'Brien"));
        EXPECT_EQ(TfmSubmitter::maskedText(s.edPhone1), QStringLiteral("(495)123-4567"));
        EXPECT_EQ(s.edNotes->toPlainText(), QStringLiteral("line 1\nline 2"));
        s.edCity->setText(QStringLiteral("Moscow"));
        EXPECT_TRUE(s.Save());
    }
    // Still one row, so saving a loaded submitter changed it in place, and MODIFY_DATE is set as
    // the sign of the update.
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(dmMain->ADOConnection.scalar(QStringLiteral("SELECT MODIFY_DATE FROM SUBMITTER")).isNull());

    // A failing save rolls back, shows the error report and keeps the input.
    dmMain->ADOConnection.exec(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON SUBMITTER BEGIN "
                                              "SELECT RAISE(ABORT, 'refused'); END"));
    TfmSubmitter s;
    s.Load();
    s.show();
    s.edName->setText(QStringLiteral("Changed"));
    // Queued before the click, because the report opens while the click is still being handled.
    // The qobject_cast gives null for a dialog of another type, which tells the error report from
    // other windows.
    modals.push([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TfmTrace*>(&dialog), nullptr);
        return int(QDialog::Rejected);
    });
    s.bnOk->click();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.edName->text(), QStringLiteral("Changed"));
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT SUBM_NAME FROM SUBMITTER")).toString(), QStringLiteral("O'Brien"));
    // A transaction left open after the failure would take in whatever the shared connection does
    // next.
    EXPECT_FALSE(dmMain->ADOConnection.inTransaction());
}

// The version choice reaches the writer for GEDCOM only.
TEST_F(ExportDialogTest, GedcomVersionChoice)
{
    TfmExport d;
    d.LocalizeCaptions();
    EXPECT_EQ(d.cbGedcomVersion->currentIndex(), 0);
    EXPECT_FALSE(d.collectOptions().gedcom7);
    EXPECT_FALSE(d.lblGedcomVersion->text().isEmpty());
    // Index 0 gives gedcom7 as false and index 1 as true.
    d.cbGedcomVersion->setCurrentIndex(1);
    EXPECT_TRUE(d.collectOptions().gedcom7);
    d.rbType2->click();
    EXPECT_FALSE(d.cbGedcomVersion->isEnabled());
    // The box still stands at index 1 here, so the option must depend on the chosen kind as well.
    // Going back to GEDCOM then brings the earlier choice back without a new selection.
    EXPECT_FALSE(d.collectOptions().gedcom7);
    d.rbType1->click();
    EXPECT_TRUE(d.cbGedcomVersion->isEnabled());
    EXPECT_TRUE(d.collectOptions().gedcom7);
}

TEST_F(ExportDialogTest, Screenshots)
{
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    TfmExport d;
    d.LocalizeCaptions();
    d.rbSelect->click();
    d.edFileName->setText(QStringLiteral("/home/maria/Documents/Smirnov family.ged"));
    d.edNotes->setPlainText(QStringLiteral("The Smirnov and Ivanov families, 1850-1950"));
    d.cbGedcomVersion->setCurrentIndex(1);
    d.show();
    // Waits until the window system really shows the window, so that the picture is not taken too
    // early.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/export-dialog.png")));

    TfmExportSelectINDI c;
    c.LocalizeCaptions();
    // Fills the chooser directly with three persons, without going through the export dialog.
    c.Load({{17, QStringLiteral("M"), QStringLiteral("Smirnov Ivan Petrovich")},
            {p.wife, QStringLiteral("F"), QStringLiteral("Smirnova Maria")},
            {p.childNatural, QStringLiteral("M"), QStringLiteral("Smirnov Pyotr")}});
    c.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
    EXPECT_TRUE(c.grab().save(folder + QStringLiteral("/export-chooser.png")));

    TfmSubmitter s;
    s.LocalizeCaptions();
    s.edName->setText(QStringLiteral("Maria O'Brien"));
    s.edAddress->setText(QStringLiteral("12 Tverskaya St."));
    s.edCity->setText(QStringLiteral("Moscow"));
    s.edPost->setText(QStringLiteral("125009"));
    s.edCountry->setText(QStringLiteral("Russia"));
    s.edPhone1->setText(QStringLiteral("4951234567"));
    s.edEmail->setText(QStringLiteral("maria@example.org"));
    s.edLang->setText(QStringLiteral("English"));
    s.edNotes->setPlainText(QStringLiteral("Family researcher since 1998."));
    s.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_TRUE(s.grab().save(folder + QStringLiteral("/submitter.png")));
}

TEST(ExportEndToEnd, MainWindowExportsAFiftyPersonProject)
{
    test::MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"), QStringLiteral("Fifty persons"));
    test::MainWindowEnv::addPersons(env.projectFile(id), 50, QStringLiteral("Smith"), true);
    // Connects the export dialog to the main window. The hook is global, so showExport is emptied
    // again at the end of the test.
    installExportDialog();
    QList<QUrl> opened;
    // Holds a reference to the local list, so the opener has to be removed before this test
    // returns.
    shell::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    TfmMain* w = env.start();
    // Export stays disabled until a project is open, which the next two lines show.
    EXPECT_FALSE(w->action(QStringLiteral("bnExport"))->isEnabled());
    w->openFromRecent(id);
    ASSERT_TRUE(w->action(QStringLiteral("bnExport"))->isEnabled());
    const QString target = env.dataDir() + QStringLiteral("out/smith.ged");
    QDir().mkpath(env.dataDir() + QStringLiteral("out"));
    ui::ScriptedModals modals;
    modals.push([&](QDialog& dialog) {
        auto& d = static_cast<TfmExport&>(dialog);
        d.rbType1->click();
        d.edFileName->setText(target);
        d.bnExportClick();
        // The run has to end before this function returns, since returning closes the dialog. The
        // answer to the folder question is queued further down but still in time, as this function
        // runs only when the action is triggered.
        test::waitFor([&d] { return !d.running(); }, 30000);
        return int(QDialog::Rejected);
    });
    ui::ScriptedTaskDialogs tasks;
    tasks.answer(ui::Button::Yes);
    w->action(QStringLiteral("bnExport"))->trigger();
    EXPECT_EQ(modals.shown(), 1);
    const QStringList faults = test::gedcomCheckFile(target);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Each person's record has one line with INDI after a space, so 50 persons must give 50 such
    // lines.
    EXPECT_EQ(test::gedcomLines(target).filter(QStringLiteral(" INDI")).size(), 50);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(env.dataDir() + QStringLiteral("out"))});
    shell::setUrlOpener(nullptr);
    mainHooks().showExport = {};
    env.close();
}
