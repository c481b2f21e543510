#pragma once

#include <QDialog>

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

namespace db {
class Connection;
}

// The file-type dialog: an extension and the document type files with it get.
// OK is refused while the extension holds only blanks or no type is chosen.
class TfmFileExt : public QDialog {
    Q_OBJECT
public:
    explicit TfmFileExt(QWidget* parent = nullptr);

    // Fills cbDocType from DOC_TYPE (the qryDocType of the dialog).
    void openDocTypes(db::Connection& project);

    QLabel* lblExtName = nullptr;
    QLineEdit* edExtName = nullptr;
    QLabel* lblDocType = nullptr;
    QComboBox* cbDocType = nullptr; // item data: DOC_TYPE_ID
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

    // The chosen DOC_TYPE_ID, none while no item is chosen.
    std::optional<int> docTypeId() const;
    bool extInError() const;
    bool typeInError() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* extError_ = nullptr;
    QLabel* typeError_ = nullptr;
};

// The caller's sequence: the dialog over the project's document types; on OK
// the typed extension (as typed) and the chosen DOC_TYPE_ID.
struct FileTypeChoice {
    QString ext;
    int docTypeId = 0;
};
std::optional<FileTypeChoice> askFileType(db::Connection& project, QWidget* parent = nullptr);

} // namespace kl
