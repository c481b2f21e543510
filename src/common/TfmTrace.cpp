/*
 * Shows the error dialog, writes the report text and hands it to an installed mailer. showModal()
 * only returns the user's choice: accepting sends nothing by itself, so the caller then reads the
 * fields, passes them to buildTraceReport() and gives the result to sendTraceReport(). The current
 * dialog, the test hook and the mailer are static state shared by the whole program, with no
 * locking.
 */
#include "common/TfmTrace.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

namespace {
// Set only while showModal() runs; the dialog is not owned through it.
TfmTrace* g_current = nullptr;
TraceMailer& mailerSlot()
{
    static TraceMailer m;
    return m;
}
} // namespace

TfmTrace::TfmTrace(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTrace"));
    setWindowTitle(QStringLiteral("Error"));
    auto* column = new QVBoxLayout(this);
    lblCaption2 = new QLabel(this);
    lblCaption2->setObjectName(QStringLiteral("lblCaption2"));
    lblCaption2->setWordWrap(true);
    column->addWidget(lblCaption2);
    mmTrace = new QPlainTextEdit(this);
    mmTrace->setObjectName(QStringLiteral("mmTrace"));
    mmTrace->setReadOnly(true);
    // Stretch 1 gives the trace the spare height when the dialog grows, while the notes stay at 80
    // pixels or less.
    column->addWidget(mmTrace, 1);
    auto* form = new QFormLayout;
    edEmail = new QLineEdit(this);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    form->addRow(QStringLiteral("Email:"), edEmail);
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaximumHeight(80);
    form->addRow(QStringLiteral("Notes:"), edNotes);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    bnSend = buttons->addButton(QStringLiteral("Отправить отчет"), QDialogButtonBox::AcceptRole);
    bnSend->setObjectName(QStringLiteral("bnSend"));
    bnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(560, 420);
}

void TfmTrace::setStackTrace(const QString& trace)
{
    mmTrace->setPlainText(trace);
}

QString TfmTrace::stackTrace() const
{
    return mmTrace->toPlainText();
}

// Returned by reference so that a test can assign it; while it is empty, showModal() runs the real
// dialog.
std::function<int(TfmTrace&)>& TfmTrace::testHook()
{
    static std::function<int(TfmTrace&)> hook;
    return hook;
}

TfmTrace* TfmTrace::current()
{
    return g_current;
}

int TfmTrace::showModal()
{
    g_current = this;
    // The hook's return value stands in for that of exec(), so a hook should return
    // QDialog::Accepted or QDialog::Rejected.
    const int result = testHook() ? testHook()(*this) : exec();
    g_current = nullptr;
    return result;
}

QString buildTraceReport(const QString& version, const QString& email, const QString& notes,
                         const QString& message, const QString& trace)
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines;
    lines << QStringLiteral("Date: ") + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                 + locale.toString(now.time(), QLocale::LongFormat)
          << QStringLiteral("Version: ") + version << QStringLiteral("Email: ") + email
          << QStringLiteral("User notes: ") + notes << QStringLiteral("Message: ") + message
          << QStringLiteral("Trace: ");
    QString out = lines.join(QStringLiteral("\r\n"));
    QString t = trace;
    // Brings both line endings to one before splitting; blank lines are dropped, so "a\r\n\r\nb"
    // adds just the lines "a" and "b", each after "\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& frame : t.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out += QStringLiteral("\r\n") + frame;
    return out;
}

void setTraceMailer(TraceMailer mailer)
{
    mailerSlot() = std::move(mailer);
}

void sendTraceReport(const QString& body)
{
    // With no mailer installed, or an empty one, the report is dropped.
    if (!mailerSlot())
        return;
    try {
        mailerSlot()(QStringLiteral("Trace Error"), body);
    } catch (...) {
        // A report that cannot be delivered is dropped.
    }
}

} // namespace kl
