// The preview's exports: Word and Excel files and the PDF through LibreOffice
// (the PDF through the browser where LibreOffice is missing), the browser,
// and Save As.
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/WorkRecord.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/shell/Folders.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/web/BrowserView.h"
#include "reports/builders/ReportContext.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/PreviewExporter.h"
#include "reports/preview/SavedReportFile.h"
#include "reports/preview/SheetExport.h"
#include "reports/preview/TfmPreview.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

namespace kl {

namespace {

// The bare picture names the report's img tags show (files beside it).
QStringList pictureNames(const QString& reportPath)
{
    QFile f(reportPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*(['\"])([^'\"<>]+)\\1"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    QSet<QString> seen;
    const QString text = QString::fromUtf8(f.readAll());
    for (auto it = img.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(2);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))
            || seen.contains(name))
            continue;
        seen.insert(name);
        names << name;
    }
    return names;
}

// Whether this session has told that a PDF without LibreOffice lacks the
// header and the page numbers.
bool& pdfWithoutOfficeTold()
{
    static bool told = false;
    return told;
}

// The folder of the files the user opens in another program: the user's own,
// so that they outlive the run (the run folder goes at exit).
QString keptReportsFolder()
{
    return QDir(shell::documentsDir()).filePath(QStringLiteral("KLReports"));
}

} // namespace

void PreviewExporter::startNewSession()
{
    pdfWithoutOfficeTold() = false;
}

QString PreviewExporter::keptReport(const QString& ext) const
{
    const QString base = QFileInfo(fm.ReportFile).completeBaseName() + QLatin1Char('-')
                         + fm.reportContext().now().toString(QStringLiteral("hhmmss"));
    const QDir folder(keptReportsFolder());
    QString name = folder.filePath(base + QLatin1Char('.') + ext);
    // A file kept earlier stays as it is.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder.filePath(QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(ext));
    return name;
}

void PreviewExporter::copyReport(const QString& target, bool withPictures)
{
    copySavedReportFile(fm.ReportFile, target);
    if (!withPictures)
        return;
    const QString from = QFileInfo(fm.ReportFile).absolutePath() + QLatin1Char('/');
    const QString to = QFileInfo(target).absolutePath() + QLatin1Char('/');
    for (const QString& name : pictureNames(fm.ReportFile))
        if (QFileInfo::exists(from + name))
            copySavedReportFile(from + name, to + name);
}

bool PreviewExporter::officeReady(OfficeKind kind)
{
    const QString package = missingOfficePackage(kind);
    if (package.isEmpty())
        return true;
    ui::messageBox(formatText(GetUIString(LocRes::sExportOfficeMissing), {package}), GetUIString(LocRes::sWarning),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok, &fm);
    return false;
}

void PreviewExporter::exportOffice(OfficeKind kind, bool show, const QString& name)
{
    if (!fm.hasReport() || office_ || sheet_)
        return;
    // A workbook of the program's own needs no LibreOffice: "In MS Excel",
    // and a Save As under a name of that format.
    if (kind == OfficeKind::Excel && (name.isEmpty() || name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))) {
        exportSheet(show, name.isEmpty() ? keptReport(QStringLiteral("xlsx")) : name);
        return;
    }
    if (!officeReady(kind))
        return;
    const QString ext = kind == OfficeKind::Word ? QStringLiteral("doc")
                        : kind == OfficeKind::Excel ? QStringLiteral("xls")
                                                    : QStringLiteral("pdf");
    const QString target = name.isEmpty() ? keptReport(ext) : name;
    const QString lang = GetLangCode();
    OfficePage page;
    page.title = fm.ReportTitle;
    page.programName = lang == QLatin1String("RU") || lang == QLatin1String("UA") ? QStringLiteral("Кинлум")
                                                                                 : QStringLiteral("Kinloom");
    page.pageWord = GetUIString(LocRes::sPage);
    page.ofWord = GetUIString(LocRes::sPageOf);
    office_ = new OfficeConversion(&fm);
    noteFileSave(ext, target);
    startFileProgress(formatText(GetUIString(LocRes::sExportOfficeWriting), {QFileInfo(target).fileName()}));
    QObject::connect(office_, &OfficeConversion::finished, &fm, [this, kind, show](const QString& written, const QString& error) {
        office_->deleteLater();
        office_ = nullptr;
        fileExportEnded(kind, show, written, error);
    });
    office_->start(kind, fm.ReportFile, target, page);
    fm.updateCommands();
}

void PreviewExporter::exportSheet(bool show, const QString& target)
{
    sheet_ = new SheetExport(&fm);
    noteFileSave(QStringLiteral("xlsx"), target);
    startFileProgress(GetUIString(LocRes::sExportExcelHint) + QLatin1Char('\n') + QFileInfo(target).fileName());
    QObject::connect(sheet_, &SheetExport::progress, officeProgress_, [this](int percent) {
        officeProgress_->setRange(0, 100);
        officeProgress_->setValue(percent);
    });
    QObject::connect(sheet_, &SheetExport::finished, &fm, [this, show](const QString& written, const QString& error) {
        sheet_->deleteLater();
        sheet_ = nullptr;
        fileExportEnded(OfficeKind::Excel, show, written, error);
    });
    sheet_->start(fm.ReportFile, target);
    fm.updateCommands();
}

void PreviewExporter::startFileProgress(const QString& label)
{
    StartWait();
    fm.startProgress(officeProgress_, "pdOffice", label, [this] {
        if (office_)
            office_->cancel();
        if (sheet_)
            sheet_->cancel();
    });
    // Shown once the file takes longer than the delay, with its Cancel.
    QTimer::singleShot(fm.ProgressDelay, officeProgress_, [this] {
        if (office_ || sheet_)
            officeProgress_->show();
    });
}

void PreviewExporter::fileExportEnded(OfficeKind kind, bool show, const QString& written, const QString& error)
{
    fileNote_.reset();
    officeProgress_->reset();
    officeProgress_->hide();
    StopWait();
    fm.updateCommands();
    if (error.isEmpty()) {
        if (show)
            openOrTell(written);
    } else if (error != QLatin1String("cancelled")) {
        // A known failure, told in the interface's language.
        ui::messageBox(error, GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::Ok, &fm);
    }
    if (kind == OfficeKind::Pdf)
        Q_EMIT fm.pdfExported(written, error.isEmpty());
    else
        Q_EMIT fm.officeExported(written, error.isEmpty());
}

void PreviewExporter::tellNotWritten(const QString& target)
{
    // A known failure: a message in the interface's language, not the error report.
    ui::messageBox(formatText(GetUIString(LocRes::sOfficeFileFailed), {QDir::toNativeSeparators(target), QString()}).trimmed(),
                   GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok,
                   &fm);
}

void PreviewExporter::noteFileSave(const QString& kind, const QString& target)
{
    WorkNote note;
    note.kind = kind;
    note.subject = QDir::toNativeSeparators(target);
    fileNote_ = std::make_unique<WorkRecord>(note);
}

void PreviewExporter::openOrTell(const QString& file)
{
    // Without a program for the file the user still learns where it is.
    if (shell::openLocalFile(file))
        return;
    ui::messageBox(formatText(GetUIString(LocRes::sReportFileAt), {QDir::toNativeSeparators(file)}),
                   GetUIString(LocRes::sInfo), static_cast<int>(ui::Button::Ok), ui::Icon::Information, ui::Button::Ok,
                   &fm);
}

void PreviewExporter::ExportWord(bool show, const QString& name)
{
    exportOffice(OfficeKind::Word, show, name);
}

void PreviewExporter::ExportExcel(bool show, const QString& name)
{
    exportOffice(OfficeKind::Excel, show, name);
}

void PreviewExporter::ExportBrowser(bool show, const QString& name)
{
    if (!fm.hasReport())
        return;
    try {
        if (show)
            shell::openLocalFile(fm.ReportFile);
        else
            copyReport(name, true);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void PreviewExporter::ExportPdf(bool show, const QString& name)
{
    if (!fm.hasReport())
        return;
    if (fm.ReportCode == QLatin1String("PERS_ANKETA")) {
        try {
            const QString target = show ? keptReport(QStringLiteral("pdf")) : name;
            copySavedReportFile(fm.ReportFile, target);
            if (show)
                openOrTell(target);
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
        return;
    }
    // The same document as the Word export, header and footer included.
    if (missingOfficePackage(OfficeKind::Pdf).isEmpty()) {
        exportOffice(OfficeKind::Pdf, show, name);
        return;
    }
    // Without LibreOffice: the page as the browser prints it. The user is
    // told once in a session what that file lacks and what would give it.
    if (!pdfWithoutOfficeTold()) {
        pdfWithoutOfficeTold() = true;
        ui::messageBox(formatText(GetUIString(LocRes::sExportPdfWithoutOffice), {missingOfficePackage(OfficeKind::Pdf)}),
                       GetUIString(LocRes::sInfo), static_cast<int>(ui::Button::Ok), ui::Icon::Information,
                       ui::Button::Ok, &fm);
    }
    const QString target = name.isEmpty() ? keptReport(QStringLiteral("pdf")) : name;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || (QFileInfo::exists(target) && !QFile::remove(target))) {
        tellNotWritten(target);
        return;
    }
    // The browser writes with the umask's rights: it prints into the
    // program's own folder, and the file is moved to the target once whole.
    std::shared_ptr<QTemporaryDir> scratch;
    try {
        scratch = std::make_shared<QTemporaryDir>(outputSubFolder(QStringLiteral("office"), false)
                                                  + QStringLiteral("/pdf-XXXXXX"));
    } catch (const std::exception&) {
    }
    if (!scratch || !scratch->isValid()) {
        tellNotWritten(target);
        return;
    }
    const QString printed = scratch->filePath(QStringLiteral("report.pdf"));
    fm.withWholeReport([this, target, show, scratch, printed](web::BrowserView* view) {
        auto* done = new QObject(&fm);
        QObject::connect(view, &QWebEngineView::pdfPrintingFinished, done,
                         [this, target, show, done, scratch, printed](const QString& path, bool ok) {
            if (path != printed)
                return;
            done->deleteLater();
            fileNote_.reset();
            ok = ok && placeWrittenFile(printed, target).isEmpty();
            if (!ok)
                tellNotWritten(target);
            else if (show)
                openOrTell(target);
            Q_EMIT fm.pdfExported(target, ok);
        });
        noteFileSave(QStringLiteral("pdf"), target);
        view->printToPdf(printed, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                              QPageLayout::Millimeter));
    });
}

void PreviewExporter::bnSaveAsClick()
{
    if (!fm.hasReport())
        return;
    const bool questionnaire = fm.ReportCode == QLatin1String("PERS_ANKETA");
    int index = 1;
    const QString file = ui::dialogs().saveFileName(
        &fm, GetUIString(LocRes::sSaveAs), QString(),
        questionnaire ? GetUIString(LocRes::sSaveDialogFilterPDF) : GetUIString(LocRes::sSaveDialogFiltersPreview),
        questionnaire ? QStringLiteral("pdf") : QStringLiteral("doc"), &index);
    if (file.isEmpty())
        return;
    if (questionnaire) {
        ExportPdf(false, file);
        return;
    }
    switch (index) {
    case 1: ExportWord(false, file); break;
    case 2: ExportExcel(false, file); break;
    case 3: ExportPdf(false, file); break;
    case 4: ExportBrowser(false, file); break;
    default: break;
    }
}

PreviewExporter::PreviewExporter(TfmPreview& window)
    : fm(window)
{
}

PreviewExporter::~PreviewExporter() = default;

void PreviewExporter::stop()
{
    if (office_) {
        // LibreOffice ends with the window.
        delete office_;
        office_ = nullptr;
        StopWait();
    }
    if (sheet_) {
        // The workbook's thread is stopped and waited for.
        delete sheet_;
        sheet_ = nullptr;
        StopWait();
    }
}

} // namespace kl
