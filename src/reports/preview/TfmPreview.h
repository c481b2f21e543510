#pragma once

#include "platform/core/CloseRequest.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportKinds.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QComboBox;
class QPrinter;
class QFrame;
class QProgressDialog;
class QThread;

namespace kl::db {
class MemTable;
}
namespace kl::ui {
class IconGallery;
class Ribbon;
} // namespace kl::ui
namespace kl::web {
class BrowserView;
}

namespace kl {

class OfficeConversion;
class PreviewExporter;
class SheetExport;
class WorkRecord;
enum class OfficeKind;

// The report preview: builds the report of a code with the chosen template,
// shows it, prints it and hands it on (PDF, Word and Excel copies, browser,
// Save As). Exists only during ShowPreview.
class TfmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfmPreview(QWidget* parent = nullptr);
    ~TfmPreview() override;

    QString ReportCode;
    int RecordId = -1;
    QString PersonSex;
    int TemplID = 1;
    QString Sections;
    QString ReportFile;
    QString ReportTitle;
    bool BirthdayShowAll = true;
    bool EventShowDoc = true;
    // The pages a report is shown in, a long one a page at a time; empty
    // while the report file itself is shown. Print, exports and Save As use
    // ReportFile whole.
    QStringList ReportPages;
    // The body text of a page; a report shorter than this shows whole.
    qint64 PageBytes;
    // Milliseconds a build runs before its progress dialog shows.
    int ProgressDelay = 1000;

    db::MemTable* dxMemDataSec;
    web::BrowserView* WebBrowser;
    ui::Ribbon* ribbon;
    ui::IconGallery* giTempl;
    QFrame* gbPreview;
    QAction* bnClose;
    QAction* bnSaveAs;
    QAction* bnPrint;
    QAction* bnPrintSetup;
    QAction* bnSetup;
    QAction* bnExportWord;
    QAction* bnExportExcel;
    QAction* bnExportPDF;
    QAction* bnExportEI;
    QAction* bnPagePrev;
    QAction* bnPageNext;
    QComboBox* cbPage;

    void LocalizeCaptions();
    void readSettings();
    void writeSettings() const;
    void FillTemplateGallery(int templId);
    // Builds the current code with the current template and shows the file.
    // The build runs on a worker thread with its own read-only connections;
    // past a second a progress dialog offers to stop it.
    void BuildReport();
    bool isBuilding() const { return buildThread_ != nullptr; }
    // What a build reads besides its request.
    ReportContext reportContext() const;

    void giTemplGroup2Item2Click(int templId);
    void bnPrintClick();
    void bnPrintSetupClick();
    // The template setup of the code on show; OK rebuilds the report.
    void bnSetupClick();
    void bnSaveAsClick();
    // Prints the page to the printer, which is kept until the print finished.
    void printTo(std::unique_ptr<QPrinter> printer);

    // The exports: `show` opens the result with the desktop's program; a name
    // writes there instead of beside the report. Errors show the error report.
    void ExportWord(bool show, const QString& name = {});
    void ExportExcel(bool show, const QString& name = {});
    void ExportPdf(bool show, const QString& name = {});
    void ExportBrowser(bool show, const QString& name = {});

    // Shows a page of a long report, scrolled to `fragment` when given.
    void showPage(int index, const QString& fragment = {});
    int currentPage() const { return page_; }

    // The questionnaire file beside the program for the interface language.
    static QString GetQuestionnairePath();
    // What is said once in a session (a PDF written without LibreOffice) is
    // said again after this.
    static void startNewSession();

    // --- what the exporter works on besides the named controls ---
    void updateCommands();
    bool hasReport() const;
    // Hands `then` a view holding the whole report: the window's own while the
    // report shows whole, else a view of its own loading the report file.
    void withWholeReport(std::function<void(web::BrowserView*)> then);
    // Readies a progress dialog of the window (made on first use): it shows
    // itself after ProgressDelay; its Cancel calls `cancel`.
    void startProgress(QProgressDialog*& dialog, const char* name, const QString& label, std::function<void()> cancel);

Q_SIGNALS:
    // A PDF export finished: the target and whether it was written.
    void pdfExported(const QString& path, bool ok);
    // A Word or Excel export finished (not sent when LibreOffice is missing).
    void officeExported(const QString& path, bool ok);
    // A build ended: with a report file, stopped or failed.
    void reportBuilt(bool written);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    // The browser button's picture for a default browser kind.
    void showBrowserKind(int kind);
    void showReport();
    // Shows an address in the browser, after the blank page it may still be
    // loading.
    void loadPage(const QUrl& url);
    // A refused navigation: an address the user clicked goes to the desktop
    // (links to the report's other pages are followed by the page itself).
    void followLink(const QUrl& url, bool byUser);
    void updatePageCommands();
    bool isQuestionnaire() const;

    ReportContext contextWithoutPictures() const;
    void startBuild(const ReportKind& kind, const ReportRequest& request);
    void buildFinished();
    void showProgress(int done, int total);
    void closeProgress();
    // Stops the build (waiting for its thread, removing what it wrote) and
    // a running export (LibreOffice, the workbook's thread).
    void stopWork();

    std::unique_ptr<QPrinter> printer_;
    bool questionnaireShown_ = false;
    // The running build: its thread, its progress and what it left.
    QThread* buildThread_ = nullptr;
    std::shared_ptr<ReportProgress> buildProgress_;
    QProgressDialog* progressDialog_ = nullptr;
    struct BuildResult;
    std::shared_ptr<BuildResult> buildResult_;
    bool rebuildPending_ = false;
    std::unique_ptr<PreviewExporter> exporter_;
    int page_ = -1;
    web::BrowserView* wholeView_ = nullptr;
    QUrl pendingPage_; // asked for while the blank page loads
    QString wholeFile_;
    AtCloseRequest atClose_{[this] { stopWork(); }};
};

// Opens the preview of a report code modally; false (no command of the
// window accepts it). Build errors of the first build reach the caller.
bool ShowPreview(const QString& code, int recordId, const QString& sex);

} // namespace kl
