/*
 * Holds the small conversions between stored text and the page: section lists are parsed into
 * rows, and names, notes and addresses become HTML. The HTML helpers escape their input
 * themselves, so their results must not be escaped again.
 */
#include "reports/builders/ReportHelpers.h"

#include "platform/core/Error.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Escape.h"
#include "reports/builders/ReportContext.h"

#include <QUrl>

namespace kl {

void LoadReportSections(const QString& text, ReportSections& sections)
{
    sections.clear();
    const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        // Skipping empty parts shifts the rest forward: "HEAD__1" still reads as HEAD with flag 1,
        // but "_1" makes "1" the code.
        const QStringList parts = item.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        ReportSection row;
        row.SEC_CODE = parts[0].left(20);
        if (parts.size() > 1) {
            bool ok = false;
            const int flag = parts[1].toInt(&ok);
            if (!ok)
                throw Error(QStringLiteral("'%1' is not a valid integer value for field 'VIEW_FLAG'").arg(parts[1]));
            row.VIEW_FLAG = flag;
        }
        sections.push_back(row);
    }
}

bool citationSwitch(const ReportSections& sections)
{
    for (const ReportSection& s : sections)
        if (s.SEC_CODE == QLatin1String("SOUR"))
            return s.flag() > 0;
    return true;
}

QString FormatLifeDates(bool isLiving, const QString& birthText, const QString& deathText)
{
    // For the living the death text is ignored, even when there is one.
    if (isLiving)
        return birthText;
    if (birthText.isEmpty() && deathText.isEmpty())
        return {};
    const QString q = QStringLiteral("?");
    return (birthText.isEmpty() ? q : birthText) + QStringLiteral(" - ") + (deathText.isEmpty() ? q : deathText);
}

QString h(const QString& value)
{
    return text::escapeHtml(value);
}

QString notesHtml(const QString& value)
{
    // Escaping comes first, or the inserted breaks would be escaped too. A lone LF is left as it
    // is.
    QString s = text::escapeHtml(value);
    s.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return s;
}

bool isPageLink(const QString& address)
{
    // The text as written must be the link: no blanks or controls a browser would strip.
    if (address.isEmpty() || address != address.trimmed())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    return shell::isOpenableWebLink(url);
}

} // namespace kl

namespace kl {

QString factLinkHtml(const ReportContext& context, const QString& columnType, const QString& stored)
{
    const QString address = columnType == QLatin1String("EMAIL")
            && !stored.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
        ? QStringLiteral("mailto:") + stored
        : stored;
    // The test runs on the completed address, since a bare e-mail address has no scheme to pass
    // it.
    if (!isPageLink(address))
        return h(stored);
    return QStringLiteral("<a target=\"_blank\" title= \"%1\" href=\"%2\">%3</a>")
        .arg(context.text(LocRes::sOpen), h(address), h(stored));
}

} // namespace kl
