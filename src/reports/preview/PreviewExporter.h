#pragma once

#include <QString>

#include <memory>

class QProgressDialog;

namespace kl {

class OfficeConversion;
class SheetExport;
class TfmPreview;
class WorkRecord;
enum class OfficeKind;

// The preview's exports: Word and Excel files and the PDF through LibreOffice
// (the PDF through the browser where LibreOffice is missing), the browser,
// and Save As. It lives as long as its window, whose report it exports; it
// holds the running conversion and its progress dialog.
class PreviewExporter {
public:
    explicit PreviewExporter(TfmPreview& window);
    ~PreviewExporter();

    void ExportWord(bool show, const QString& name);
    void ExportExcel(bool show, const QString& name);
    void ExportPdf(bool show, const QString& name);
    void ExportBrowser(bool show, const QString& name);
    void bnSaveAsClick();
    static void startNewSession();
    // Whether a Word, Excel, PDF or workbook file is being written.
    bool running() const { return office_ || sheet_; }
    // The window goes: a running conversion ends with it.
    void stop();

private:
    // Copies the report under `target` (its pictures too when asked).
    void copyReport(const QString& target, bool withPictures);
    // Where a file opened in another program is written: the report's name
    // with "-hhmmss.<ext>" in the kept reports folder (never cleaned, unlike
    // the run folder that holds the report), under a free name.
    QString keptReport(const QString& ext) const;
    // A Word, Excel or PDF file through LibreOffice, off the window's thread:
    // the wait cursor, a progress dialog that can cancel, the commands off
    // meanwhile. A missing LibreOffice is one message naming its package.
    void exportOffice(OfficeKind kind, bool show, const QString& name);
    // Opens a written file; when no program opens it, says where it is.
    void openOrTell(const QString& file);
    bool officeReady(OfficeKind kind);
    void noteFileSave(const QString& kind, const QString& target);
    // The workbook written by the program itself, with the same progress
    // dialog and Cancel.
    void exportSheet(bool show, const QString& target);
    void startFileProgress(const QString& label);
    void tellNotWritten(const QString& target);
    // A Word, Excel or PDF file's export ended: the file shown when asked, a
    // failure told, the commands back.
    void fileExportEnded(OfficeKind kind, bool show, const QString& written, const QString& error);

    TfmPreview& fm;
    OfficeConversion* office_ = nullptr;
    SheetExport* sheet_ = nullptr;
    QProgressDialog* officeProgress_ = nullptr;
    // The note of a report file being saved ("pdf", "doc", "xls", "xlsx"):
    // a save killed midway is told at the next start.
    std::unique_ptr<WorkRecord> fileNote_;
};

} // namespace kl
