#include "common/utils/PageText.h"

#include "platform/core/Error.h"
#include "platform/text/Escape.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace kl::page {

Placeholders& Placeholders::markup(const QString& name, const QString& value)
{
    values_.emplace_back(name, value);
    return *this;
}

Placeholders& Placeholders::text(const QString& name, const QString& value)
{
    return markup(name, html(value));
}

Placeholders& Placeholders::notes(const QString& name, const QString& value)
{
    return markup(name, htmlNotes(value));
}

const QString* Placeholders::find(QStringView name) const
{
    // A later value of the same name wins, as a later replacement would.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

QString substitute(const QString& page, const Placeholders& values)
{
    QString out;
    out.reserve(page.size() + page.size() / 4);
    qsizetype i = 0;
    const qsizetype n = page.size();
    while (i < n) {
        const qsizetype at = page.indexOf(QLatin1Char('@'), i);
        if (at < 0) {
            out += QStringView(page).mid(i);
            break;
        }
        out += QStringView(page).mid(i, at - i);
        const qsizetype close = page.indexOf(QLatin1Char('@'), at + 1);
        if (close > at + 1) {
            const QStringView name = QStringView(page).mid(at + 1, close - at - 1);
            if (const QString* v = values.find(name)) {
                out += *v;
                i = close + 1;
                continue;
            }
        }
        // Not a known name: the "@" is text, and the next one may open a name.
        out += QLatin1Char('@');
        i = at + 1;
    }
    return out;
}

QString loadPage(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the page %1.").arg(file));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void savePage(const QString& file, const QString& page)
{
    QString body = page;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    body += QStringLiteral("\r\n");
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += body.toUtf8();
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write the page %1.").arg(file));
}

void fillPage(const QString& file, const Placeholders& values)
{
    savePage(file, substitute(loadPage(file), values));
}

QString html(const QString& s)
{
    return text::escapeHtml(s);
}

QString htmlNotes(const QString& s)
{
    QString t = text::escapeHtml(s);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    t.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return t;
}

QString safeHref(const QString& url)
{
    const QString t = url.trimmed();
    const QUrl u(t, QUrl::StrictMode);
    if (!u.isValid())
        return {};
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return t;
    return {};
}

QString safeSlideLink(const QString& link)
{
    const QString t = link.trimmed();
    if (t.isEmpty())
        return QStringLiteral("#");
    if (!safeHref(t).isEmpty())
        return t;
    // A page of the site: no scheme, no absolute or parent path.
    if (t.contains(QLatin1Char(':')) || t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\'))
        || t.contains(QLatin1Char('\\')) || t.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("#");
    return t;
}

} // namespace kl::page
