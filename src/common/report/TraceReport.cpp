/*
 * Lays out the error report as labelled lines followed by the stack trace. The mail text and the
 * preview share compose(), so they can differ only in the labels chosen there. withCrLf also
 * serves the feedback mail.
 */
#include "common/report/TraceReport.h"

namespace kl {

QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            // Skips the "\n" of a pair, so "a\r\nb" gets one break, while "a\r\rb" gets two.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString TraceReport::compose(bool preview) const
{
    const QString crlf = QStringLiteral("\r\n");
    QString out = (preview ? QStringLiteral("Date:") : QStringLiteral("Date: ")) + stamp.dateText() + crlf
        + QStringLiteral("Version: ") + stamp.version + crlf + QStringLiteral("Email: ") + email + crlf
        + QStringLiteral("User notes: ") + withCrLf(notes) + crlf + QStringLiteral("Message: ") + withCrLf(message)
        + crlf + (preview ? QStringLiteral("Trace :") : QStringLiteral("Trace: ")) + crlf;
    // The frames are added unconverted, so they must come without line ends, as TfmTrace::setTrace
    // leaves them.
    for (const QString& line : trace)
        out += line + crlf;
    return out;
}

QString TraceReport::text() const
{
    return compose(false);
}

QString TraceReport::previewText() const
{
    return compose(true);
}

} // namespace kl
