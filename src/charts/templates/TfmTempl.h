#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeWidget;
class QLabel;

namespace kl::charts {

// What the template manager needs of the chart window.
struct TemplateManagerHost {
    int kind = 0; // the current tab's chart kind (4: fan templates)
    // The settings dialog: mode 1 edits `templId`, mode 0 copies it.
    std::function<void(int mode, int templId)> openSettings;
    // After a deletion: the window falls back to the built-in template when the
    // current tab used it, and refills its gallery.
    std::function<void(int templId)> templateDeleted;
};

// The template manager: the templates of the current tab's chart family by
// category, with Properties, Duplicate and Delete.
class TfmTempl : public QDialog {
    Q_OBJECT
public:
    explicit TfmTempl(TemplateManagerHost host, QWidget* parent = nullptr);
    void LocalizeCaptions();
    // Reads the template list again, keeping the open categories and the selection.
    void reload();
    int selectedTemplId() const;
    bool selectTemplate(int templId);

    void bnEditClick();
    void bnCreateCopyClick();
    void bnDeleteClick();

    QLabel* lblTemplateList;
    QTreeWidget* grdTempl;
    QPushButton* bnCreateCopy;
    QPushButton* bnEdit;
    QPushButton* bnDelete;
    QPushButton* bnClose;

private:
    TemplateManagerHost host_;
};

} // namespace kl::charts
