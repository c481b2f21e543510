/*
 * Collects a name, an e-mail address and a message, and keeps the dialog open on Send while one of
 * them is blank. The first show restores the placement and fills in the captions. Both buttons end
 * in done(), which validates on Send and stores the placement before the base class closes the
 * dialog. ShowFeedback then calls finish() while the dialog object still lives, because the mail
 * body is read from its fields.
 */
#include "common/report/TfmFeedback.h"

#include "common/MainState.h"
#include "common/report/TraceReport.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

TfmFeedback::TfmFeedback(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFeedback"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(537, 307);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);

    const QPixmap errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16);
    // The marks are hidden explicitly, so showing the dialog does not show them. That flag also
    // serves as state: isHidden() tells whether a field is marked, even while the dialog itself is
    // not visible.
    auto mark = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(errorIcon);
        l->setHidden(true);
        return l;
    };
    errUserName_ = mark("errUserName");
    errEmail_ = mark("errEmail");
    errMessage_ = mark("errMessage");

    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edEmail = new QLineEdit(this);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    edMessage = new QPlainTextEdit(this);
    edMessage->setObjectName(QStringLiteral("edMessage"));
    // Tab moves on to the next control instead of entering a tab character.
    edMessage->setTabChangesFocus(true);
    lblUserName = new QLabel(this);
    lblEmail = new QLabel(this);
    lblText = new QLabel(this);
    lblUserName->setBuddy(edUserName);
    lblEmail->setBuddy(edEmail);
    lblText->setBuddy(edMessage);

    // Line edits are checked when the user leaves them or presses Enter. QPlainTextEdit has no
    // such signal, so the message is first checked on Send.
    for (QLineEdit* e : {edUserName, edEmail})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { edUserNamePropertiesValidate(e); });
    // A marked field loses its mark as soon as it is filled.
    connect(edUserName, &QLineEdit::textChanged, this, [this] {
        // An unmarked field is not checked while typing, so clearing it raises no mark until
        // editing is finished.
        if (!errUserName_->isHidden())
            edUserNamePropertiesValidate(edUserName);
    });
    connect(edEmail, &QLineEdit::textChanged, this, [this] {
        if (!errEmail_->isHidden())
            edUserNamePropertiesValidate(edEmail);
    });
    connect(edMessage, &QPlainTextEdit::textChanged, this, [this] {
        if (!errMessage_->isHidden())
            edUserNamePropertiesValidate(edMessage);
    });

    bnSend = new QPushButton(this);
    bnSend->setObjectName(QStringLiteral("bnSend"));
    bnSend->setDefault(true);
    // accept() and reject() both call the virtual done(), as Escape does through reject(), so the
    // check there covers each way of closing.
    connect(bnSend, &QPushButton::clicked, this, &QDialog::accept);
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    auto addField = [&](QLabel* caption, QWidget* field, QLabel* errorMark, int stretch) {
        layout->addWidget(caption);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(errorMark, 0, Qt::AlignTop);
        layout->addLayout(row, stretch);
    };
    // Only the message row has a stretch, so it takes the extra height when the dialog grows.
    addField(lblUserName, edUserName, errUserName_, 0);
    addField(lblEmail, edEmail, errEmail_, 0);
    addField(lblText, edMessage, errMessage_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnSend);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
}

bool TfmFeedback::isFilled(const QString& value)
{
    // Narrows the range from both ends without copying the text. "  a " ends with from 2 and to 3,
    // so it is filled; three spaces end with both at 3, and an empty text with both at 0, so these
    // are blank.
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && value[from] == QLatin1Char(' '))
        ++from;
    while (to > from && value[to - 1] == QLatin1Char(' '))
        --to;
    return to > from;
}

QString TfmFeedback::fieldText(QWidget* field) const
{
    if (field == edMessage)
        return edMessage->toPlainText();
    if (auto* e = qobject_cast<QLineEdit*>(field))
        return e->text();
    // A widget that is neither the message nor a line edit reads as empty.
    return {};
}

QLabel* TfmFeedback::errorMarkOf(QWidget* field) const
{
    if (field == edUserName)
        return errUserName_;
    if (field == edEmail)
        return errEmail_;
    if (field == edMessage)
        return errMessage_;
    return nullptr;
}

bool TfmFeedback::edUserNamePropertiesValidate(QWidget* field)
{
    QLabel* mark = errorMarkOf(field);
    // A widget without a mark is not one of the three fields and counts as valid.
    if (!mark)
        return true;
    const bool ok = isFilled(fieldText(field));
    // The hint goes on both the mark and the field; a filled field gets an empty tooltip, which
    // removes an earlier hint.
    mark->setToolTip(ok ? QString() : GetUIString(sRequestField));
    field->setToolTip(mark->toolTip());
    mark->setHidden(ok);
    return ok;
}

QString TfmFeedback::messageBody() const
{
    // Without a fixed stamp the time is that of this call, not of the dialog's opening.
    const ReportStamp stamp = stamp_ ? *stamp_ : ReportStamp::current();
    const QString crlf = QStringLiteral("\r\n");
    // The labels are fixed English whatever the interface language. Name and address are
    // single-line fields, so only the message needs its line breaks converted.
    return QStringLiteral("Date: ") + stamp.dateText() + crlf + QStringLiteral("Version: ") + stamp.version + crlf
        + QStringLiteral("User name: ") + edUserName->text() + crlf + QStringLiteral("Email: ") + edEmail->text()
        + crlf + QStringLiteral("Language: ") + GetLangCode() + crlf + QStringLiteral("Message: ")
        + withCrLf(edMessage->toPlainText());
}

void TfmFeedback::showEvent(QShowEvent* event)
{
    // A dialog can receive several show events; the flag keeps later ones from undoing the user's
    // move or resize.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfmFeedback::FormShow()
{
    // The layout's minimum size keeps a tiny stored size usable.
    Registry::restorePlacement(this, kRegKey);
    setWindowTitle(GetUIString(sFeedback));
    lblMessage->setText(GetUIString(sWarnFB));
    lblUserName->setText(GetUIString(sSendName));
    lblEmail->setText(GetUIString(sSendEmail));
    lblText->setText(GetUIString(sSendText));
    bnSend->setText(GetUIString(sSend));
    bnCancel->setText(GetUIString(sCancel));

    // Activating the layout at once makes the new texts and font count before the window appears.
    applyMainFont(this);
    layout()->activate();
}

bool TfmFeedback::FormCloseQuery(int result)
{
    if (result != QDialog::Accepted)
        return true;
    // Every field is checked, so that all blank ones are marked at once.
    const bool message = edUserNamePropertiesValidate(edMessage);
    const bool email = edUserNamePropertiesValidate(edEmail);
    const bool name = edUserNamePropertiesValidate(edUserName);
    // The checks run before this line because && would stop at the first blank field and leave the
    // others unmarked.
    return message && email && name;
}

void TfmFeedback::done(int result)
{
    // Returning without the base call leaves the dialog open and exec() running.
    if (!FormCloseQuery(result))
        return;
    // Stored on Cancel as well as on Send, while the window still has its on-screen geometry.
    FormClose();
    QDialog::done(result);
}

void TfmFeedback::FormClose()
{
    Registry::savePlacement(this, kRegKey);
}

MailResult TfmFeedback::finish()
{
    // One body serves the mail and the clipboard, so both carry the same time.
    const QString body = messageBody();
    // Stays Failed if sending throws; if only the notice afterwards throws, r already holds Sent.
    MailResult r = MailResult::Failed;
    try {
        r = sendSupportMail(MailSender::Report, QStringLiteral("Feedback message"), body);
        if (r == MailResult::Sent)
            ui::messageBox(GetUIString(sWarnFB2), GetUIString(sInfo), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Information, ui::Button::Ok, this);
        else if (r == MailResult::NotSetUp)
            offerClipboardCopy(body, this);
    } catch (...) {
        // A failed send or a failed notice is dropped; the user already pressed Send.
    }
    return r;
}

bool ShowFeedback()
{
    TfmFeedback dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.finish();
    return true;
}

} // namespace kl
