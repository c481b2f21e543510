/*
 * Shows a small dialog that asks for one name and refuses OK while the field holds nothing but
 * blanks. Both buttons end in done(), which stores the window's position before closing, and the
 * first showEvent() reads it back. askCategoryName() wraps the whole sequence for callers: it sets
 * the texts, runs the dialog modally and returns the name or nothing.
 */
#include "mainwindow/TfmCategory.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

namespace {
const QString kCategoryKey = QStringLiteral("SOFTWARE\\KL\\fmCategory");

// Empty text counts as blank. Only the space character is skipped, so a tab or a no-break space
// makes the text count as filled.
bool onlyBlanks(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}
} // namespace

TfmCategory::TfmCategory(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCategory"));
    gbMain = new QGroupBox(this);
    gbMain->setObjectName(QStringLiteral("gbMain"));
    lblCatName = new QLabel(QStringLiteral("Название категории:"), gbMain);
    lblCatName->setObjectName(QStringLiteral("lblCatName"));
    lblCatName->setTextFormat(Qt::PlainText);
    edCatName = new QLineEdit(gbMain);
    edCatName->setObjectName(QStringLiteral("edCatName"));
    edCatName->setMinimumWidth(280);
    lblCatName->setBuddy(edCatName);
    auto* box = new QVBoxLayout(gbMain);
    box->addWidget(lblCatName);
    box->addWidget(edCatName);

    bnOk = new QPushButton(QStringLiteral("&OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("О&тмена"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    // accept() is virtual, so the click reaches the override below, which may keep the dialog
    // open.
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbMain);
    layout->addLayout(buttons);

    errorIcon_ = edCatName->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                      QLineEdit::TrailingPosition);
    errorIcon_->setVisible(false);
    // The error icon goes once the name is edited again.
    connect(edCatName, &QLineEdit::textEdited, this, [this] {
        // textEdited is sent for the user's typing and not for setText(), so a text set by code
        // leaves the icon as it is.
        errorIcon_->setVisible(false);
        edCatName->setToolTip({});
    });
}

// Sets the icon and both hints on each call, so a valid name also clears what an earlier failure
// left.
bool TfmCategory::validateName()
{
    const bool ok = !onlyBlanks(edCatName->text());
    errorIcon_->setVisible(!ok);
    const QString hint = ok ? QString() : GetUIString(sRequestField);
    errorIcon_->setToolTip(hint);
    edCatName->setToolTip(hint);
    return ok;
}

bool TfmCategory::nameInError() const
{
    return errorIcon_->isVisible();
}

void TfmCategory::accept()
{
    if (!validateName()) {
        edCatName->setFocus();
        return;
    }
    QDialog::accept();
}

void TfmCategory::done(int result)
{
    // The placement is kept on every close, also on Cancel.
    Registry reg;
    // Runs before QDialog::done() hides the window, while the position is still the one the user
    // sees.
    if (reg.openKey(kCategoryKey, true)) {
        reg.writeInteger(QStringLiteral("Top"), y());
        reg.writeInteger(QStringLiteral("Left"), x());
        reg.sync();
    }
    QDialog::done(result);
}

void TfmCategory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        Registry reg;
        if (reg.openKey(kCategoryKey, false)) {
            // Starts from the current position, so a coordinate with no stored value keeps the
            // place the dialog already has.
            QPoint at = pos();
            if (reg.valueExists(QStringLiteral("Top")))
                at.setY(reg.readInteger(QStringLiteral("Top")));
            if (reg.valueExists(QStringLiteral("Left")))
                at.setX(reg.readInteger(QStringLiteral("Left")));
            move(at);
        }
        // Font and position are applied on the first show only; the focus goes to the field on
        // every show.
        applyMainFont(this);
    }
    edCatName->setFocus();
}

std::optional<QString> askCategoryName(const QString& caption, const QString& label, QWidget* parent)
{
    TfmCategory dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.lblCatName->setText(label);
    dialog.bnCancel->setText(GetUIString(sCancel));
    if (ui::execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists; it is destroyed when the function returns.
    return dialog.edCatName->text();
}

} // namespace kl
