// Folded cards: how a large chart's card waits in its group's attribute, and
// how a serialised copy of the page gets every card back.
#include "charts/engine/CardSupport.h"

#include "platform/core/Error.h"

#include <vector>

namespace kl::charts {

namespace {

const QLatin1String kFoldAttribute("data-card");

bool isNameChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('=') && c != QLatin1Char('>') && c != QLatin1Char('/')
        && c != QLatin1Char('"') && c != QLatin1Char('\'');
}

// Character references of an attribute value as HTML or XML serialisers write
// them; anything else stays as it stands.
QString decodeAttribute(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != QLatin1Char('&')) {
            out += v[i];
            continue;
        }
        const qsizetype end = v.indexOf(QLatin1Char(';'), i + 1);
        if (end < 0 || end - i > 10) {
            out += v[i];
            continue;
        }
        const QStringView name = v.mid(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == QLatin1String("amp"))
            code = '&';
        else if (name == QLatin1String("lt"))
            code = '<';
        else if (name == QLatin1String("gt"))
            code = '>';
        else if (name == QLatin1String("quot"))
            code = '"';
        else if (name == QLatin1String("apos"))
            code = '\'';
        else if (name == QLatin1String("nbsp"))
            code = 0xA0;
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint n = name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            if (ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF))
                code = n;
        }
        if (code == 0) {
            out += v[i];
            continue;
        }
        const char32_t one[1] = {code};
        out += QString::fromUcs4(one, 1);
        i = end;
    }
    return out;
}

// One start tag read from `from` (just after its name): where it ends and
// where its fold attribute lies, if it has one.
struct StartTag {
    qsizetype end = -1;          // just past '>'
    bool selfClosing = false;
    qsizetype foldFrom = -1;     // the attribute with the space before it
    qsizetype foldName = -1;     // the attribute itself
    qsizetype foldTo = -1;
    qsizetype valueFrom = -1, valueTo = -1;
    qsizetype idFrom = -1, idTo = -1; // the id attribute's value
};

StartTag readStartTag(const QString& s, qsizetype from)
{
    StartTag tag;
    qsizetype i = from;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype spaceAt = i;
        while (i < n && s[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (s[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (s[i] == QLatin1Char('/')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('>')) {
                tag.selfClosing = true;
                tag.end = i + 2;
                return tag;
            }
            ++i;
            continue;
        }
        const qsizetype nameFrom = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        if (i == nameFrom) {
            ++i; // a stray quote: skipped
            continue;
        }
        const QStringView name = QStringView(s).mid(nameFrom, i - nameFrom);
        qsizetype j = i;
        while (j < n && s[j].isSpace())
            ++j;
        qsizetype valueFrom = -1, valueTo = -1;
        if (j < n && s[j] == QLatin1Char('=')) {
            ++j;
            while (j < n && s[j].isSpace())
                ++j;
            if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
                const qsizetype close = s.indexOf(s[j], j + 1);
                if (close < 0)
                    return StartTag{};
                valueFrom = j + 1;
                valueTo = close;
                j = close + 1;
            } else {
                valueFrom = j;
                while (j < n && !s[j].isSpace() && s[j] != QLatin1Char('>'))
                    ++j;
                valueTo = j;
            }
            i = j;
        }
        if (name.compare(kFoldAttribute, Qt::CaseInsensitive) == 0 && valueFrom >= 0) {
            tag.foldFrom = spaceAt;
            tag.foldName = nameFrom;
            tag.foldTo = i;
            tag.valueFrom = valueFrom;
            tag.valueTo = valueTo;
        } else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && valueFrom >= 0) {
            tag.idFrom = valueFrom;
            tag.idTo = valueTo;
        }
    }
    return StartTag{};
}

bool startsWithAt(const QString& s, qsizetype at, QLatin1String what)
{
    return QStringView(s).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Calls `onGroup(start, tag)` for every start tag of a "g" element and
// `onGroupEnd(at)` for every "</g>", in document order; comments, CDATA
// sections and the text of scripts and styles are passed over.
template <typename OnGroup, typename OnGroupEnd>
void scanGroups(const QString& markup, OnGroup onGroup, OnGroupEnd onGroupEnd)
{
    qsizetype i = 0;
    const qsizetype n = markup.size();
    const auto skipTo = [&](const QString& end) {
        const qsizetype at = markup.indexOf(end, i, Qt::CaseInsensitive);
        i = at < 0 ? n : at + end.size();
    };
    while ((i = markup.indexOf(QLatin1Char('<'), i)) >= 0 && i < n) {
        if (startsWithAt(markup, i, QLatin1String("<!--"))) {
            skipTo(QStringLiteral("-->"));
            continue;
        }
        if (startsWithAt(markup, i, QLatin1String("<![CDATA["))) {
            skipTo(QStringLiteral("]]>"));
            continue;
        }
        if (startsWithAt(markup, i, QLatin1String("</g>"))) {
            onGroupEnd(i);
            i += 4;
            continue;
        }
        if (i + 1 >= n || !markup[i + 1].isLetter()) {
            skipTo(QStringLiteral(">"));
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < n && isNameChar(markup[nameEnd]))
            ++nameEnd;
        const QStringView name = QStringView(markup).mid(i + 1, nameEnd - i - 1);
        const StartTag tag = readStartTag(markup, nameEnd);
        if (tag.end < 0)
            return;
        if (name == QLatin1String("g"))
            onGroup(i, tag);
        const bool raw = name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0;
        i = tag.end;
        if (raw && !tag.selfClosing)
            skipTo(QStringLiteral("</") + name.toString());
    }
}

} // namespace

QString foldedCardAttribute(const QString& markup)
{
    // The markup is the writer's own, with data already escaped: only the
    // attribute's quote and the ampersand need escaping once more.
    QString out = QStringLiteral("data-card='");
    out.reserve(markup.size() + 64);
    for (const QChar c : markup) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("&#39;");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString unfoldCards(const QString& markup)
{
    if (!markup.contains(kFoldAttribute, Qt::CaseInsensitive))
        return markup;
    QString out;
    out.reserve(markup.size() * 2);
    // Open groups, each with the content it gets back before its end tag.
    std::vector<QString> groups;
    qsizetype copied = 0;
    scanGroups(
        markup,
        [&](qsizetype, const StartTag& tag) {
            QString content;
            if (tag.foldFrom >= 0) {
                content = decodeAttribute(QStringView(markup).mid(tag.valueFrom, tag.valueTo - tag.valueFrom));
                out += QStringView(markup).mid(copied, tag.foldFrom - copied);
                copied = tag.foldTo;
            }
            if (!tag.selfClosing) {
                groups.push_back(content);
            } else if (tag.foldFrom >= 0) {
                // "<g .../>" becomes "<g ...>content</g>".
                const qsizetype slash = markup.lastIndexOf(QLatin1Char('/'), tag.end - 1);
                out += QStringView(markup).mid(copied, slash - copied);
                out += QLatin1Char('>') + content + QStringLiteral("</g>");
                copied = tag.end;
            }
        },
        [&](qsizetype at) {
            if (groups.empty())
                return;
            out += QStringView(markup).mid(copied, at - copied);
            out += groups.back();
            copied = at;
            groups.pop_back();
        });
    out += QStringView(markup).mid(copied);
    return out;
}

QHash<QString, QString> foldedCardsById(const QString& page)
{
    QHash<QString, QString> out;
    scanGroups(
        page,
        [&](qsizetype, const StartTag& tag) {
            if (tag.foldFrom >= 0 && tag.idFrom >= 0 && tag.valueTo > tag.valueFrom)
                out.insert(page.mid(tag.idFrom, tag.idTo - tag.idFrom),
                           page.mid(tag.foldName, tag.foldTo - tag.foldName));
        },
        [](qsizetype) {});
    return out;
}

QString refillFoldedCards(const QString& markup, const QHash<QString, QString>& folds)
{
    QString out;
    out.reserve(markup.size() + 1024);
    qsizetype copied = 0;
    QString missing;
    scanGroups(
        markup,
        [&](qsizetype, const StartTag& tag) {
            if (tag.foldFrom < 0 || tag.valueTo != tag.valueFrom)
                return;
            const QString id = tag.idFrom >= 0 ? markup.mid(tag.idFrom, tag.idTo - tag.idFrom) : QString();
            const auto fold = folds.constFind(id);
            if (fold == folds.cend()) {
                if (missing.isEmpty())
                    missing = id;
                return;
            }
            out += QStringView(markup).mid(copied, tag.foldName - copied);
            out += *fold;
            copied = tag.foldTo;
        },
        [](qsizetype) {});
    if (!missing.isEmpty())
        throw Error(QStringLiteral("The card %1 of the page has no markup.").arg(missing));
    out += QStringView(markup).mid(copied);
    return out;
}

} // namespace kl::charts
