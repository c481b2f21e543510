#include "platform/ui/PlainText.h"

#include <QLabel>

namespace kl::ui {

void makePlainLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
}

void setDataText(QLabel* label, const QString& text)
{
    makePlainLabel(label);
    label->setText(text);
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace kl::ui
