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

void appendSingleQuoted(QString& out, QStringView value)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("&#39;");
        else
            out += c;
    }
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

namespace {

// The bytes of a page as written: UTF-8 with a byte-order mark, every line
// ending in CR LF (CR LF, lone LF and lone CR all count as breaks), the last
// line too. One pass over the text.
QByteArray pageBytes(const QString& page)
{
    QString body;
    body.reserve(page.size() + page.size() / 16 + 2);
    const QChar* c = page.constData();
    const QChar* const end = c + page.size();
    const QChar* run = c; // start of the text not copied yet
    for (; c != end; ++c) {
        if (*c != QLatin1Char('\r') && *c != QLatin1Char('\n'))
            continue;
        body.append(run, c - run);
        body += QLatin1String("\r\n");
        if (*c == QLatin1Char('\r') && c + 1 != end && c[1] == QLatin1Char('\n'))
            ++c;
        run = c + 1;
    }
    body.append(run, end - run);
    if (!body.endsWith(QLatin1String("\r\n")))
        body += QLatin1String("\r\n");
    QByteArray bytes;
    bytes.reserve(body.size() + body.size() / 2 + 3);
    bytes += "\xEF\xBB\xBF";
    bytes += body.toUtf8();
    return bytes;
}

} // namespace

void savePage(const QString& file, const QString& page)
{
    const QByteArray bytes = pageBytes(page);
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write the page %1.").arg(file));
}

void writeNewFile(const QString& file, const QByteArray& bytes)
{
    // The file is created, never opened: whatever stands under the name (a
    // link among them) is removed first, not written through.
    QFile f(file);
    bool open = f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!open) {
        QFile::remove(file);
        open = f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!open || f.write(bytes) != bytes.size() || !f.flush())
        throw Error(QStringLiteral("Cannot write the file %1.").arg(file));
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot write the file %1.").arg(file));
}

void writeNewPage(const QString& file, const QString& page)
{
    writeNewFile(file, pageBytes(page));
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
