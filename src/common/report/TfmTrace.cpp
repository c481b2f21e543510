/*
 * Shows a failure, takes the user's notes and address, and builds from them the report that is
 * previewed, mailed or copied. The caller sets message and trace before showing the dialog. The
 * first show fills the captions, recalls the stored address and fixes the size. Closing stores the
 * address whichever button was used, and finish() afterwards reads the dialog's result to decide
 * whether to mail.
 */
#include "common/report/TfmTrace.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

namespace kl {

namespace {

// The text as far as it fits in `lines` lines of `width` pixels, with an
// ellipsis when it was cut.
QString elideToLines(const QString& text, const QFont& font, int width, int lines)
{
    // QTextLayout breaks lines at the line separator, not at "\n". The replacement is one
    // character for one, so positions found in the laid-out copy also hold in the original text.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    int lastStart = 0;
    bool more = false;
    // Lays out one line more than allowed, just to learn whether text is left over. With `lines`
    // 2, the second line's start is remembered and a third line sets `more`.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++count == lines)
            lastStart = line.textStart();
        if (count > lines) {
            more = true;
            break;
        }
    }
    layout.endLayout();
    if (!more)
        return text;
    // Everything from the last allowed line on is joined into one line, with breaks as blanks, and
    // cut to the width. If that line starts at 40, the first 40 characters stay untouched and the
    // ellipsis falls in the rest.
    QString rest = text.mid(lastStart);
    rest.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.left(lastStart) + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

QLabel* wrapped(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

} // namespace

TfmTrace::TfmTrace(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTrace"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette band = Shape1->palette();
    // The automatic background is painted in the Window colour, so that role is given the colour
    // of text fields to set the band off from the dialog.
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    Shape1->setPalette(band);
    Shape1->setMinimumHeight(57);
    lblCaption1 = wrapped(Shape1, "lblCaption1");
    QFont bold = lblCaption1->font();
    bold.setBold(true);
    lblCaption1->setFont(bold);
    cxImage1 = new QLabel(Shape1);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));
    auto* bandLayout = new QHBoxLayout(Shape1);
    bandLayout->setContentsMargins(8, 8, 8, 8);
    bandLayout->addWidget(lblCaption1, 1, Qt::AlignTop);
    bandLayout->addWidget(cxImage1, 0, Qt::AlignTop);

    lblCaption2 = wrapped(this, "lblCaption2");
    // The height is fixed, so the text must be cut to fit; setMessage limits it to two lines.
    lblCaption2->setFixedHeight(34);
    lblCaption2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCaption3 = wrapped(this, "lblCaption3");
    lblCaption3->setFont(bold);
    lblCaption4 = wrapped(this, "lblCaption4");
    lblCaption5 = wrapped(this, "lblCaption5");
    lblCaption5->setCursor(Qt::PointingHandCursor);
    // linkActivated needs an anchor in the text, which FormShow puts around the caption; the flags
    // let mouse and keyboard follow it.
    lblCaption5->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblCaption5, &QLabel::linkActivated, this, [this] { lblCaption5Click(); });
    lblCaption6 = wrapped(this, "lblCaption6");
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setFixedHeight(73);
    edNotes->setTabChangesFocus(true);
    lblCaption7 = new QLabel(this);
    lblCaption7->setObjectName(QStringLiteral("lblCaption7"));
    edEmail = new QLineEdit(this);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    lblCaption7->setBuddy(edEmail);
    bnSend = new QPushButton(this);
    bnSend->setObjectName(QStringLiteral("bnSend"));
    bnSend->setDefault(true);
    // Both buttons lead through done(), which stores the address.
    connect(bnSend, &QPushButton::clicked, this, &QDialog::accept);
    bnCansel = new QPushButton(this);
    bnCansel->setObjectName(QStringLiteral("bnCansel"));
    connect(bnCansel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->setSpacing(4);
    body->addWidget(lblCaption2);
    body->addSpacing(6);
    body->addWidget(lblCaption3);
    body->addWidget(lblCaption4);
    body->addSpacing(6);
    body->addWidget(lblCaption5);
    body->addSpacing(6);
    body->addWidget(lblCaption6);
    body->addWidget(edNotes);
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(lblCaption7);
    emailRow->addWidget(edEmail, 1);
    body->addLayout(emailRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnSend);
    buttons->addWidget(bnCansel);
    body->addSpacing(8);
    body->addLayout(buttons);

    auto* top = new QVBoxLayout(this);
    // No outer margins, so the band reaches the dialog's edges; the body layout has its own.
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(Shape1);
    top->addLayout(body);
}

void TfmTrace::fitToContents()
{
    // Word-wrapped labels need their height for the dialog's width; the
    // dialog then keeps that size (it has a fixed border).
    layout()->activate();
    // 423 is the least width: a layout minimum of 380 gives 423, one of 460 gives 460.
    const int width = std::max(423, layout()->minimumSize().width());
    // The height is asked for that very width, since wrapped labels grow taller as they get
    // narrower.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->sizeHint().height();
    setFixedSize(width, std::max(height, layout()->minimumSize().height()));
}

void TfmTrace::setMessage(const QString& message)
{
    // The full message is kept for the report and the tooltip; only the label's text is cut.
    message_ = message;
    // An error message may quote data (names, file contents): plain text only.
    lblCaption2->setToolTip(ui::plainToolTip(message));
    // 407 is the least dialog width of 423 less the body's margins of 8 on each side. In a wider
    // dialog the text is still cut at 407.
    ui::setDataText(lblCaption2, elideToLines(message, lblCaption2->font(), 407, 2));
}

void TfmTrace::setTrace(const QString& stackTrace)
{
    // Takes LF and CR LF alike: "a\r\nb\r\n" gives "a" and "b". The lines must carry no break of
    // their own, as the report adds CR LF to each.
    trace_ = stackTrace.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : trace_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

TraceReport TfmTrace::report() const
{
    TraceReport r;
    // Built anew on each call from the current fields and, unless fixed, the current time, so a
    // preview and the later mail can differ in both.
    r.stamp = stamp_ ? *stamp_ : ReportStamp::current();
    r.email = edEmail->text();
    r.notes = edNotes->toPlainText();
    r.message = message_;
    r.trace = trace_;
    return r;
}

void TfmTrace::showEvent(QShowEvent* event)
{
    // Later show events must not run FormShow again, which would replace an address being typed
    // with the stored one.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfmTrace::FormShow()
{
    setWindowTitle(GetUIString(sError));
    lblCaption1->setText(GetUIString(sTrace1));
    lblCaption3->setText(GetUIString(sTrace2));
    lblCaption4->setText(GetUIString(sTrace3));
    // The anchor makes the label rich text, so the caption is escaped; a "<" or "&" in a
    // translation would otherwise be read as markup.
    lblCaption5->setText(QStringLiteral("<a href=\"#preview\">") + GetUIString(sTrace4).toHtmlEscaped()
                         + QStringLiteral("</a>"));
    lblCaption6->setText(GetUIString(sTrace5));
    lblCaption7->setText(GetUIString(sTrace6));
    bnSend->setText(GetUIString(sTraceSend));
    bnCansel->setText(GetUIString(sTraceNoSend));

    Registry reg;
    // Without a stored address the field is left as it is.
    if (reg.openKey(kRegKey, false) && reg.valueExists(QStringLiteral("email")))
        edEmail->setText(reg.readString(QStringLiteral("email")));

    applyMainFont(this);
    // Cut again because the first cut measured the font the label had before applyMainFont. The
    // size comes last, as it depends on the texts and the font.
    setMessage(message_);
    fitToContents();
}

void TfmTrace::done(int result)
{
    // Runs for either result, so an address typed before declining is remembered too.
    FormClose();
    QDialog::done(result);
}

void TfmTrace::FormClose()
{
    Registry reg;
    reg.openKey(kRegKey, true);
    reg.writeString(QStringLiteral("email"), edEmail->text());
}

void TfmTrace::lblCaption5Click()
{
    ui::messageBox(report().previewText(), GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                   ui::Button::Ok, this);
}

MailResult TfmTrace::finish(MailSender sender)
{
    // result() is not Accepted until Send closes the dialog, so an earlier call mails nothing and
    // also returns Failed.
    if (result() != QDialog::Accepted)
        return MailResult::Failed;
    // Composed once, so the clipboard gets exactly the text that was meant for the mail.
    const QString body = report().text();
    const MailResult r = sendSupportMail(sender, QStringLiteral("Trace Error"), body);
    if (r == MailResult::NotSetUp)
        offerClipboardCopy(body, this);
    return r;
}

} // namespace kl
