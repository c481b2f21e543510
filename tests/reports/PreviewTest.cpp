// The report preview window offscreen: settings, dispatch, printing, the
// questionnaire, the exports and Save As.
#include "common/dates/DateClock.h"
#include "common/strings/Localizer.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "reports/preview/TfmPreview.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "database/TdmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPrinter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::test;

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebStandIn::install();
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
    }
    // A preview of the code, built as ShowPreview builds it, shown offscreen.
    std::unique_ptr<TfmPreview> preview(const QString& code, int id)
    {
        auto w = std::make_unique<TfmPreview>();
        w->ReportCode = code;
        w->RecordId = id;
        w->LocalizeCaptions();
        w->readSettings();
        w->FillTemplateGallery(w->TemplID);
        w->dxMemDataSec->open();
        w->BuildReport();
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
    EXPECT_EQ(w->WebBrowser->url(), QUrl::fromLocalFile(w->ReportFile));
    EXPECT_EQ(w->ReportTitle, QStringLiteral("Карточка персоны"));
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

TEST_F(PreviewTest, CodeWithoutBuilderShowsAnEmptyPageWithCommandsOff)
{
    auto w = preview(QStringLiteral("BATTLE"), 1);
    EXPECT_EQ(w->WebBrowser->url(), QUrl(QStringLiteral("about:blank")));
    for (QAction* a : {w->bnPrint, w->bnPrintSetup, w->bnSaveAs, w->bnExportPDF, w->bnExportWord, w->bnExportEI})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w->bnClose->isEnabled());
}

TEST_F(PreviewTest, QuestionnaireInRussian)
{
    ASSERT_TRUE(Localizer::instance().loadFile(binDir() + QStringLiteral("KLLang.ini")));
    Localizer::instance().setLanguageByLocale(1049);
    const QString pdf = programDir() + QStringLiteral("KL_AnketaRU.pdf");
    ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("KL_AnketaRU.pdf"), pdf));
    auto w = preview(QStringLiteral("PERS_ANKETA"), persId);
    QUrl expected = QUrl::fromLocalFile(pdf);
    expected.setFragment(QStringLiteral("toolbar=0&navpanes=0"));
    EXPECT_EQ(w->WebBrowser->url(), expected);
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
        EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595") && pdf.contains(" 841.")) << name;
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
    ASSERT_TRUE(printDone.wait(20000));
    EXPECT_TRUE(bytes(printed).startsWith("%PDF-"));

    // F1 reaches the help (no help beside this program: the message says so).
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    dialogs.answer(ui::Button::Ok);
    QApplication::sendEvent(w.get(), &f1);
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text, QStringLiteral("Help file KL.chm is missing"));

    // PDF beside the report, A4 portrait, opened.
    const QString base = w->ReportFile.chopped(5) + QStringLiteral("-140509");
    QSignalSpy pdfDone(w.get(), &TfmPreview::pdfExported);
    w->ExportPdf(true);
    ASSERT_TRUE(pdfDone.wait(20000));
    EXPECT_TRUE(pdfDone.at(0).at(1).toBool());
    const QByteArray pdf = bytes(base + QStringLiteral(".pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595") || pdf.contains("/MediaBox [0 0 594.9"));
    EXPECT_EQ(opened.value(0), QUrl::fromLocalFile(base + QStringLiteral(".pdf")));

    // Word and Excel: the report's bytes under their extensions, opened.
    const QByteArray report = bytes(w->ReportFile);
    w->ExportWord(true);
    w->ExportExcel(true);
    EXPECT_EQ(bytes(base + QStringLiteral(".doc")), report);
    EXPECT_EQ(bytes(base + QStringLiteral(".xls")), report);
    EXPECT_EQ(opened.value(1), QUrl::fromLocalFile(base + QStringLiteral(".doc")));
    EXPECT_EQ(opened.value(2), QUrl::fromLocalFile(base + QStringLiteral(".xls")));
    w->ExportBrowser(true);
    EXPECT_EQ(opened.value(3), QUrl::fromLocalFile(w->ReportFile));

    // Save As follows the chosen filter; HTML takes the pictures along.
    const QString html = dir.path() + QStringLiteral("/saved/card.html");
    dialogs.answer(html, 4);
    w->bnSaveAsClick();
    EXPECT_EQ(bytes(html), report);
    EXPECT_EQ(bytes(dir.path() + QStringLiteral("/saved/PERS240203-140509.png")),
              bytes(QFileInfo(w->ReportFile).absolutePath() + QStringLiteral("/PERS240203-140509.png")));
    const QString xls = dir.path() + QStringLiteral("/saved/card.xls");
    dialogs.answer(xls, 2);
    w->bnSaveAsClick();
    EXPECT_EQ(bytes(xls), report);

    // A target under a plain file: the error report, the preview stays.
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ui::ScriptedModals modals;
    modals.push([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.answer(dir.path() + QStringLiteral("/plain/card.doc"), 1);
    w->bnSaveAsClick();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_TRUE(w->isVisible());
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
