// The report preview's office files: Word, Excel and PDF through LibreOffice,
// the workbook written without it, and LibreOffice that fails, hangs or is missing.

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
#include <sys/stat.h>
#include <sys/types.h>

using namespace kl;
using namespace kl::test;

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
// Every file a report save writes holds the user's data: the user's alone
// (0600) in every format and by every way of writing it (LibreOffice, the
// program's own workbook, the browser's PDF, the page copied with its
// pictures), whatever the umask.
TEST_F(PreviewTest, EverySavedReportFileIsTheUsersAlone)
{
    if (officeProgram().isEmpty())
        FAIL() << "LibreOffice is not installed (soffice)";
    constexpr QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const mode_t mask = ::umask(022);
    auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    const Family f = fillFamily(dmMain->ADOConnection);
    auto w = preview(QStringLiteral("PERS"), f.ivan, QStringLiteral("M"));
    ASSERT_TRUE(waitLoaded(w->WebBrowser));
    QSignalSpy office(w.get(), &TfmPreview::officeExported);
    QSignalSpy pdf(w.get(), &TfmPreview::pdfExported);
    struct Case {
        const char* what;
        int filter; // the Save As dialog's file type
        const char* file;
        QSignalSpy* done; // null: written before Save As returns
        bool withoutOffice;
    };
    const Case cases[] = {{"Word 97 through LibreOffice", 1, "card.doc", &office, false},
                          {"Excel 97 through LibreOffice", 2, "card.xls", &office, false},
                          {"the program's own workbook", 2, "card.xlsx", &office, false},
                          {"PDF through LibreOffice", 3, "card.pdf", &pdf, false},
                          {"the page with its pictures", 4, "card.html", nullptr, false},
                          {"PDF printed by the browser", 3, "card.pdf", &pdf, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withoutOffice)
            qputenv("KINLOOM_SOFFICE", (dir.path() + QStringLiteral("/no/soffice")).toLocal8Bit());
        auto restoreOffice = qScopeGuard([] { qunsetenv("KINLOOM_SOFFICE"); });
        const QString folder = dir.path() + QStringLiteral("/saved-%1").arg(&c - cases);
        const QString target = folder + QLatin1Char('/') + QString::fromLatin1(c.file);
        dialogs.clearAsked();
        dialogs.answer(target, c.filter);
        // The browser's PDF says once in a session what it lacks.
        if (c.withoutOffice)
            dialogs.answer(ui::Button::Ok);
        const qsizetype before = c.done ? c.done->count() : 0;
        w->bnSaveAsClick();
        if (c.done) {
            for (int i = 0; i < 20 && c.done->count() == before; ++i)
                c.done->wait(kl::test::kConversionWaitMs / 20);
            ASSERT_GT(c.done->count(), before);
            ASSERT_TRUE(c.done->last().at(1).toBool());
        }
        ASSERT_TRUE(QFileInfo(target).isFile());
        QStringList files;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            files << file.fileName();
        if (c.filter == 4) {
            EXPECT_GT(files.size(), 1) << "the card's pictures beside the page";
        }
        for (const QString& name : files)
            EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner)
                << name.toStdString();
    }
}
