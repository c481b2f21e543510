#include "common/ui/PageLinkOpen.h"

#include "common/strings/UIStrings.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QRegularExpression>

namespace kl {

namespace {

// The most of a page file read for its links; a larger page's later links
// are asked about.
constexpr qint64 kMaxPageBytes = qint64(256) << 20;

// An attribute's value as a browser reads it: character references decoded.
QString attributeValue(const QString& raw)
{
    static const QRegularExpression ref(QStringLiteral("&(#[xX][0-9a-fA-F]+|#[0-9]+|amp|quot|apos|lt|gt);?"));
    QString out;
    qsizetype at = 0;
    for (auto it = ref.globalMatch(raw); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(raw).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString body = m.captured(1);
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            const char32_t c = ok && code > 0 && code <= 0x10FFFF ? code : 0xFFFD;
            out += QString::fromUcs4(&c, 1);
        } else {
            out += body == QLatin1String("amp")    ? QStringLiteral("&")
                   : body == QLatin1String("quot") ? QStringLiteral("\"")
                   : body == QLatin1String("apos") ? QStringLiteral("'")
                   : body == QLatin1String("lt")   ? QStringLiteral("<")
                                                   : QStringLiteral(">");
        }
    }
    out += QStringView(raw).mid(at);
    return out;
}

// One form of an address for comparing what a page wrote with what the
// browser engine reports (which adds a "/" to a bare host, encodes blanks).
QString comparable(QUrl url)
{
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    if (!url.host().isEmpty() && url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

} // namespace

bool pageHoldsLink(const QString& pageFile, const QUrl& url)
{
    if (pageFile.isEmpty() || !url.isValid())
        return false;
    QFile f(pageFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString page = QString::fromUtf8(f.read(kMaxPageBytes));
    const QString wanted = comparable(url);
    static const QRegularExpression href(QStringLiteral("\\shref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = href.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString raw = m.captured(1) + m.captured(2) + m.captured(3);
        const QUrl written(attributeValue(raw).trimmed());
        if (written.isValid() && !written.isRelative() && comparable(written) == wanted)
            return true;
    }
    return false;
}

void openClickedLink(const QUrl& url, bool byUser, const QString& pageFile, QWidget* parent)
{
    if (!byUser || !shell::isOpenableWebLink(url))
        return;
    // The question is the whole address as it would leave, under "Open link".
    if (!pageHoldsLink(pageFile, url)
        && ui::messageBox(url.toString(QUrl::FullyEncoded), GetUIString(LocRes::sOpenLink),
                          ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, parent)
               != ui::Button::Yes)
        return;
    shell::openWebLink(url);
}

} // namespace kl
