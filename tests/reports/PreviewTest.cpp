// The report preview window offscreen: settings, dispatch, printing, the
// questionnaire, the exports and Save As.

#include "PreviewFixture.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <sys/types.h>

using namespace kl;
using namespace kl::test;

TEST_F(PreviewTest, ClosingWritesTheSettingsAndTheSectionTableIsFilled)
{
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_TRUE(w->ReportFile.endsWith(QStringLiteral("PERS240203-140509.html")));
    // Named by the second only: written into this program's own output
    // folder, never the temporary folder other programs and users share.
    EXPECT_TRUE(w->ReportFile.startsWith(outputRunFolder() + QLatin1Char('/'))) << w->ReportFile.toStdString();
    EXPECT_EQ(w->WebBrowser->url(), QUrl::fromLocalFile(w->ReportPages.value(0, w->ReportFile)));
    // The kind's name in the program's language (the fixed Russian title in Russian).
    EXPECT_EQ(w->ReportTitle, GetUIString(LocRes::sReport1));
    EXPECT_GT(w->dxMemDataSec->recordCount(), 0);
    EXPECT_GT(w->giTempl->groupCount(), 0);
    w->TemplID = 3;
    w->EventShowDoc = false;
    w->close();
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmPreview"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("TemplID")), 3);
    EXPECT_FALSE(reg.readBool(QStringLiteral("EventShowDoc"), true));
    EXPECT_TRUE(reg.readBool(QStringLiteral("BirthdayShowAll"), false));

    // ShowPreview closed by the window's own means writes them too.
    ui::ScriptedModals modals;
    modals.push([](QDialog& d) {
        auto& p = static_cast<TfmPreview&>(d);
        p.TemplID = 4;
        p.bnClose->trigger();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowPreview(QStringLiteral("PERS"), persId, QStringLiteral("M")));
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmPreview"), false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("TemplID")), 4);
}

// The browser outlives its window: the next preview shows its own report in
// it, with the window's page rules, exports and print, and nothing of the one before.
TEST_F(PreviewTest, TheNextPreviewTakesOverTheBrowserOfTheClosedOne)
{
    auto first = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(first->WebBrowser));
    web::BrowserView* browser = first->WebBrowser;
    QPointer<web::BrowserView> alive(browser);
    first.reset();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_FALSE(browser->isLoaded());

    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', 'Maria', 1)"));
    const int maria = static_cast<int>(dmMain->ADOConnection.lastInsertId());
    auto second = preview(QStringLiteral("PERS"), maria, QStringLiteral("F"));
    EXPECT_EQ(second->WebBrowser, browser);
    EXPECT_TRUE(browser->isVisible());
    ASSERT_TRUE(waitLoaded(browser));
    EXPECT_EQ(browser->url(), QUrl::fromLocalFile(second->ReportPages.value(0, second->ReportFile)));
    const QString text = evalScript(browser, QStringLiteral("document.body.textContent")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Maria")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ivan")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evalScript(browser, QStringLiteral("document.body.style.overflowX")).toString() == QStringLiteral("hidden"); },
        5000));

    // Links leave through the program once, exports write from the new page
    // (an address the page does not hold is asked about first).
    dialogs.answer(ui::Button::Yes);
    Q_EMIT browser->navigationRefused(QUrl(QStringLiteral("https://e.org/a")), true);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://e.org/a"))});
    EXPECT_EQ(dialogs.pending(), 0);
    const QString pdf = dir.path() + QStringLiteral("/second.pdf");
    QSignalSpy pdfDone(second.get(), &TfmPreview::pdfExported);
    second->ExportPdf(false, pdf);
    ASSERT_TRUE(pdfDone.wait(kl::test::kConversionWaitMs));
    ASSERT_TRUE(pdfDone.last().at(1).toBool());
    EXPECT_TRUE(bytes(pdf).startsWith("%PDF-"));
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Maria"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Ivan"))) << printed.toStdString();
}

TEST_F(PreviewTest, CodeWithoutBuilderShowsAnEmptyPageWithCommandsOff)
{
    auto w = preview(QStringLiteral("BATTLE"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->WebBrowser->url() == QUrl(QStringLiteral("about:blank")); }, kl::test::kWaitMs))
        << qPrintable(w->WebBrowser->url().toString());
    for (QAction* a : {w->bnPrint, w->bnPrintSetup, w->bnSaveAs, w->bnExportPDF, w->bnExportWord, w->bnExportEI})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w->bnClose->isEnabled());
}

TEST_F(PreviewTest, QuestionnaireInRussian)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    shipped.use(kRussian.locale);
    const QString pdf = programDir() + QStringLiteral("KL_AnketaRU.pdf");
    ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("KL_AnketaRU.pdf"), pdf));
    auto w = preview(QStringLiteral("PERS_ANKETA"), persId);
    QUrl expected = QUrl::fromLocalFile(pdf);
    expected.setFragment(QStringLiteral("toolbar=0&navpanes=0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->WebBrowser->url() == expected; }, kl::test::kWaitMs))
        << qPrintable(w->WebBrowser->url().toString());
    EXPECT_FALSE(w->bnExportWord->isVisible());
    EXPECT_FALSE(w->bnExportExcel->isVisible());
    EXPECT_FALSE(w->bnSetup->isEnabled());
    EXPECT_TRUE(w->bnExportPDF->isEnabled());

    // Save As offers PDF only and copies the file byte for byte.
    const QString target = dir.path() + QStringLiteral("/saved/anketa.pdf");
    dialogs.answer(target);
    w->bnSaveAsClick();
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().filter, QStringLiteral("Файлы Adobe PDF|*.pdf"));
    EXPECT_EQ(bytes(target), bytes(pdf));
    // Shown elsewhere: a copy in the user's reports folder, not the program's file.
    w->ExportPdf(true);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.last().toLocalFile().startsWith(shell::documentsDir() + QStringLiteral("/KLReports/")))
        << opened.last().toLocalFile().toStdString();
    EXPECT_EQ(bytes(opened.last().toLocalFile()), bytes(pdf));

    // Gone: a message names the file, the exports are off.
    QFile::remove(pdf);
    dialogs.answer(ui::Button::Ok);
    auto gone = preview(QStringLiteral("PERS_ANKETA"), persId);
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_TRUE(dialogs.asked().back().text.contains(pdf)) << dialogs.asked().back().text.toStdString();
    EXPECT_FALSE(gone->bnExportPDF->isEnabled());
}

TEST_F(PreviewTest, BuiltQuestionnairesAreA4Pdfs)
{
    for (const char* name : {"KL_AnketaRU.pdf", "KL_AnketaEN.pdf"}) {
        const QByteArray pdf = bytes(binDir() + QString::fromLatin1(name));
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << name;
        // A4 portrait in points.
        EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595") && (pdf.contains(" 841.") || pdf.contains(" 842."))) << name;
    }
}

TEST_F(PreviewTest, PrintHelpAndExports)
{
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));

    // Print to a PDF printer.
    const QString printed = dir.path() + QStringLiteral("/printed.pdf");
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(printed);
    QSignalSpy printDone(w->WebBrowser, &QWebEngineView::printFinished);
    w->printTo(std::move(printer));
    ASSERT_TRUE(printDone.wait(kl::test::kWaitMs));
    EXPECT_TRUE(bytes(printed).startsWith("%PDF-"));

    // F1 and the ribbon's help button reach the help (no help beside this
    // program: the message says so).
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    dialogs.answer(ui::Button::Ok);
    QApplication::sendEvent(w.get(), &f1);
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text, QStringLiteral("Help file KL.chm is missing"));
    auto* help = w->ribbon->findChild<QToolButton*>(QStringLiteral("dxRibbonHelpButton"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->icon().isNull());
    EXPECT_EQ(help->toolTip(), QStringLiteral("Help"));
    dialogs.clearAsked();
    dialogs.answer(ui::Button::Ok);
    help->click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().back().text, QStringLiteral("Help file KL.chm is missing"));

    const QByteArray report = bytes(w->ReportFile);
    w->ExportBrowser(true);
    EXPECT_EQ(opened.value(0), QUrl::fromLocalFile(w->ReportFile));

    // Save As follows the chosen filter; HTML takes the pictures along.
    const QString html = dir.path() + QStringLiteral("/saved/card.html");
    dialogs.answer(html, 4);
    w->bnSaveAsClick();
    EXPECT_EQ(bytes(html), report);
    EXPECT_EQ(bytes(dir.path() + QStringLiteral("/saved/PERS240203-140509.png")),
              bytes(QFileInfo(w->ReportFile).absolutePath() + QStringLiteral("/PERS240203-140509.png")));

    // A target under a plain file: the error report, the preview stays.
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ui::ScriptedModals modals;
    modals.push([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.answer(dir.path() + QStringLiteral("/plain/card.html"), 4);
    w->bnSaveAsClick();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_TRUE(w->isVisible());
}

// The report, its pages and pictures and the browser's blank page lie in the
// program's own folder, the user's alone; nothing goes to the shared
// temporary folder; a copy saved elsewhere is the user's alone too.
TEST_F(PreviewTest, ReportFilesAreTheUsersAloneAndNothingGoesToTheSharedTemporaryFolder)
{
    constexpr QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QString shared = dir.path() + QStringLiteral("/tmp");
    {
        auto w = preview(QStringLiteral("PERS"), persId);
        ASSERT_TRUE(waitLoaded(w->WebBrowser));
        const QString folder = QFileInfo(w->ReportFile).absolutePath();
        EXPECT_EQ(folder, outputSubFolder(QStringLiteral("reports"), false));
        for (const QString& f : QStringList{dataDir() + QStringLiteral("output"), outputRunFolder(), folder})
            EXPECT_EQ(QFileInfo(f).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                << f.toStdString();
        QStringList files = w->ReportPages;
        files << w->ReportFile << folder + QStringLiteral("/PERS240203-140509.png");
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            files << f.filePath();
        for (const QString& f : files) {
            EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
            EXPECT_EQ(QFileInfo(f).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner) << f.toStdString();
        }
        // The Save As copy holds the user's data: the user's alone too.
        const QString html = dir.path() + QStringLiteral("/saved/card.html");
        dialogs.answer(html, 4);
        w->bnSaveAsClick();
        EXPECT_EQ(QFileInfo(html).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The next preview takes over the kept browser and its blank page.
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QString blank = outputSubFolder(QStringLiteral("reports"), false) + QStringLiteral("/kl-preview-blank.html");
    EXPECT_TRUE(QFileInfo(blank).isFile());
    EXPECT_EQ(QFileInfo(blank).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(PreviewTest, DataInThePageCannotRunScriptsButTheDragScriptRuns)
{
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = '<img src=x onerror=\"document.title=1\">', "
                                              "NOTES = '</p><script>document.title=2</script>' WHERE PERS_ID = ?"),
                               {{{}, persId}});
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_EQ(evalScript(w->WebBrowser, QStringLiteral("document.querySelectorAll('img[src=\"x\"]').length")).toInt(), 0);
    EXPECT_NE(evalScript(w->WebBrowser, QStringLiteral("document.title")).toString(), QStringLiteral("1"));
    EXPECT_NE(evalScript(w->WebBrowser, QStringLiteral("document.title")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(evalScript(w->WebBrowser, QStringLiteral("typeof document.onmousemove === 'function'")).toBool());
    EXPECT_TRUE(evalScript(w->WebBrowser, QStringLiteral("document.body.textContent.indexOf('<img src=x') >= 0")).toBool());
}

TEST_F(PreviewTest, ScreenshotOfAPersonCardWithPhoto)
{
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(QColor(214, 200, 178));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(96, 72, 58));
        p.drawEllipse(95, 60, 110, 140);
        p.drawRoundedRect(55, 220, 190, 190, 60, 60);
    }
    db::Connection& c = dmMain->ADOConnection;
    c.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Ivan Petrovich Smirnov', SURN = 'Smirnov', GIVN = 'Ivan', "
                          "MIDN = 'Petrovich', IS_LIFE = 0, LIFE_TIME = 72, LIFE_TIME_TYPE = -1, IMAGE_FOTO = ?, "
                          "NOTES = ? WHERE PERS_ID = ?"),
           {{{}, encodedPicture(photo, "jpeg", 85)},
            {{}, QStringLiteral("Born in Tula into a family of gunsmiths, he worked forty years at the arms works "
                                "and taught the trade to his sons.")},
            {{}, persId}});
    auto w = preview(QStringLiteral("PERS"), persId);
    w->resize(1600, 1000);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_TRUE(waitPainted(w->WebBrowser));
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/report-preview.png")));
}

TEST_F(PreviewTest, ScreenshotsOfTheRegistersAndProjectReports)
{
    const Family f = fillFamily(dmMain->ADOConnection);
    setDateClock(QDateTime(QDate(2025, 6, 15), QTime(10, 0, 0)));
    auto cache = std::make_shared<DateCache>();
    LoadDateCache(dmMain->ADOConnection, *cache);
    mainState().fDateCache = cache;
    db::Connection& master = dmMain->ADOConnectionM;
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID) VALUES (?, ?, ?, ?, "
                               "(SELECT MIN(LANG_ID) FROM LANG))"),
                {{{}, QStringLiteral("The Smirnovs of Tula")}, {{}, dmMain->ADOConnection.path()},
                 {{}, QStringLiteral("/home/anna/Genealogy/Smirnov documents")},
                 {{}, QStringLiteral("Four generations of a family of gunsmiths.\r\nCollected from parish books.")}});
    const int oldProject = mainState().fProjectID;
    mainState().fProjectID = static_cast<int>(master.lastInsertId());
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    struct Shot {
        const char* code;
        int id;
        const char* sex;
        const char* name;
        const char* expected;
    } shots[] = {
        {"PERS1", f.nikolai, "M", "report-ancestors", "Ascending list"},
        {"PERS2", f.petr, "M", "report-descendants", "Descending list"},
        {"PERS3", -1, "", "report-register", "Table of family members"},
        {"PERS_CHRONO", f.ivan, "M", "report-chronology", "Chronology for Ivan Smirnov"},
        {"PERS_BOOK", -1, "", "report-family-book", "Family book"},
        {"PERS_BIRTHDAY", -1, "", "report-birthdays", "Birthdays"},
        {"STAT", -1, "", "report-statistics", "Statistics project"},
    };
    for (const Shot& s : shots) {
        auto w = preview(QString::fromLatin1(s.code), s.id, QString::fromLatin1(s.sex));
        w->resize(1600, 1000);
        ASSERT_TRUE(waitLoaded(w->WebBrowser)) << s.code;
        EXPECT_TRUE(evalScript(w->WebBrowser, QStringLiteral("document.body.textContent.indexOf('%1') >= 0")
                                                  .arg(QString::fromLatin1(s.expected)))
                        .toBool())
            << s.code;
        EXPECT_TRUE(waitPainted(w->WebBrowser)) << s.code;
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(s.name) + QStringLiteral(".png")));
    }
    mainState().fDateCache.reset();
    mainState().fProjectID = oldProject;
}

// A page's script (as a received report's could hold) goes to the desktop
// neither by a new window, nor a scripted click, nor an address it sets; the
// user's click on a link does.
TEST_F(PreviewTest, OnlyTheUsersClickReachesTheDesktop)
{
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QString page = QFileInfo(w->ReportFile).absolutePath() + QStringLiteral("/scripted.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(waysOutPage().toUtf8());
    }
    QSignalSpy refused(w->WebBrowser, &web::BrowserView::navigationRefused);
    w->WebBrowser->reloadUrl(QUrl::fromLocalFile(page));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    evalScript(w->WebBrowser, QStringLiteral("tryAll(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() >= 3; }, kl::test::kWaitMs)) << refused.size();
    EXPECT_TRUE(opened.isEmpty()) << opened.first().toString().toStdString();

    // The page is no report the program wrote: its link is shown whole first.
    dialogs.answer(ui::Button::Yes);
    dialogs.clearAsked();
    QWidget* input = w->WebBrowser->focusProxy() ? w->WebBrowser->focusProxy() : w->WebBrowser;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kl::test::kWaitMs));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/clicked"))});
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, QStringLiteral("https://example.org/clicked"));
}

// No page shown in the preview reaches a server, by any window or frame it
// makes: the person card and a register, each with a hostile page of its folder.
TEST_F(PreviewTest, NoPageReachesTheNetwork)
{
    for (const auto& [code, id] : {std::pair{"PERS", persId}, std::pair{"PERS3", -1}}) {
        SCOPED_TRACE(code);
        auto w = preview(QString::fromLatin1(code), id);
        ASSERT_TRUE(waitLoaded(w->WebBrowser));
        EXPECT_TRUE(nothingReachesTheNetwork(w->WebBrowser, QFileInfo(w->ReportFile).absolutePath()));
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PreviewTest, LinksWithinTheFamilyBookScrollThePage)
{
    db::Connection& c = dmMain->ADOConnection;
    for (int i = 0; i < 120; ++i)
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, DISPLAY_NAME, IS_LIFE) VALUES ('M', ?, ?, 1)"),
               {{{}, QStringLiteral("Surname%1").arg(i, 3, 10, QLatin1Char('0'))},
                {{}, QStringLiteral("Person %1").arg(i)}});
    const int last = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = 1 WHERE PERS_ID = ?"), {{{}, last}});
    auto w = preview(QStringLiteral("PERS_BOOK"), -1);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QUrl page = w->WebBrowser->url();
    // The catalogue's entry links to the record far up the page; the contents link down.
    evalScript(w->WebBrowser, QStringLiteral("document.querySelector('a[href=\"#CATALOG_300\"]').click(); 0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return evalScript(w->WebBrowser, QStringLiteral("window.scrollY")).toInt() > 0; }, kl::test::kWaitMs));
    evalScript(w->WebBrowser, QStringLiteral("document.querySelector('a[href=\"#PERS_%1\"]').click(); 0").arg(last));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evalScript(w->WebBrowser, QStringLiteral("location.hash")).toString() == QStringLiteral("#PERS_%1").arg(last); },
        5000));
    EXPECT_EQ(w->WebBrowser->url().adjusted(QUrl::RemoveFragment), page);
    EXPECT_TRUE(opened.isEmpty());
}

// A stopped first build leaves the empty page; a stopped later build (Cancel
// or Escape) leaves the earlier report shown and usable: Save As writes it.
TEST_F(PreviewTest, AStoppedBuildKeepsTheEarlierReport)
{
    db::Connection& c = dmMain->ADOConnection;
    {
        db::Transaction t(c);
        for (int i = 0; i < 3000; ++i)
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', ?, 1)"),
                   {{{}, QStringLiteral("Person %1").arg(i)}});
        t.commit();
    }
    // Reports are written into the program's output folder: none there yet
    // (an earlier test of this program may have left one).
    const auto reportsWritten = [] {
        QStringList found;
        QDirIterator it(outputRunFolder(), {QStringLiteral("PERS3*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    for (const QString& earlier : reportsWritten())
        ASSERT_TRUE(QFile::remove(earlier));
    auto w = std::make_unique<TfmPreview>();
    w->ReportCode = QStringLiteral("PERS3");
    w->dxMemDataSec->open();
    QSignalSpy built(w.get(), &TfmPreview::reportBuilt);
    w->BuildReport();
    ASSERT_TRUE(w->isBuilding());
    auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("pdBuild"));
    ASSERT_NE(progress, nullptr);
    Q_EMIT progress->canceled(); // what its Cancel button sends
    ASSERT_TRUE(built.wait(kl::test::kWaitMs));
    EXPECT_FALSE(built.last().at(0).toBool());
    EXPECT_TRUE(w->ReportFile.isEmpty());
    // Nothing of the stopped report is left where reports are written.
    EXPECT_TRUE(reportsWritten().isEmpty()) << reportsWritten().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->WebBrowser->url() == QUrl(QStringLiteral("about:blank")); }, kl::test::kWaitMs));
    for (QAction* a : {w->bnPrint, w->bnSaveAs, w->bnExportPDF, w->bnExportWord})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    w->BuildReport();
    ASSERT_TRUE(built.wait(kl::test::kWaitMs));
    EXPECT_TRUE(built.last().at(0).toBool());
    EXPECT_TRUE(QFile::exists(w->ReportFile));
    EXPECT_TRUE(reportsWritten().contains(w->ReportFile)) << "looked for where the report is not written";
    EXPECT_TRUE(w->bnPrint->isEnabled());
    const QString earlier = w->ReportFile;
    const QByteArray earlierText = bytes(earlier);
    ASSERT_TRUE(earlierText.contains("Person 2999"));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QUrl shown = w->WebBrowser->url();

    // Stopped by the progress dialog's Cancel, then by Escape in the window.
    w->show();
    for (int way = 0; way < 2; ++way) {
        setDateClock(QDateTime(QDate(2024, 2, 3), QTime(15, 0, way)));
        w->BuildReport();
        ASSERT_TRUE(w->isBuilding());
        if (way == 0) {
            Q_EMIT progress->canceled();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w.get(), &escape);
        }
        ASSERT_TRUE(built.wait(kl::test::kWaitMs));
        EXPECT_FALSE(built.last().at(0).toBool()) << way;
        EXPECT_TRUE(w->isVisible()) << way;
        EXPECT_FALSE(progress->isVisible()) << way;
        EXPECT_EQ(w->ReportFile, earlier) << way;
        EXPECT_EQ(w->WebBrowser->url(), shown) << way;
        for (QAction* a : {w->bnPrint, w->bnSaveAs, w->bnExportPDF, w->bnExportWord})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    const QString saved = dir.path() + QStringLiteral("/saved/register.html");
    dialogs.answer(saved, 4);
    w->bnSaveAsClick();
    EXPECT_EQ(bytes(saved), earlierText);
}

// Whatever the report, its progress dialog is gone once the report is built
// and stays gone: it showed itself a second after the start of a quick build.
TEST_F(PreviewTest, TheProgressDialogClosesWhenTheReportIsBuilt)
{
    const Family f = fillFamily(dmMain->ADOConnection);
    struct Kind {
        const char* code;
        int id;
        const char* sex;
    } kinds[] = {
        {"PERS", f.ivan, "M"},        {"PERS1", f.nikolai, "M"}, {"PERS2", f.petr, "M"},  {"PERS3", -1, ""},
        {"PERS_CHRONO", f.ivan, "M"}, {"PERS_BOOK", -1, ""},     {"PERS_BIRTHDAY", -1, ""}, {"FAM", 1, ""},
        {"EVEN", 1, ""},              {"PLACE", 1, ""},          {"DYNA", 1, ""},          {"STAT", -1, ""},
    };
    for (const Kind& k : kinds) {
        auto w = std::make_unique<TfmPreview>();
        // The dialog's delay falls within or after the build: both must end closed.
        w->ProgressDelay = 150;
        w->ReportCode = QString::fromLatin1(k.code);
        w->RecordId = k.id;
        w->PersonSex = QString::fromLatin1(k.sex);
        w->dxMemDataSec->open();
        w->show();
        QSignalSpy built(w.get(), &TfmPreview::reportBuilt);
        w->BuildReport();
        // A delay as long as the dialog's, started after it: once it passed,
        // the dialog had its chance to show.
        bool delayPassed = false;
        QTimer::singleShot(w->ProgressDelay, w.get(), [&] { delayPassed = true; });
        ASSERT_TRUE(built.wait(kl::test::kWaitMs)) << k.code;
        EXPECT_TRUE(built.last().at(0).toBool()) << k.code;
        ASSERT_TRUE(QTest::qWaitFor([&] { return delayPassed; }, kl::test::kWaitMs));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(top)) {
                EXPECT_FALSE(dialog->isVisible()) << k.code;
            }
        }
        for (auto* dialog : w->findChildren<QProgressDialog*>()) {
            EXPECT_FALSE(dialog->isVisible()) << k.code;
        }
    }
}

TEST_F(PreviewTest, ALongReportShowsInPagesWithLinksAcrossThemAndPrintsWhole)
{
    db::Connection& c = dmMain->ADOConnection;
    // Surnames under many letters: the family book holds a table per letter.
    for (int i = 0; i < 120; ++i)
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, DISPLAY_NAME, IS_LIFE) VALUES ('M', ?, ?, 1)"),
               {{{}, QString(QString(QChar(u'A' + i % 24)) + QStringLiteral("urname%1").arg(i, 3, 10, QLatin1Char('0')))},
                {{}, QStringLiteral("Person %1").arg(i)}});
    const int last = static_cast<int>(c.lastInsertId());
    // The places' catalogue at the end links back to him.
    c.exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = 1 WHERE PERS_ID = ?"), {{{}, last}});
    auto w = preview(QStringLiteral("PERS_BOOK"), -1, QString(), 1024);
    ASSERT_GT(w->ReportPages.size(), 2);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_EQ(w->WebBrowser->url(), QUrl::fromLocalFile(w->ReportPages[0]));
    EXPECT_TRUE(w->ribbon->group(QStringLiteral("grPages"))->isVisible());
    EXPECT_FALSE(w->bnPagePrev->isEnabled());
    EXPECT_TRUE(w->bnPageNext->isEnabled());
    ASSERT_EQ(w->cbPage->count(), w->ReportPages.size());
    EXPECT_EQ(w->cbPage->itemText(1), QStringLiteral("Page 2"));

    // The next page and back.
    w->bnPageNext->trigger();
    EXPECT_EQ(w->currentPage(), 1);
    EXPECT_EQ(w->cbPage->currentIndex(), 1);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_EQ(w->WebBrowser->url(), QUrl::fromLocalFile(w->ReportPages[1]));
    w->bnPagePrev->trigger();
    EXPECT_EQ(w->currentPage(), 0);

    // A link to the last person on another page shows that page, scrolled to him.
    const QString anchor = QStringLiteral("PERS_%1").arg(last);
    int from = -1, to = -1;
    for (int i = 0; i < w->ReportPages.size() && from < 0; ++i)
        for (int j = 0; j < w->ReportPages.size(); ++j)
            if (j != i && bytes(w->ReportPages[i]).contains(
                    (QFileInfo(w->ReportPages[j]).fileName() + QLatin1Char('#') + anchor).toUtf8())) {
                from = i;
                to = j;
            }
    ASSERT_GE(from, 0) << "no link across pages";
    w->showPage(from);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    // The link is clicked once the page that holds it is the one shown: the
    // page before answers as loaded until the new one replaces it, and a click
    // in it is lost with it.
    const QString link = QStringLiteral("document.querySelector('a[href$=\"#%1\"]')").arg(anchor);
    const QString shownFrom = QStringLiteral("decodeURIComponent(location.pathname).endsWith('/%1') && !!")
                                  .arg(QFileInfo(w->ReportPages[from]).fileName())
        + link;
    ASSERT_TRUE(QTest::qWaitFor([&] { return evalScript(w->WebBrowser, shownFrom).toBool(); }, kl::test::kWaitMs))
        << "the page shown has no link to " << anchor.toStdString();
    evalScript(w->WebBrowser, link + QStringLiteral(".click(); 0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->currentPage() == to && w->WebBrowser->isLoaded(); }, kl::test::kWaitMs))
        << "page " << w->currentPage() << " of " << to << " from " << from << ", loaded " << w->WebBrowser->isLoaded()
        << ", shown " << w->WebBrowser->url().toString().toStdString();
    EXPECT_EQ(w->WebBrowser->url().fragment(), anchor);
    EXPECT_EQ(evalScript(w->WebBrowser, QStringLiteral("location.hash")).toString(), QLatin1Char('#') + anchor);
    EXPECT_TRUE(opened.isEmpty()) << "a page of the report went to the desktop";
    w->resize(1600, 1000);
    EXPECT_TRUE(waitPainted(w->WebBrowser));
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/report-preview-pages.png")));

    // Print and the PDF export take the whole report, not the page on show.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page\\b"));
    auto pdfPages = [](const QByteArray& pdf) { return QString::fromLatin1(pdf).count(pageObject); };
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.path() + QStringLiteral("/page.pdf"));
    QSignalSpy pagePrinted(w->WebBrowser, &QWebEngineView::printFinished);
    w->WebBrowser->print(printer.get());
    ASSERT_TRUE(pagePrinted.wait(kl::test::kWaitMs));
    const QString printed = dir.path() + QStringLiteral("/printed.pdf");
    auto whole = std::make_unique<QPrinter>();
    whole->setOutputFormat(QPrinter::PdfFormat);
    whole->setOutputFileName(printed);
    w->printTo(std::move(whole));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytes(printed).contains("%%EOF"); }, 30000));
    EXPECT_GT(pdfPages(bytes(printed)), pdfPages(bytes(dir.path() + QStringLiteral("/page.pdf"))));
    const QString pdf = dir.path() + QStringLiteral("/whole.pdf");
    QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
    w->ExportPdf(false, pdf);
    ASSERT_TRUE(pdfDone.wait(kl::test::kConversionWaitMs));
    EXPECT_EQ(pdfPages(bytes(pdf)), pdfPages(bytes(printed)));

    // Closing the preview removes its pages; the report stays for the exports made.
    const QStringList pages = w->ReportPages;
    const QString report = w->ReportFile;
    w.reset();
    for (const QString& p : pages)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFile::exists(report));
}

TEST_F(PreviewTest, ARebuildUnderTheSameNameShowsItsOwnPage)
{
    // The clock stands still: every build of the card has the same name, and
    // its silhouette makes the preview show a page of its own.
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    ASSERT_EQ(w->ReportPages.size(), 1);
    const QString page = w->ReportPages[0];
    QSignalSpy built(w.get(), &TfmPreview::reportBuilt);
    w->giTemplGroup2Item2Click(w->TemplID);
    ASSERT_TRUE(built.wait(kl::test::kWaitMs));
    ASSERT_EQ(w->ReportPages, QStringList{page});
    EXPECT_TRUE(QFile::exists(page));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    EXPECT_EQ(w->WebBrowser->url(), QUrl::fromLocalFile(page));
}

// The preview after a build in each language: the report, the ribbon with its
// help button, no progress window left.
TEST_F(PreviewTest, ScreenshotsOfThePreviewAfterABuildInThreeLanguages)
{
    const Family f = fillFamily(dmMain->ADOConnection);
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    const struct {
        int localeId;
        const char* name;
    } languages[] = {{0, "report-preview-built-en"}, {1049, "report-preview-built-ru"}, {1058, "report-preview-built-uk"}};
    for (const auto& l : languages) {
        shipped.use(l.localeId);
        auto w = std::make_unique<TfmPreview>();
        w->ProgressDelay = 100;
        w->ReportCode = QStringLiteral("PERS1");
        w->RecordId = f.elena;
        w->PersonSex = QStringLiteral("F");
        w->LocalizeCaptions();
        w->readSettings();
        w->FillTemplateGallery(w->TemplID);
        w->dxMemDataSec->open();
        w->resize(1600, 1000);
        w->show();
        QSignalSpy built(w.get(), &TfmPreview::reportBuilt);
        w->BuildReport();
        bool delayPassed = false;
        QTimer::singleShot(w->ProgressDelay, w.get(), [&] { delayPassed = true; });
        ASSERT_TRUE(built.wait(kl::test::kWaitMs)) << l.name;
        ASSERT_TRUE(waitLoaded(w->WebBrowser)) << l.name;
        // The dialog's delay passed; the page painted for the picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delayPassed; }, kl::test::kWaitMs));
        EXPECT_TRUE(waitPainted(w->WebBrowser)) << l.name;
        for (auto* dialog : w->findChildren<QProgressDialog*>()) {
            EXPECT_FALSE(dialog->isVisible()) << l.name;
        }
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(l.name) + QStringLiteral(".png")));
        if (l.localeId == 0) {
            auto* help = w->ribbon->findChild<QToolButton*>(QStringLiteral("dxRibbonHelpButton"));
            ASSERT_NE(help, nullptr);
            // The ribbon's corner, larger, to see the help button's picture.
            const QRect corner(w->ribbon->width() - 120, 0, 120, 40);
            EXPECT_TRUE(w->ribbon->grab(corner).scaled(480, 160).save(folder + QStringLiteral("/report-preview-help.png")));
        }
    }
}

// The template gallery names its groups and templates in the interface's
// language: Russian names only for a Russian interface.
TEST_F(PreviewTest, TemplateGalleryNamesFollowTheInterfaceLanguage)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const struct {
        int localeId;
        const char* name;
        bool russianNames;
    } languages[] = {{0, "en", false}, {1049, "ru", true}, {1058, "uk", false}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.name);
        shipped.use(l.localeId);
        auto w = preview(QStringLiteral("PERS"), persId);
        QStringList captions;
        for (int g = 0; g < w->giTempl->groupCount(); ++g) {
            captions << w->giTempl->group(g).caption;
            for (const auto& item : w->giTempl->group(g).items)
                captions << item.caption;
        }
        ASSERT_FALSE(captions.isEmpty());
        const QStringList russian{QStringLiteral("Отчеты"), QStringLiteral("Стандартный")};
        for (const QString& word : russian)
            EXPECT_EQ(captions.contains(word), l.russianNames) << word.toStdString() << " in " << captions.join(QLatin1Char('|')).toStdString();
        if (!l.russianNames) {
            EXPECT_TRUE(captions.contains(GetUIString(LocRes::sReports))) << captions.join(QLatin1Char('|')).toStdString();
        }
        ASSERT_TRUE(waitLoaded(w->WebBrowser));
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(w.get(), QStringLiteral("report-preview-gallery-") + QLatin1String(l.name)));
    }
}
