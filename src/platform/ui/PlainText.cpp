/*
 * Puts data on labels and tooltips without rich-text guessing. A wrapped label shows a copy with
 * break marks and keeps the original in a dynamic property, from which dataText() recovers it.
 */
#include "platform/ui/PlainText.h"

#include <QLabel>

namespace kl::ui {

namespace {
constexpr QChar kBreak(0x200B);
constexpr char kDataText[] = "klDataText";
} // namespace

void makePlainLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
}

void setDataText(QLabel* label, const QString& text)
{
    makePlainLabel(label);
    // An invalid variant removes the property, so an earlier wrapped text does not linger.
    label->setProperty(kDataText, QVariant());
    label->setText(text);
}

QString breakableText(const QString& text, int run)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int unbroken = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out += c;
        if (c.isSpace() || c == kBreak) {
            unbroken = 0;
            continue;
        }
        ++unbroken;
        const bool last = i + 1 == text.size();
        const bool nextBlank = !last && text.at(i + 1).isSpace();
        static const QString punctuation = QStringLiteral(",;/\\)-_");
        // "a,b" gets a break after the comma, "a, b" none. A surrogate pair is not split: the
        // count stays at the limit, so the break comes after its second half.
        if (!last && !nextBlank && (punctuation.contains(c) || unbroken >= run)
            && !(c.isHighSurrogate() && text.at(i + 1).isLowSurrogate())) {
            out += kBreak;
            unbroken = 0;
        }
    }
    return out;
}

void setWrappedDataText(QLabel* label, const QString& text)
{
    makePlainLabel(label);
    label->setProperty(kDataText, text);
    label->setText(breakableText(text));
}

QString dataText(const QLabel* label)
{
    // Text set on the label since (setText) is what it shows.
    const QVariant v = label->property(kDataText);
    // Breaking the stored text again shows whether the label still holds it; after a plain
    // setText() the two differ.
    return v.isValid() && breakableText(v.toString()) == label->text() ? v.toString() : label->text();
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString escaped = text.toHtmlEscaped();
    // Done after escaping, or the inserted tags would be escaped too.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace kl::ui
