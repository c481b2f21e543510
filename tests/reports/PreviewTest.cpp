// The report preview window offscreen: settings, dispatch, printing, the
// questionnaire, the exports and Save As.
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/dates/DateCache.h"
#include "common/dates/DateClock.h"
#include "database/dates/DateCacheSync.h"
#include "common/strings/Localizer.h"
#include "common/utils/OutputFolder.h"
#include "database/projects/InterruptedWork.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/shell/Folders.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"
#include "platform/web/BrowserView.h"
#include "platform/zip/ZipArchive.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/PreviewPages.h"
#include "reports/preview/TfmPreview.h"
#include "support/DataModuleFixture.h"
#include "support/HostileJournal.h"
#include "support/InterfaceLanguages.h"
#include "support/KillChild.h"
#include "support/ProjectFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/web/NetworkTraps.h"
#include "database/TdmMain.h"
#include "support/Wait.h"
#include "support/Screenshot.h"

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

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebStandIn::install();
        // Report files of parallel test programs never meet: each has its own
        // temporary folder. The user's documents folder (where files opened
        // elsewhere are kept) is the test's own.
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        ScopedEnv::Values values = ScopedEnv::home(dir.path() + QStringLiteral("/home"));
        values.emplace_back("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp")));
        env.emplace(std::move(values));
        setProgramDir(dir.path() + QStringLiteral("/prog/"));
        QDir().mkpath(dir.path() + QStringLiteral("/prog"));
        Registry::setFileName(dir.path() + QStringLiteral("/registry.ini"));
        dm = std::make_unique<DataModuleFixture>(makeProject(dir.path(), QStringLiteral("en")), makeMaster(dir.path()));
        setDateClock(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)));
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Ivan', 1)"));
        persId = static_cast<int>(dmMain->ADOConnection.lastInsertId());
        shell::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        shell::setUrlOpener(nullptr);
        setDateClock(std::nullopt);
        Localizer::instance().setNoLanguage();
        dm.reset();
        Registry::setFileName({});
        setProgramDir({});
        env.reset();
    }
    // A preview of the code, built as ShowPreview builds it, shown offscreen.
    std::unique_ptr<TfmPreview> preview(const QString& code, int id, const QString& sex = QString(),
                                        qint64 pageBytes = kPreviewPageBytes)
    {
        auto w = std::make_unique<TfmPreview>();
        w->PageBytes = pageBytes;
        w->ReportCode = code;
        w->RecordId = id;
        w->PersonSex = sex;
        w->LocalizeCaptions();
        w->readSettings();
        w->FillTemplateGallery(w->TemplID);
        w->dxMemDataSec->open();
        w->BuildReport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isBuilding(); }, kl::test::kWaitMs));
        w->resize(1200, 800);
        w->show();
        return w;
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir;
    std::optional<ScopedEnv> env;
    std::unique_ptr<DataModuleFixture> dm;
    int persId = 0;
    QList<QUrl> opened;
    ui::ScriptedDialogs dialogs;
};

} // namespace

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

namespace {
QString pdfText(const QString& pdf);
} // namespace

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

    // Links leave through the program once, exports write from the new page.
    Q_EMIT browser->navigationRefused(QUrl(QStringLiteral("https://e.org/a")), true);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://e.org/a"))});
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
// temporary folder; a copy saved elsewhere is an ordinary file of the user's.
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
        // The Save As copy is made as any new file of the user's.
        const QString html = dir.path() + QStringLiteral("/saved/card.html");
        dialogs.answer(html, 4);
        w->bnSaveAsClick();
        const QString made = dir.path() + QStringLiteral("/saved/made.html");
        QFile plain(made);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        EXPECT_EQ(QFileInfo(html).permissions() & kAll, QFileInfo(made).permissions() & kAll);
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

namespace {

// A small realistic family: three generations with dates, places, photos,
// facts and birth events, for the registers and project reports.
struct Family {
    int petr = 0, anna = 0, ivan = 0, maria = 0, nikolai = 0, olga = 0, elena = 0;
};

QByteArray portrait(QColor background, QColor figure)
{
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(background);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(figure);
    p.drawEllipse(95, 60, 110, 140);
    p.drawRoundedRect(55, 220, 190, 190, 60, 60);
    p.end();
    return encodedPicture(photo, "jpeg", 85);
}

Family fillFamily(db::Connection& c)
{
    auto date = [&c](int y, int m, int d) {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, ?, ?, ?, 1, -1, -1, -1, ?)"),
               {{{}, d}, {{}, m}, {{}, y},
                {{}, QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y)}});
        return c.lastInsertId();
    };
    c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 1, 'Tula', 'Tula, Russia')"));
    const qint64 tula = c.lastInsertId();
    c.exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Smirnovs')"));
    const qint64 dynasty = c.lastInsertId();
    auto person = [&](const QString& surn, const QString& givn, const QString& sex, bool living, int y, int m, int d,
                      int deadYear, const QByteArray& photo) {
        const qint64 birth = date(y, m, d);
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID, "
                              "BIRTH_PLACE_ID, DEAD_PLACE_ID, DYNASTY_ID, LIFE_TIME, IMAGE_FOTO) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {{{}, sex}, {{}, surn}, {{}, givn}, {{}, QString(givn + QLatin1Char(' ') + surn)}, {{}, living ? 1 : 0},
                {{}, birth}, {{}, deadYear ? QVariant(date(deadYear, 3, 12)) : QVariant()}, {{}, tula},
                {{}, deadYear ? QVariant(tula) : QVariant()}, {{}, dynasty},
                {{}, deadYear ? QVariant(deadYear - y) : QVariant()},
                {{}, photo.isEmpty() ? QVariant() : QVariant(photo)}});
        const int id = static_cast<int>(c.lastInsertId());
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID) VALUES (67, ?, ?, ?)"),
               {{{}, id}, {{}, birth}, {{}, tula}});
        return id;
    };
    Family f;
    f.petr = person(QStringLiteral("Smirnov"), QStringLiteral("Petr"), QStringLiteral("M"), false, 1898, 5, 2, 1975,
                    portrait(QColor(214, 200, 178), QColor(96, 72, 58)));
    f.anna = person(QStringLiteral("Smirnova"), QStringLiteral("Anna"), QStringLiteral("F"), false, 1901, 8, 19, 1980, {});
    f.ivan = person(QStringLiteral("Smirnov"), QStringLiteral("Ivan"), QStringLiteral("M"), false, 1925, 6, 20, 1990,
                    portrait(QColor(190, 205, 220), QColor(70, 80, 100)));
    f.maria = person(QStringLiteral("Kuznetsova"), QStringLiteral("Maria"), QStringLiteral("F"), true, 1950, 6, 18, 0, {});
    f.nikolai = person(QStringLiteral("Smirnov"), QStringLiteral("Nikolai"), QStringLiteral("M"), true, 1975, 7, 1, 0,
                       portrait(QColor(200, 220, 190), QColor(60, 90, 60)));
    f.olga = person(QStringLiteral("Smirnova"), QStringLiteral("Olga"), QStringLiteral("F"), true, 1978, 11, 3, 0, {});
    f.elena = person(QStringLiteral("Smirnova"), QStringLiteral("Elena"), QStringLiteral("F"), true, 2005, 9, 14, 0, {});
    auto family = [&c](int man, QVariant woman, std::initializer_list<int> children) {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
               {{{}, man}, {{}, woman}});
        const qint64 fam = c.lastInsertId();
        for (int child : children)
            c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, child}});
    };
    family(f.petr, f.anna, {f.ivan});
    family(f.ivan, f.maria, {f.nikolai, f.olga});
    family(f.nikolai, QVariant(), {f.elena});
    c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE, "
                          "FACT_TYPE_CAT_ID, SORT_NO) VALUES ('Occupation', 'TEXT', 0, 1, 1, 1, 1)"));
    const qint64 occupation = c.lastInsertId();
    const std::pair<int, const char*> jobs[] = {{f.petr, "Gunsmith"}, {f.ivan, "Engineer"}, {f.nikolai, "Engineer"},
                                                {f.olga, "Teacher"}};
    for (const auto& [who, job] : jobs)
        c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, ?)"),
               {{{}, who}, {{}, occupation}, {{}, QString::fromLatin1(job)}});
    return f;
}

} // namespace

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

    QWidget* input = w->WebBrowser->focusProxy() ? w->WebBrowser->focusProxy() : w->WebBrowser;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kl::test::kWaitMs));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/clicked"))});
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

namespace {

// LibreOffice run by the test itself, with a profile of its own, to read back
// what the program wrote: `to` is LibreOffice's "--convert-to" argument.
// Returns the path of the file written.
QString officeConvert(const QString& file, const QString& to, const QString& work)
{
    prepareOfficeProfile(work + QStringLiteral("/profile"), officeProgram());
    QProcess p;
    p.start(officeProgram(),
            {QStringLiteral("-env:UserInstallation=")
                 + QString::fromUtf8(QUrl::fromLocalFile(work + QStringLiteral("/profile")).toEncoded()),
             QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), to,
             QStringLiteral("--outdir"), work, file});
    p.waitForFinished(kl::test::kConversionWaitMs);
    return work + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + to.section(u':', 0, 0);
}

QString officeReadBack(const QString& file, const QString& to, const QString& work)
{
    QFile f(officeConvert(file, to, work));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(kl::test::kWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page of a PDF file.
QString pdfPageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(kl::test::kWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(kl::test::kWaitMs);
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

bool popplerInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// `generations` of ancestors above one person, every one with a birth date,
// place and event: the ancestors report of seven generations fills about
// thirty pages. Returns the youngest person.
int fillPedigree(db::Connection& c, int generations)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 1, 'Tula', "
                          "'Tula, Russia')"));
    const qint64 tula = c.lastInsertId();
    // Numbered as in an ancestor table: the parents of k are 2k and 2k + 1.
    const int count = (1 << generations) - 1;
    std::vector<int> ids(count + 1);
    for (int k = 1; k <= count; ++k) {
        const int generation = static_cast<int>(std::log2(k));
        const int year = 2000 - 27 * generation;
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, 14, 5, ?, 1, -1, -1, -1, ?)"),
               {{{}, year}, {{}, QStringLiteral("14.05.%1").arg(year)}});
        const qint64 birth = c.lastInsertId();
        const bool man = k == 1 || k % 2 == 0;
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID) "
                              "VALUES (?, ?, ?, ?, 0, ?, ?)"),
               {{{}, man ? QStringLiteral("M") : QStringLiteral("F")},
                {{}, man ? QStringLiteral("Smirnov") : QStringLiteral("Orlova")},
                {{}, QStringLiteral("Ancestor%1").arg(k)},
                {{}, QStringLiteral("Ancestor%1 %2").arg(k).arg(man ? QStringLiteral("Smirnov") : QStringLiteral("Orlova"))},
                {{}, birth}, {{}, tula}});
        ids[k] = static_cast<int>(c.lastInsertId());
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES) VALUES (67, ?, ?, ?, "
                              "'Baptised in the parish church of the Holy Trinity')"),
               {{{}, ids[k]}, {{}, birth}, {{}, tula}});
    }
    for (int k = 1; 2 * k + 1 <= count; ++k) {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
               {{{}, ids[2 * k]}, {{}, ids[2 * k + 1]}});
        c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
               {{{}, c.lastInsertId()}, {{}, ids[k]}});
    }
    t.commit();
    return ids[1];
}

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

// The real LibreOffice: a Word 97 document with the report, its title in the
// header and the page fields in the footer; an Excel 97 workbook with the
// report's table; the PDF with the same header and footer.
TEST_F(PreviewTest, WordExcelAndPdfFilesThroughLibreOffice)
{
    if (officeProgram().isEmpty())
        FAIL() << "LibreOffice is not installed (soffice)";
    const Family f = fillFamily(dmMain->ADOConnection);
    auto w = preview(QStringLiteral("PERS"), f.ivan, QStringLiteral("M"));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QString work = dir.path() + QStringLiteral("/readback");
    QDir().mkpath(work);

    // Word, shown: kept in the user's reports folder, then opened.
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    w->ExportWord(true);
    EXPECT_FALSE(w->bnSaveAs->isEnabled()) << "commands stay on while LibreOffice writes";
    ASSERT_TRUE(office.wait(kl::test::kConversionWaitMs));
    ASSERT_TRUE(office.last().at(1).toBool());
    const QString doc = office.last().at(0).toString();
    EXPECT_EQ(doc, shell::documentsDir() + QStringLiteral("/KLReports/") + QFileInfo(w->ReportFile).completeBaseName()
                       + QStringLiteral("-140509.doc"));
    EXPECT_EQ(opened.value(0), QUrl::fromLocalFile(doc));
    EXPECT_TRUE(bytes(doc).startsWith("\xD0\xCF\x11\xE0")) << "not an OLE2 file";
    EXPECT_TRUE(w->bnSaveAs->isEnabled());
    const QString flat = officeReadBack(doc, QStringLiteral("fodt"), work);
    EXPECT_TRUE(flat.contains(QStringLiteral("Ivan Smirnov")));
    static const QRegularExpression header(QStringLiteral("<style:header>.*Person Card.*</style:header>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression footer(
        QStringLiteral("<style:footer>.*Kinloom.*Page .*<text:page-number[^>]*>1</text:page-number>.*of "
                       ".*<text:page-count[^>]*>1</text:page-count>.*</style:footer>"),
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(header.match(flat).hasMatch());
    EXPECT_TRUE(footer.match(flat).hasMatch()) << flat.mid(flat.indexOf(QStringLiteral("<style:footer>")), 1500).toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("style:print-orientation=\"portrait\"")));
    EXPECT_TRUE(flat.contains(QStringLiteral("\"Verdana\"")));

    // Excel through Save As: a workbook holding the card's table.
    const QString xls = dir.path() + QStringLiteral("/saved/card.xls");
    dialogs.answer(xls, 2);
    w->bnSaveAsClick();
    ASSERT_TRUE(office.wait(kl::test::kConversionWaitMs));
    ASSERT_TRUE(office.last().at(1).toBool());
    EXPECT_TRUE(bytes(xls).startsWith("\xD0\xCF\x11\xE0"));
    const QString csv = officeReadBack(xls, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), work);
    EXPECT_TRUE(csv.contains(QStringLiteral("Ivan Smirnov"))) << csv.left(400).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("Tula, Russia")));

    // PDF: one page with the footer's words.
    const QString pdf = dir.path() + QStringLiteral("/saved/card.pdf");
    QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
    dialogs.answer(pdf, 3);
    w->bnSaveAsClick();
    ASSERT_TRUE(pdfDone.wait(kl::test::kConversionWaitMs));
    ASSERT_TRUE(pdfDone.last().at(1).toBool());
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kinloom")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page\\s+1\\s+of\\s+1"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Ivan Smirnov")));
    // The header speaks the program's language.
    EXPECT_TRUE(text.contains(QStringLiteral("Person Card")));
    EXPECT_FALSE(text.contains(QStringLiteral("Карточка персоны")));
}

// A file shown in another program outlives the run: with no program to open
// it, the message names where it is kept, a second one of the same second
// leaves the first as it is, and the run folder's removal at exit keeps them.
TEST_F(PreviewTest, FilesShownElsewhereOutliveTheRun)
{
    if (officeProgram().isEmpty())
        FAIL() << "LibreOffice is not installed (soffice)";
    ASSERT_TRUE(shell::documentsDir().startsWith(dir.path()));
    shell::setUrlOpener([this](const QUrl& url) {
        opened << url;
        return false;
    });
    const Family f = fillFamily(dmMain->ADOConnection);
    auto w = preview(QStringLiteral("PERS"), f.ivan, QStringLiteral("M"));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    const QString run = outputRunFolder();
    ASSERT_TRUE(w->ReportFile.startsWith(run));
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    QSignalSpy pdf(w.get(), &TfmPreview::pdfExported);
    struct Case {
        const char* name;
        void (TfmPreview::*run)(bool, const QString&);
        QSignalSpy* done;
        const char* file;
    };
    const QString base = QFileInfo(w->ReportFile).completeBaseName();
    const Case cases[] = {{"In MS Word", &TfmPreview::ExportWord, &office, "-140509.doc"},
                          {"In MS Excel", &TfmPreview::ExportExcel, &office, "-140509.xlsx"},
                          {"In Adobe Acrobat", &TfmPreview::ExportPdf, &pdf, "-140509.pdf"},
                          {"In MS Word again", &TfmPreview::ExportWord, &office, "-140509 (2).doc"}};
    QStringList kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clearAsked();
        dialogs.answer(ui::Button::Ok);
        (w.get()->*c.run)(true, QString());
        ASSERT_TRUE(c.done->wait(kl::test::kConversionWaitMs));
        ASSERT_TRUE(c.done->last().at(1).toBool());
        const QString file = c.done->last().at(0).toString();
        EXPECT_EQ(file, shell::documentsDir() + QStringLiteral("/KLReports/") + base + QString::fromLatin1(c.file));
        EXPECT_EQ(opened.value(opened.size() - 1), QUrl::fromLocalFile(file));
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_TRUE(dialogs.asked().back().text.contains(QDir::toNativeSeparators(file)))
            << dialogs.asked().back().text.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 0);
        kept << file;
    }
    EXPECT_TRUE(bytes(kept[0]).startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_TRUE(bytes(kept[2]).startsWith("%PDF-"));
    // Exit: the run folder goes, the kept files stay.
    w.reset();
    removeOutputRunFolder();
    EXPECT_FALSE(QFileInfo::exists(run));
    for (const QString& file : kept)
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
}

// The program killed while LibreOffice writes a report's PDF, Word or Excel
// file: no file at the chosen name, and the next start says once that it
// was not saved.
TEST_F(PreviewTest, KilledReportFileSaveIsToldOnceAtTheNextStart)
{
    if (officeProgram().isEmpty())
        FAIL() << "LibreOffice is not installed (soffice)";
    const Family f = fillFamily(dmMain->ADOConnection);
    if (!killPoint().isEmpty()) {
        auto w = preview(QStringLiteral("PERS"), f.ivan, QStringLiteral("M"));
        ASSERT_TRUE(waitLoaded(w->WebBrowser));
        const QString name = killFolder() + QStringLiteral("/report.") + killPoint().section(QLatin1Char('-'), 1);
        if (name.endsWith(QLatin1String(".pdf")))
            w->ExportPdf(false, name);
        else if (name.endsWith(QLatin1String(".doc")))
            w->ExportWord(false, name);
        else
            w->ExportExcel(false, name);
        dieAt(killPoint());
        ADD_FAILURE() << "not killed";
        return;
    }
    struct Case {
        const char* ext;
        const char* told;
    };
    const Case cases[] = {{"pdf", "The PDF file %1 was not saved: its writing was interrupted."},
                          {"doc", "The file %1 was not saved: its writing was interrupted."},
                          {"xls", "The file %1 was not saved: its writing was interrupted."},
                          {"xlsx", "The file %1 was not saved: its writing was interrupted."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        TempDir target;
        runKilledChild(QStringLiteral("converting-") + QString::fromLatin1(c.ext), target.path());
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(entriesUnder(target.path()).isEmpty());
        const QString file = QDir::toNativeSeparators(target.file(QStringLiteral("report.") + QString::fromLatin1(c.ext)));
        EXPECT_EQ(recoverInterruptedWork(dmMain->ADOConnectionM), QStringList{QString::fromLatin1(c.told).arg(file)});
        EXPECT_TRUE(recoverInterruptedWork(dmMain->ADOConnectionM).isEmpty()) << "told twice";
    }
}

// A report of about thirty pages through LibreOffice, in each interface
// language: every page of the PDF and of the Word file carries the report's
// title in the header and "Page N of M" in the footer, in that language.
TEST_F(PreviewTest, EveryPageOfTheOfficeFilesCarriesTheHeaderAndFooterInTheProgramsLanguage)
{
    if (officeProgram().isEmpty())
        FAIL() << "LibreOffice is not installed (soffice)";
    if (!popplerInstalled())
        FAIL() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const int youngest = fillPedigree(dmMain->ADOConnection, 7);
    const struct {
        int localeId;
        const char* name;
        const char* title;
        const char* page;
        const char* of;
        const char* program;
    } languages[] = {
        {0, "en", "Ascending list", "Page", "of", "Kinloom"},
        {1049, "ru", "Роспись восходящая (предки)", "Страница", "из", "Кинлум"},
        {1058, "uk", "Висхідний список", "Сторінка", "з", "Кинлум"},
    };
    for (const auto& l : languages) {
        shipped.use(l.localeId);
        const QString title = QString::fromUtf8(l.title), program = QString::fromUtf8(l.program);
        auto w = preview(QStringLiteral("PERS1"), youngest, QStringLiteral("M"));
        ASSERT_FALSE(w->ReportFile.isEmpty()) << l.name;
        const QString work = dir.path() + QStringLiteral("/office-") + QString::fromLatin1(l.name);
        QDir().mkpath(work);

        QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
        const QString pdf = work + QStringLiteral("/ancestors.pdf");
        w->ExportPdf(false, pdf);
        ASSERT_TRUE(pdfDone.count() > 0 || pdfDone.wait(kl::test::kConversionWaitMs)) << l.name;
        ASSERT_TRUE(pdfDone.last().at(1).toBool()) << l.name;

        QSignalSpy office(w.get(), &TfmPreview::officeExported);
        const QString doc = work + QStringLiteral("/ancestors.doc");
        w->ExportWord(false, doc);
        ASSERT_TRUE(office.count() > 0 || office.wait(kl::test::kConversionWaitMs)) << l.name;
        ASSERT_TRUE(office.last().at(1).toBool()) << l.name;
        // The Word file as Word would print it.
        const QString docPdf = officeConvert(doc, QStringLiteral("pdf"), work + QStringLiteral("/readback"));

        for (const QString& file : {pdf, docPdf}) {
            const int pages = pdfPageCount(file);
            EXPECT_GE(pages, 20) << l.name << " " << file.toStdString();
            for (int n = 1; n <= pages; ++n) {
                const QString text = pdfPageText(file, n);
                const QRegularExpression footer(QRegularExpression::escape(QString::fromUtf8(l.page))
                                                + QStringLiteral("\\s*%1\\s+").arg(n)
                                                + QRegularExpression::escape(QString::fromUtf8(l.of))
                                                + QStringLiteral("\\s+%1\\b").arg(pages));
                EXPECT_TRUE(text.contains(title)) << l.name << " " << QFileInfo(file).fileName().toStdString()
                                                  << " page " << n << ":\n" << text.left(300).toStdString();
                EXPECT_TRUE(text.contains(footer)) << l.name << " " << QFileInfo(file).fileName().toStdString()
                                                   << " page " << n << " of " << pages;
                EXPECT_TRUE(text.contains(program)) << l.name << " page " << n;
            }
        }
    }
}

// Without LibreOffice: one message naming the package, nothing written; the
// browser and HTML exports go on, the PDF is the browser's.
TEST_F(PreviewTest, AMissingLibreOfficeIsOneMessageNamingThePackage)
{
    qputenv("KINLOOM_SOFFICE", (dir.path() + QStringLiteral("/no/soffice")).toLocal8Bit());
    auto restore = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
    auto w = preview(QStringLiteral("PERS"), persId);
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    const struct {
        int filter;
        const char* file;
        const char* package;
    } cases[] = {{1, "card.doc", "libreoffice-writer-nogui"}, {2, "card.xls", "libreoffice-calc-nogui"}};
    for (const auto& c : cases) {
        dialogs.clearAsked();
        const QString target = dir.path() + QStringLiteral("/saved/") + QString::fromLatin1(c.file);
        dialogs.answer(target, c.filter);
        dialogs.answer(ui::Button::Ok);
        w->bnSaveAsClick();
        ASSERT_EQ(dialogs.asked().size(), 2u) << c.file;
        EXPECT_TRUE(dialogs.asked().back().text.contains(QString::fromLatin1(c.package)))
            << dialogs.asked().back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.file;
    }
    dialogs.clearAsked();
    dialogs.answer(ui::Button::Ok);
    w->ExportWord(true);
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(office.isEmpty());
    EXPECT_TRUE(w->bnSaveAs->isEnabled());

    const QString html = dir.path() + QStringLiteral("/saved/card.html");
    dialogs.answer(html, 4);
    w->bnSaveAsClick();
    EXPECT_EQ(bytes(html), bytes(w->ReportFile));
    // The PDF is the browser's print of the page, without LibreOffice's
    // header and footer: the user is told so once in a session.
    TfmPreview::startNewSession();
    QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
    for (int run = 0; run < 2; ++run) {
        dialogs.clearAsked();
        if (run == 0)
            dialogs.answer(ui::Button::Ok);
        const QString pdf = dir.path() + QStringLiteral("/saved/card%1.pdf").arg(run);
        w->ExportPdf(false, pdf);
        ASSERT_TRUE(pdfDone.count() > run || pdfDone.wait(kl::test::kConversionWaitMs)) << run;
        EXPECT_TRUE(pdfDone.last().at(1).toBool()) << run;
        EXPECT_TRUE(bytes(pdf).startsWith("%PDF-"));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Ivan"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Kinloom"))) << text.toStdString();
        ASSERT_EQ(dialogs.asked().size(), run == 0 ? 1u : 0u) << run;
        if (run == 0) {
            EXPECT_EQ(dialogs.asked().front().icon, ui::Icon::Information);
            EXPECT_TRUE(dialogs.asked().front().text.contains(QStringLiteral("libreoffice-writer-nogui")));
            EXPECT_TRUE(dialogs.asked().front().text.contains(QStringLiteral("header")));
        }
    }
}

// The message of a PDF written without LibreOffice, in each language, as the
// user sees it.
TEST_F(PreviewTest, ScreenshotsOfTheMessageOfAPdfWithoutLibreOffice)
{
    qputenv("KINLOOM_SOFFICE", (dir.path() + QStringLiteral("/no/soffice")).toLocal8Bit());
    auto restore = qScopeGuard([] {
        qunsetenv("KINLOOM_SOFFICE");
    });
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    const struct {
        int localeId;
        const char* name;
        const char* word; // a word of the message in that language
    } languages[] = {{0, "report-pdf-without-office-en", "header"},
                     {1049, "report-pdf-without-office-ru", "заголовка отчёта"},
                     {1058, "report-pdf-without-office-uk", "заголовка звіту"}};
    // Real message boxes for this test.
    ui::setDialogProvider(nullptr);
    auto scripted = qScopeGuard([this] { ui::setDialogProvider(&dialogs); });
    for (const auto& l : languages) {
        shipped.use(l.localeId);
        TfmPreview::startNewSession();
        auto w = preview(QStringLiteral("PERS"), persId);
        QString shownText;
        bool grabbed = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || grabbed)
                return;
            grabbed = true;
            shownText = box->text();
            EXPECT_TRUE(box->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(l.name) + QStringLiteral(".png")));
            box->accept();
        });
        poll.start();
        QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
        w->ExportPdf(false, dir.path() + QStringLiteral("/saved/%1.pdf").arg(QString::fromLatin1(l.name)));
        ASSERT_TRUE(pdfDone.count() > 0 || pdfDone.wait(kl::test::kConversionWaitMs)) << l.name;
        poll.stop();
        EXPECT_TRUE(grabbed) << l.name;
        EXPECT_TRUE(shownText.contains(QString::fromUtf8(l.word))) << l.name << ": " << shownText.toStdString();
        EXPECT_TRUE(shownText.contains(QStringLiteral("libreoffice-writer-nogui"))) << l.name;
    }
}

namespace {

// A stand-in for LibreOffice that works `seconds` of processor time, then
// writes the file asked for ("--outdir DIR SOURCE" end its arguments), or
// ends with an error when `fails`.
QString busyOffice(const QString& folder, int seconds, bool fails = false)
{
    const QString fake = folder + QStringLiteral("/busy-soffice");
    QFile script(fake);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nwhile [ $# -gt 2 ]; do shift; done\n"
                                "end=$(( $(date +%s) + %1 ))\nwhile [ $(date +%s) -lt $end ]; do i=0; "
                                "while [ $i -lt 2000 ]; do i=$((i+1)); done; done\n")
                     .arg(seconds)
                     .toUtf8());
    script.write(fails ? "echo 'Error: source file could not be loaded'\nexit 1\n"
                       : "name=$(basename \"$2\" .html)\nfor e in doc xls pdf; do echo x > \"$1/$name.$e\"; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return fake;
}

// The texts of a workbook's cells, one per line.
QString sheetStrings(const QString& xlsx)
{
    QString text = QString::fromUtf8(zip::readEntry(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.replace(QStringLiteral("</t>"), QStringLiteral("\n")).remove(tag);
}

} // namespace

// LibreOffice that never ends (a stand-in script that waits): the limit on no
// progress and Cancel end it and every process it started, write nothing, and
// free the run for the next conversion; one that works longer than that limit
// is never cut short.
TEST_F(PreviewTest, AConversionEndsItsLibreOfficeOnTimeoutAndCancel)
{
    const QString fake = dir.path() + QStringLiteral("/fake-soffice");
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho $$ > \"$0.pid\"\nsleep 60 &\necho $! > \"$0.child\"\nwait\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("KINLOOM_SOFFICE", fake.toLocal8Bit());
    auto restore = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
    const QString report = dir.path() + QStringLiteral("/tmp/r.html");
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>x</p></body></html>");
    }
    auto readPid = [&](const char* suffix) {
        QFile f(fake + QString::fromLatin1(suffix));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    };
    for (int way = 0; way < 2; ++way) {
        QFile::remove(fake + QStringLiteral(".pid"));
        QFile::remove(fake + QStringLiteral(".child"));
        OfficeConversion conversion;
        QSignalSpy done(&conversion, &OfficeConversion::finished);
        const QString target = dir.path() + QStringLiteral("/out%1.doc").arg(way);
        conversion.start(OfficeKind::Word, report, target, {}, way == 0 ? 1500 : 60000);
        EXPECT_TRUE(OfficeConversion::busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return readPid(".child") > 0; }, kl::test::kWaitMs));
        const qint64 starter = readPid(".pid"), child = readPid(".child");
        EXPECT_TRUE(processAlive(child));
        if (way == 1)
            conversion.cancel();
        ASSERT_TRUE(done.count() > 0 || done.wait(kl::test::kWaitMs)) << way;
        const QString error = done.last().at(1).toString();
        EXPECT_TRUE(way == 0 ? error.contains(QStringLiteral("did nothing for 1 second while")) : error == QStringLiteral("cancelled"))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(OfficeConversion::busy());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !processAlive(child) && !processAlive(starter); }, kl::test::kWaitMs)) << way;
        // The page written for LibreOffice is gone with the run.
        EXPECT_EQ(QDir(dir.path() + QStringLiteral("/tmp")).entryList({QStringLiteral("kl-office-*")}).size(), 0);
    }
    // A large report keeps LibreOffice busy for longer than any fixed limit:
    // the conversion ends only when LibreOffice stops working.
    {
        qputenv("KINLOOM_SOFFICE", busyOffice(dir.path(), 4).toLocal8Bit());
        OfficeConversion conversion;
        QSignalSpy done(&conversion, &OfficeConversion::finished);
        const QString target = dir.path() + QStringLiteral("/long.doc");
        conversion.start(OfficeKind::Word, report, target, {}, 1500);
        ASSERT_TRUE(done.wait(kl::test::kWaitMs));
        EXPECT_EQ(done.last().at(1).toString(), QString());
        EXPECT_TRUE(QFileInfo(target).isFile());
        qputenv("KINLOOM_SOFFICE", fake.toLocal8Bit());
    }
    // The preview closed while LibreOffice writes: it ends with the window.
    {
        QFile::remove(fake + QStringLiteral(".child"));
        auto w = preview(QStringLiteral("PERS"), persId);
        w->ExportWord(false, dir.path() + QStringLiteral("/closed.doc"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return readPid(".child") > 0; }, kl::test::kWaitMs));
        const qint64 starter = readPid(".pid"), child = readPid(".child");
        EXPECT_FALSE(w->bnExportExcel->isEnabled());
        w.reset();
        EXPECT_FALSE(OfficeConversion::busy());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !processAlive(child) && !processAlive(starter); }, kl::test::kWaitMs))
            << bytes(QStringLiteral("/proc/%1/stat").arg(child)).toStdString() << " / "
            << bytes(QStringLiteral("/proc/%1/stat").arg(starter)).toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/closed.doc")));
    }
}

// The ancestors report of nine generations (about a hundred and twenty pages)
// to every office file, through a LibreOffice that takes its time: a progress
// window naming the file, with Cancel; Cancel ends it with no file and no
// message. A LibreOffice that fails is told in a message box in the
// interface's language, never as a program error.
TEST_F(PreviewTest, OfficeFilesShowProgressCancelAndTellFailuresInTheInterfacesLanguage)
{
    ASSERT_TRUE(Localizer::instance().loadFile(binDir() + QStringLiteral("KLLang.ini")));
    Localizer::instance().setLanguageByLocale(1049);
    qputenv("KINLOOM_SOFFICE", busyOffice(dir.path(), 60).toLocal8Bit());
    auto restore = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
    const int youngest = fillPedigree(dmMain->ADOConnection, 9);
    auto w = preview(QStringLiteral("PERS1"), youngest, QStringLiteral("M"));
    ASSERT_GT(w->ReportPages.size(), 1) << "a report of many pages";
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    QSignalSpy pdf(w.get(), &TfmPreview::pdfExported);
    const struct {
        const char* file;
        void (TfmPreview::*run)(bool, const QString&);
        QSignalSpy* done;
    } cases[] = {{"ancestors.doc", &TfmPreview::ExportWord, &office},
                 {"ancestors.xls", &TfmPreview::ExportExcel, &office},
                 {"ancestors.pdf", &TfmPreview::ExportPdf, &pdf}};
    const QString doc = dir.path() + QStringLiteral("/saved/ancestors.doc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = dir.path() + QStringLiteral("/saved/") + QString::fromLatin1(c.file);
        dialogs.clearAsked();
        (w.get()->*c.run)(false, target);
        QProgressDialog* progress = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                progress = w->findChild<QProgressDialog*>(QStringLiteral("pdOffice"));
                return progress && progress->isVisible();
            },
            kl::test::kWaitMs));
        EXPECT_EQ(progress->labelText(), QStringLiteral("LibreOffice записывает файл %1").arg(QString::fromLatin1(c.file)));
        EXPECT_FALSE(w->bnExportWord->isEnabled());
        if (target == doc) {
            EXPECT_TRUE(saveScreenshot(progress, QStringLiteral("office-progress-ru.png")));
        }
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), GetUIString(LocRes::sCancel));
        cancel->click();
        ASSERT_TRUE(c.done->count() > 0 || c.done->wait(kl::test::kWaitMs));
        EXPECT_FALSE(c.done->last().at(1).toBool());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(progress->isVisible());
        EXPECT_TRUE(dialogs.asked().empty());
        EXPECT_FALSE(OfficeConversion::busy());
        EXPECT_TRUE(w->bnExportWord->isEnabled());
        c.done->clear();
    }

    // A LibreOffice that cannot read the page.
    qputenv("KINLOOM_SOFFICE", busyOffice(dir.path(), 0, true).toLocal8Bit());
    dialogs.answer(ui::Button::Ok);
    w->ExportWord(false, doc);
    ASSERT_TRUE(office.wait(kl::test::kWaitMs));
    EXPECT_FALSE(office.last().at(1).toBool());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().front().icon, ui::Icon::Warning);
    EXPECT_TRUE(dialogs.asked().front().text.startsWith(
        QStringLiteral("LibreOffice не смог записать файл %1.").arg(QDir::toNativeSeparators(doc))))
        << dialogs.asked().front().text.toStdString();
}

// "In MS Excel" needs no LibreOffice: the program writes the workbook, each
// row of the report's tables a row of cells, its other lines rows of one cell.
TEST_F(PreviewTest, TheWorkbookIsWrittenWithoutLibreOffice)
{
    qputenv("KINLOOM_SOFFICE", (dir.path() + QStringLiteral("/no/soffice")).toLocal8Bit());
    auto restore = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
    const Family f = fillFamily(dmMain->ADOConnection);
    auto w = preview(QStringLiteral("PERS"), f.ivan, QStringLiteral("M"));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    dialogs.clearAsked();
    dialogs.answer(ui::Button::Ok);
    w->ExportExcel(true);
    ASSERT_TRUE(office.count() > 0 || office.wait(kl::test::kWaitMs));
    ASSERT_TRUE(office.last().at(1).toBool());
    const QString xlsx = office.last().at(0).toString();
    EXPECT_TRUE(xlsx.endsWith(QLatin1String("-140509.xlsx"))) << xlsx.toStdString();
    EXPECT_EQ(opened.value(opened.size() - 1), QUrl::fromLocalFile(xlsx));
    EXPECT_TRUE(bytes(xlsx).startsWith("PK\x03\x04"));
    for (const auto& a : dialogs.asked())
        EXPECT_NE(a.icon, ui::Icon::Warning) << a.text.toStdString();
    // The cells, read back from the workbook's shared strings.
    const QString strings = sheetStrings(xlsx);
    EXPECT_TRUE(strings.contains(QStringLiteral("Ivan Smirnov"))) << strings.left(400).toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("Tula, Russia")));
    EXPECT_FALSE(strings.contains(QLatin1Char('<')));

    // A place the workbook cannot go (its folder is a file): one warning in
    // the interface's language, no file.
    const QString blocked = dir.path() + QStringLiteral("/blocked");
    ASSERT_TRUE(kl::test::writeBytes(blocked, "a file"));
    const QString target = blocked + QStringLiteral("/card.xlsx");
    dialogs.clearAsked();
    dialogs.answer(ui::Button::Ok);
    w->ExportExcel(false, target);
    ASSERT_TRUE(office.wait(kl::test::kWaitMs));
    EXPECT_FALSE(office.last().at(1).toBool());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().front().icon, ui::Icon::Warning);
    EXPECT_EQ(dialogs.asked().front().text,
              QStringLiteral("The file %1 could not be written.").arg(QDir::toNativeSeparators(blocked)));
}

// The workbook of a report of many pages is written off the window's thread,
// with the progress window's Cancel: a cancelled one leaves no file and says
// nothing; a whole one holds the report's last person.
TEST_F(PreviewTest, TheWorkbookOfALargeReportCanBeCancelled)
{
    qputenv("KINLOOM_SOFFICE", (dir.path() + QStringLiteral("/no/soffice")).toLocal8Bit());
    auto restore = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
    const int youngest = fillPedigree(dmMain->ADOConnection, 9);
    auto w = preview(QStringLiteral("PERS1"), youngest, QStringLiteral("M"));
    ASSERT_GT(w->ReportPages.size(), 1) << "a report of many pages";
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    const QString target = dir.path() + QStringLiteral("/saved/ancestors.xlsx");
    dialogs.clearAsked();
    w->ExportExcel(false, target);
    auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("pdOffice"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->labelText(), QStringLiteral("Export document in MS Excel\nancestors.xlsx"));
    EXPECT_FALSE(w->bnExportExcel->isEnabled());
    Q_EMIT progress->canceled(); // what its Cancel button sends
    ASSERT_TRUE(office.count() > 0 || office.wait(kl::test::kWaitMs));
    EXPECT_FALSE(office.last().at(1).toBool());
    EXPECT_TRUE(w->bnExportExcel->isEnabled());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/saved")));

    w->ExportExcel(false, target);
    ASSERT_TRUE(office.wait(kl::test::kConversionWaitMs));
    ASSERT_TRUE(office.last().at(1).toBool());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(dialogs.asked().empty());
    const QString strings = sheetStrings(target);
    EXPECT_TRUE(strings.contains(QStringLiteral("Ancestor511 Orlova"))) << strings.right(400).toStdString();
    // Only the workbook: nothing of its making is left beside it.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/saved")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("ancestors.xlsx")});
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
