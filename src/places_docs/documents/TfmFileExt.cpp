/*
 * Asks for a file extension and the document type that goes with it. askFileType runs the whole
 * sequence: it builds the dialog, fills the type list from the database, runs it modally and reads
 * the answer from the still living dialog. The OK button leads to the overridden accept, which
 * closes the dialog only when both fields are filled and otherwise shows an error mark beside each
 * empty one. A mark goes away when its field is changed.
 */
#include "places_docs/documents/TfmFileExt.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

TfmFileExt::TfmFileExt(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFileExt"));
    lblExtName = new QLabel(this);
    edExtName = new QLineEdit(this);
    edExtName->setObjectName(QStringLiteral("edExtName"));
    edExtName->setMaxLength(10);
    lblDocType = new QLabel(this);
    cbDocType = new QComboBox(this);
    cbDocType->setObjectName(QStringLiteral("cbDocType"));
    cbDocType->setMinimumWidth(220);
    cbDocType->setMaxVisibleItems(9);
    typeError_ = new QLabel(this);
    typeError_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    typeError_->setVisible(false);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbDocType, 1);
    typeRow->addWidget(typeError_);
    auto* form = new QFormLayout;
    form->addRow(lblExtName, edExtName);
    form->addRow(lblDocType, typeRow);
    bnOk = new QPushButton(QStringLiteral("&OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    // accept is virtual, so this connection reaches the checks in TfmFileExt::accept although it
    // names the base class.
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // A fixed-size dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    extError_ = edExtName->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical), QLineEdit::TrailingPosition);
    extError_->setVisible(false);
    // textEdited reports only what the user types; a setText from code leaves the mark standing.
    connect(edExtName, &QLineEdit::textEdited, this, [this] { extError_->setVisible(false); });
    connect(cbDocType, &QComboBox::currentIndexChanged, this, [this] { typeError_->setVisible(false); });

    setWindowTitle(GetUIString(sAddFileType));
    lblExtName->setText(GetUIString(sFileExt));
    lblDocType->setText(GetUIString(sTypeDoc));
    bnCancel->setText(GetUIString(sCancel));
    const QString hint = GetUIString(sRequestField);
    extError_->setToolTip(hint);
    typeError_->setToolTip(hint);
}

// Must run before the dialog is shown, or there is no type to choose. A combo box selects its
// first item by itself when it is filled, so the index goes back to -1 at the end and the user has
// to choose.
void TfmFileExt::openDocTypes(db::Connection& project)
{
    cbDocType->clear();
    db::Statement q(project, QStringLiteral("SELECT DOC_TYPE_ID, DOC_TYPE_NAME FROM DOC_TYPE ORDER BY DOC_TYPE_ID"));
    while (q.step())
        cbDocType->addItem(q.text(1), QVariant(static_cast<int>(q.int64(0))));
    cbDocType->setCurrentIndex(-1);
}

std::optional<int> TfmFileExt::docTypeId() const
{
    if (cbDocType->currentIndex() < 0)
        return std::nullopt;
    return cbDocType->currentData().toInt();
}

bool TfmFileExt::extInError() const
{
    return extError_->isVisible();
}

// Asks for the hidden flag because a child widget's isVisible is false as long as its window is
// not shown. The mark in the edit is an action, which has no such dependence.
bool TfmFileExt::typeInError() const
{
    return !typeError_->isHidden();
}

// Both fields are tested before anything returns, so two empty fields are marked together.
// Trimming serves the test alone: " pdf " passes and is handed on with its blanks.
void TfmFileExt::accept()
{
    // Blanks around the extension do not make one.
    const bool extOk = !edExtName->text().trimmed().isEmpty();
    const bool typeOk = docTypeId().has_value();
    extError_->setVisible(!extOk);
    typeError_->setVisible(!typeOk);
    if (!extOk || !typeOk)
        return;
    QDialog::accept();
}

void TfmFileExt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyMainFont(this);
    edExtName->setFocus();
}

std::optional<FileTypeChoice> askFileType(db::Connection& project, QWidget* parent)
{
    TfmFileExt dialog(parent);
    dialog.openDocTypes(project);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // accept let the dialog close only with a type chosen, so the 0 is just a formal fallback.
    return FileTypeChoice{dialog.edExtName->text(), dialog.docTypeId().value_or(0)};
}

} // namespace kl
