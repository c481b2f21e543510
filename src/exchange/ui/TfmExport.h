#pragma once

#include "platform/core/CloseRequest.h"
#include "exchange/export/ExportOptions.h"
#include "exchange/ui/ExportPerson.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

namespace kl::db {
class Connection;
}

namespace kl {

// The export dialog: kind (GEDCOM, XML, archive), file, description, the
// persons and three options. It collects the options and runs the writer on a
// worker thread with a read-only connection of its own; the dialog cannot be
// closed while it runs.
class TfmExport : public QDialog {
    Q_OBJECT
public:
    explicit TfmExport(QWidget* parent = nullptr);
    ~TfmExport() override;

    void LocalizeCaptions();
    // The kind radios (Tag 1 GEDCOM, 2 XML, 3 archive): the filter, an empty file name, the groups shown.
    void rbType1Click(int tag);
    // The scope radios (Tag 1 all, 2 selected): the chooser button.
    void rbAllClick(int tag);
    void bnSelectClick();
    void bnAuthorClick();
    void edFileNamePropertiesButtonClick();
    // The file name is in error when blank after trimming; shows or clears the error icon.
    bool edFileNamePropertiesValidate();
    // Checks, asks what must be asked, and starts the writer of the checked kind.
    void bnExportClick();
    void SetControlsEnabled(bool enabled);

    // Collect the options of a kind and start its writer; false when the user
    // declined (nothing is written then).
    bool ExportGedcom();
    bool ExportXml();
    bool ExportArchive();

    int kind() const;
    bool running() const { return thread_ != nullptr; }
    bool fileNameErrorShown() const;
    // The save dialog's filter and default extension for the checked kind.
    const QString& saveFilter() const { return filter_; }
    const QString& saveExtension() const { return defaultExt_; }
    // The options of the GEDCOM and XML writers, as the controls stand.
    exchange::ExportOptions collectOptions() const;

    QRadioButton *rbType1, *rbType2, *rbType3, *rbAll, *rbSelect;
    QLineEdit* edFileName;
    QPlainTextEdit* edNotes;
    QPushButton *bnSelect, *bnAuthor, *bnExport, *bnClose;
    QCheckBox *cbHideLiving, *cbIncludePrivate, *cbIncludeMedia;
    // The GEDCOM version written: 5.5.1 (first) or 7.0.
    QComboBox* cbGedcomVersion;
    QLabel* lblGedcomVersion;
    QProgressBar* pbExportProgress;
    QGroupBox *gbType, *gbOptions, *gbPersons, *gbInnerOptions;
    QLabel *lblType1, *lblType2, *lblType3, *lblFileName, *lblDescription;
    // The chosen persons (PERS_ID, SEX, DISPLAY_NAME), kept for the life of the dialog.
    ExportPersonList dxPersonSelect;

Q_SIGNALS:
    // A run ended: written, declined or failed.
    void exportFinished(bool written);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    using Job = std::function<bool(db::Connection&, const exchange::ExportProgress&)>;
    void start(const Job& job);
    void finished();
    void setProgress(qint64 done, qint64 total);
    void waitForThread();
    QString target() const;

    QAction* fileError_ = nullptr;
    QAction* browse_ = nullptr;
    QString filter_;
    QString defaultExt_;
    QThread* thread_ = nullptr;
    QString target_;
    // Written by the worker, read after it has finished.
    bool result_ = false;
    QString errorType_, errorMessage_;
    QStringList leftOut_; // documents left out of the file: their files were not there
    AtCloseRequest atClose_{[this] { waitForThread(); }};
};

// Shows the export dialog modally over `parent`.
void ShowExport(QWidget* parent = nullptr);
// Wires the main window's Export command to ShowExport.
void installExportDialog();

} // namespace kl
