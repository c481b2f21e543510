#pragma once

#include "reports/setup/ReportSetupModel.h"

#include <QDialog>

#include <exception>
#include <functional>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QPushButton;

namespace kl::web {
class BrowserView;
}

namespace kl {

class TfmPreview;

// The report template setup: the section list of a report code (which, in
// which order, in which form) and the template's element styles, with a live
// example of the report beside them. OK saves into the master database.
class TfmReportSetup : public QDialog {
    Q_OBJECT
public:
    TfmReportSetup(TfmPreview& preview, QWidget* parent = nullptr);
    ~TfmReportSetup() override;

    ReportSetupModel model;

    QTabWidget* pcSettings;
    QGroupBox* gbSettings;
    QGroupBox* gbPreview;
    QTableWidget* grdSections;
    QTableWidget* grdStyles;
    QPlainTextEdit* edStyle;
    QToolButton* bnUp;
    QToolButton* bnDown;
    QCheckBox* cbBirthdayShowAll;
    QCheckBox* cbEventShowDoc;
    QPushButton* bnOk;
    QPushButton* bnCancel;
    web::BrowserView* wbExample;

    // Reports a failed build or save; ShowTrace unless a test replaces it.
    std::function<void(const std::exception&)> reportError;
    // The example builds started, for tests.
    int exampleBuilds() const { return builds_; }

    void LocalizeCaptions();
    // Reads the template and the code's list into the grids; the example is built at once.
    void load();
    // Asks for a new example; several asks within 300 ms build once.
    void RefreshExample();
    // Builds the example now (not inside another build).
    void buildExample();
    bool SaveTemplate();
    QString GetSectionName(const QString& code) const;

    void bnUpClick();
    void bnDownClick();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void fillSections();
    void fillStyles();
    void writePlacement();

    TfmPreview& preview_;
    QTimer* refresh_;
    bool building_ = false;
    bool again_ = false;
    bool placed_ = false;
    bool filling_ = false;
    int builds_ = 0;
};

// Opens the setup of a code, record and template over the preview; true when
// it closed with OK and the template was saved.
bool ShowReportSetup(TfmPreview& preview, const QString& code, int recordId, int templId);

} // namespace kl
