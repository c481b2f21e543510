/*
 * Builds and runs a small modal dialog for an album's name, description and icon. askAlbum is the
 * way in: it fills the fields, runs the dialog and copies the values back after OK. Both buttons
 * go through done, which checks the fields before accepting and stores the window placement that
 * showEvent reads on the next opening. The shown_ flag ties the two together, so a dialog closed
 * without having been shown leaves the stored placement alone.
 */
#include "places_docs/documents/TfmAlbum.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

namespace {

const QString kRegKey = QStringLiteral("SOFTWARE\\KL\\fmAlbumV2");

} // namespace

TfmAlbum::TfmAlbum(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAlbum"));
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QString hint = GetUIString(LocRes::sRequestField);

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(255);
    nameError_ = edName->addAction(errorIcon, QLineEdit::TrailingPosition);
    nameError_->setToolTip(hint);
    nameError_->setVisible(false);
    connect(edName, &QLineEdit::textEdited, this, [this] { nameError_->setVisible(false); });

    // The description is plain text.
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setTabChangesFocus(true);

    cbIcon = new QComboBox(this);
    cbIcon->setObjectName(QStringLiteral("cbIcon"));
    for (int index : kIcons)
        cbIcon->addItem(dmMain ? QIcon(dmMain->il16.pixmap(index)) : QIcon(), QString(), index);
    // The combo box selects the first item added to it, so the choice is cleared here. Otherwise
    // validate could not tell that no icon was picked.
    cbIcon->setCurrentIndex(-1);
    iconError_ = new QLabel(this);
    iconError_->setPixmap(errorIcon.pixmap(16, 16));
    iconError_->setToolTip(hint);
    iconError_->setVisible(false);
    connect(cbIcon, &QComboBox::currentIndexChanged, this, [this] { iconError_->setVisible(false); });
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(cbIcon);
    iconRow->addWidget(iconError_);
    iconRow->addStretch(1);

    lblName = new QLabel(GetUIString(LocRes::sEvenTypeName), this);
    lblNotes = new QLabel(GetUIString(LocRes::sDescription), this);
    lblIcon = new QLabel(GetUIString(LocRes::sIcon), this);
    auto* form = new QFormLayout;
    form->addRow(lblName, edName);
    form->addRow(lblNotes, edNotes);
    form->addRow(lblIcon, iconRow);

    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(GetUIString(LocRes::sCancel), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(bnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    resize(420, 260);
}

void TfmAlbum::setImageIndex(int imageIndex)
{
    cbIcon->setCurrentIndex(cbIcon->findData(imageIndex));
}

int TfmAlbum::imageIndex() const
{
    return cbIcon->currentIndex() < 0 ? -1 : cbIcon->currentData().toInt();
}

bool TfmAlbum::validate()
{
    // The test works on a copy, so the caller still gets the name with its spaces as typed: " A "
    // passes and stays " A ", while a name of three spaces fails.
    QString name = edName->text();
    name.remove(QLatin1Char(' '));
    const bool nameOk = !name.trimmed().isEmpty();
    const bool iconOk = imageIndex() >= 0;
    nameError_->setVisible(!nameOk);
    iconError_->setVisible(!iconOk);
    return nameOk && iconOk;
}

bool TfmAlbum::nameInError() const
{
    return nameError_->isVisible();
}

bool TfmAlbum::iconInError() const
{
    // A child widget is not visible until its window is shown, so this asks for the label's own
    // hidden flag. The name mark is an action with a flag of its own, which is why nameInError can
    // ask isVisible.
    return !iconError_->isHidden();
}

void TfmAlbum::done(int result)
{
    // Returning before QDialog::done keeps the dialog open with its marks showing, and the
    // placement is not written. Cancel skips the check.
    if (result == QDialog::Accepted && !validate())
        return;
    if (shown_) {
        // Placement without a window state.
        Registry reg;
        if (reg.openKey(kRegKey, true)) {
            // geometry() leaves out the window frame, as setGeometry in showEvent does. Storing
            // the frame position instead would shift the window a little with each opening.
            reg.writeInteger(QStringLiteral("Top"), geometry().top());
            reg.writeInteger(QStringLiteral("Left"), geometry().left());
            reg.writeInteger(QStringLiteral("Height"), height());
            reg.writeInteger(QStringLiteral("Width"), width());
        }
    }
    QDialog::done(result);
}

void TfmAlbum::showEvent(QShowEvent* event)
{
    // Done on the first show only, so hiding and showing the same dialog again keeps the size the
    // user gave it.
    if (!shown_) {
        shown_ = true;
        Registry reg;
        if (reg.openKey(kRegKey, false) && reg.valueExists(QStringLiteral("Width"))) {
            // A stored size has a floor of 200 by 150: a stored width of 50 gives 200, and 420
            // stays 420.
            const int w = std::max(200, reg.readInteger(QStringLiteral("Width"), width()));
            const int h = std::max(150, reg.readInteger(QStringLiteral("Height"), height()));
            setGeometry(reg.readInteger(QStringLiteral("Left"), x()), reg.readInteger(QStringLiteral("Top"), y()), w, h);
        }
        applyMainFont(this);
    }
    QDialog::showEvent(event);
    edName->setFocus();
}

bool askAlbum(int mode, QString& name, QString& notes, int& imageIndex, QWidget* parent)
{
    TfmAlbum dialog(parent);
    // In mode 0 the incoming name, notes and icon are ignored and the text fields start empty.
    if (mode == 0) {
        dialog.setWindowTitle(GetUIString(LocRes::sNewAlbum));
        dialog.setImageIndex(34);
    } else {
        dialog.setWindowTitle(GetUIString(LocRes::sEditAlbum));
        dialog.edName->setText(name);
        dialog.edNotes->setPlainText(notes);
        dialog.setImageIndex(imageIndex);
    }
    // On Cancel the caller's three variables keep their old values, because they are written only
    // below this check.
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    name = dialog.edName->text();
    notes = dialog.edNotes->toPlainText();
    imageIndex = dialog.imageIndex();
    return true;
}

} // namespace kl
