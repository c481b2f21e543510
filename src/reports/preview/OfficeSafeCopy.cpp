/*
 * Rewrites an HTML report in one forward pass, copying text and rebuilding each kept tag from its
 * parsed parts, so that its references lead only to existing files under one folder. The entry
 * point at the end hands the text to a scanner, which copies up to the next "<", reads the markup
 * there and either writes it anew or passes over it. Attribute values are decoded first and then
 * tested by the helpers for single references, source sets and style text. What fails a test is
 * left out and nothing is reported to the caller. The scanner's position and output are its only
 * changing state, and each markup step must move the position forward.
 */
#include "reports/preview/OfficeSafeCopy.h"

#include "platform/web/RequestGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace kl {

namespace {

// One attribute as read from a tag, not yet decoded or judged. `hasValue` tells a bare name such
// as "nowrap" from one written with "=", even when nothing follows the "=".
struct Attribute {
    QString name;  // lower case
    QString raw;   // the value as written, without its quotes
    QChar quote;   // '"', '\'' or none
    bool hasValue = false;
};

// These five characters are the blanks HTML allows between attributes. QChar::isSpace would also
// accept a no-break space, which belongs to the name or value it stands in.
bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Serves twice: it ends a tag name while scanning, and an attribute is written only if its whole
// name passes.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

// The character references a reader decodes in a value. An unknown named
// one is left as it stands: the value is then refused by the caller.
QString decodeReferences(const QString& raw)
{
    // The ";" is optional, as readers accept "&#65" too. The name part is greedy, so "&ampx" is
    // looked up as "ampx", not as "amp" followed by "x".
    static const QRegularExpression ref(QStringLiteral("&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z][a-zA-Z0-9]*);?"));
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = ref.globalMatch(raw);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += raw.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString body = m.captured(1);
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            // For "&#x41;" the body is "#x41", so the digits start at 2 and "41" in base 16 gives
            // 65, "A". For "&#65;" they start at 1. A number too large for the type leaves `ok`
            // false.
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
            } else {
                // Zero, overflow and values past Unicode become the replacement character, so the
                // reference still leaves a visible character behind.
                out += QChar(0xFFFD);
            }
            continue;
        }
        // The lookup minds case, so "&Tab;" is decoded and "&tab;" is not. Names for ":", "/", "."
        // and the like are here because they could otherwise hide a scheme or a path from the
        // tests.
        static const QHash<QString, QString> named = {
            {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
            {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
            {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("colon"), QStringLiteral(":")},
            {QStringLiteral("sol"), QStringLiteral("/")},    {QStringLiteral("period"), QStringLiteral(".")},
            {QStringLiteral("Tab"), QStringLiteral("\t")},   {QStringLiteral("NewLine"), QStringLiteral("\n")},
            {QStringLiteral("nbsp"), QStringLiteral("\u00A0")}, {QStringLiteral("bsol"), QStringLiteral("\\")},
            {QStringLiteral("percnt"), QStringLiteral("%")}, {QStringLiteral("num"), QStringLiteral("#")},
        };
        const auto found = named.constFind(body);
        out += found != named.constEnd() ? *found : m.captured(0);
    }
    out += raw.mid(at);
    return out;
}

QString escapeValue(const QString& value)
{
    QString s = value;
    // The ampersand has to go first. Done later, it would turn the "&quot;" made for a quote into
    // "&amp;quot;".
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

// Whether a reference (decoded) names an existing file inside `folder`; a
// bare "#name" is a place in the document itself when `fragmentOk`.
bool isLocalReference(QString ref, const QString& folder, bool fragmentOk)
{
    ref = ref.trimmed();
    if (ref.isEmpty())
        return false;
    if (ref.startsWith(u'#'))
        return fragmentOk;
    // The value is already decoded here, so a tab written as "&#9;" is caught as well. An "&"
    // still present may be a reference that was not decoded, so a plain "a.png?x=1&y=2" is refused
    // too.
    for (const QChar c : ref)
        if (c.unicode() < 0x20 || c == u'\\' || c == u'&' || c.unicode() == 0x7F)
            return false;
    // A scheme, a drive, an absolute or host-relative path: never local.
    if (ref.contains(u':') || ref.startsWith(u'/'))
        return false;
    // The query and fragment are no part of the file name: "a.png?v=2" is looked up as "a.png". A
    // reference that is only a query leaves an empty path and is refused below.
    const qsizetype cut = ref.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        ref.truncate(cut);
    const QString path = QUrl::fromPercentEncoding(ref.toUtf8());
    // These are tested again because percent-decoding can bring them in. A "%" that remains means
    // double encoding: "%252e" decodes to "%2e", which a second decoding would turn into ".".
    if (path.isEmpty() || path.contains(u'%') || path.contains(u'\\') || path.contains(QChar(0)))
        return false;
    // Resolving ".." before the comparison matters: "img/../../x.png" starts with a folder name
    // but ends up above `folder`.
    const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    const QFileInfo info(full);
    return info.isFile() && web::RequestRule::isInside(full, folder);
}

// Each candidate of a srcset ("a.png 1x, b.png 2x") must be local.
bool isLocalSourceSet(const QString& value, const QString& folder)
{
    // "a.png 1x, b.png 2x" splits into two candidates, and the first word of each is its address.
    // One failing candidate refuses the whole set. A file name holding a comma is split too, so it
    // passes only if each piece names a file.
    const QStringList candidates = value.split(u',', Qt::SkipEmptyParts);
    if (candidates.isEmpty())
        return false;
    for (const QString& c : candidates) {
        const QString address = c.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        if (!isLocalReference(address, folder, false))
            return false;
    }
    return true;
}

// Style text without imports and with only local url() pictures; empty when
// it holds what cannot be read safely (escapes, unclosed url()).
QString safeStyle(const QString& css, const QString& folder, bool* dropped)
{
    *dropped = false;
    // Escapes could spell a url( or @import the checks below would not see.
    if (css.contains(u'\\')) {
        *dropped = true;
        return {};
    }
    // A comment that is never closed runs to the end of the text.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?(\\*/|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString s = css;
    s.replace(comment, QStringLiteral(" "));
    static const QRegularExpression import(QStringLiteral("@import\\b[^;{}]*(;|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Takes out each import up to its ";" or the end of the text. One that meets a brace first
    // does not match and is left for the next test.
    s.remove(import);
    // Looks again after the removal, since that can join its neighbours: "@imp@import x;ort y"
    // leaves "@import y". The whole style text is then given up.
    if (s.contains(QLatin1String("@import"), Qt::CaseInsensitive)) {
        *dropped = true;
        return {};
    }
    // Three forms of address, in double quotes, in single quotes or bare, each with a group of its
    // own. A bare one may hold no blanks, quotes or ")".
    static const QRegularExpression url(QStringLiteral("url\\s*\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\"'\\s]*))\\s*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = url.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += s.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        // At most one group has text, so joining the three gives the address whichever form was
        // used.
        const QString address = m.captured(1) + m.captured(2) + m.captured(3);
        // "none" keeps the declaration readable: "background: url(/a.png) red" becomes
        // "background: none red".
        out += isLocalReference(address, folder, false) ? m.captured(0) : QStringLiteral("none");
    }
    out += s.mid(at);
    // A url( the pattern did not take (unclosed, odd quoting) stays unread.
    static const QRegularExpression anyUrl(QStringLiteral("url\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    // Counts every "url(" in the result, then those the full pattern can read. "url(a b.png)"
    // counts in the first and not in the second, so the totals differ and the style is refused.
    qsizetype kept = 0;
    for (QRegularExpressionMatchIterator i = anyUrl.globalMatch(out); i.hasNext(); i.next())
        ++kept;
    qsizetype good = 0;
    for (QRegularExpressionMatchIterator i = url.globalMatch(out); i.hasNext(); i.next())
        ++good;
    if (kept != good) {
        *dropped = true;
        return {};
    }
    return out;
}

// Expects a lower-case name. Prefixed links such as "xlink:href" count as well, and so do
// namespace declarations, whose usual addresses contain ":" and therefore go.
bool isReferenceAttribute(const QString& name)
{
    static const QStringList kNames = {
        QStringLiteral("src"),        QStringLiteral("href"),     QStringLiteral("lowsrc"),
        QStringLiteral("dynsrc"),     QStringLiteral("background"), QStringLiteral("poster"),
        QStringLiteral("data"),       QStringLiteral("action"),   QStringLiteral("formaction"),
        QStringLiteral("codebase"),   QStringLiteral("cite"),     QStringLiteral("longdesc"),
        QStringLiteral("usemap"),     QStringLiteral("profile"),  QStringLiteral("manifest"),
        QStringLiteral("classid"),    QStringLiteral("archive"),  QStringLiteral("icon"),
        QStringLiteral("ping"),       QStringLiteral("itemtype"), QStringLiteral("xmlns"),
    };
    return kNames.contains(name) || name.endsWith(QLatin1String(":href")) || name.startsWith(QLatin1String("xmlns:"));
}

// Elements dropped with everything inside them.
bool isDroppedWithContent(const QString& tag)
{
    static const QStringList kTags = {QStringLiteral("script"),  QStringLiteral("iframe"),   QStringLiteral("object"),
                                      QStringLiteral("applet"),  QStringLiteral("noembed"),  QStringLiteral("noframes"),
                                      QStringLiteral("frameset"), QStringLiteral("template"), QStringLiteral("noscript")};
    return kTags.contains(tag);
}

// Elements dropped, their content (if any) kept.
bool isDroppedTag(const QString& tag)
{
    static const QStringList kTags = {QStringLiteral("link"),  QStringLiteral("base"),  QStringLiteral("embed"),
                                      QStringLiteral("frame"), QStringLiteral("param"), QStringLiteral("portal"),
                                      QStringLiteral("import")};
    return kTags.contains(tag);
}

// Reads `in_` once from start to end and appends to `out_`. Each helper leaves `at_` at the first
// character it has not dealt with, which is how they hand over to one another.
class Cleaner {
public:
    Cleaner(const QString& html, const QString& folder)
        : in_(html)
        , folder_(folder)
    {
    }

    QString run()
    {
        while (at_ < in_.size()) {
            const qsizetype lt = in_.indexOf(u'<', at_);
            if (lt < 0) {
                out_ += in_.mid(at_);
                break;
            }
            out_ += in_.mid(at_, lt - at_);
            at_ = lt;
            markup();
        }
        return out_;
    }

private:
    // Past the end this gives a null character, which is no letter and equals none of the
    // characters tested for, so callers may look ahead without checking the length.
    QChar peek(qsizetype i) const { return i < in_.size() ? in_[i] : QChar(); }

    void skipPast(const QString& end)
    {
        const qsizetype e = in_.indexOf(end, at_, Qt::CaseInsensitive);
        // Without the end mark the rest of the report is consumed, so an unclosed script or
        // comment takes everything after it along.
        at_ = e < 0 ? in_.size() : e + end.size();
    }

    void markup()
    {
        const QChar next = peek(at_ + 1);
        if (in_.mid(at_, 4) == QLatin1String("<!--")) {
            at_ += 4;
            skipPast(QStringLiteral("-->"));
            return;
        }
        if (next == u'!' || next == u'?') {
            // The doctype is replaced by the short form, so identifiers and addresses in the old
            // one are not carried over. Other declarations and processing instructions vanish.
            const bool doctype = in_.mid(at_, 9).compare(QLatin1String("<!doctype"), Qt::CaseInsensitive) == 0;
            skipPast(QStringLiteral(">"));
            if (doctype)
                out_ += QStringLiteral("<!DOCTYPE html>");
            return;
        }
        const bool closing = next == u'/';
        const qsizetype nameAt = at_ + (closing ? 2 : 1);
        // A "<" before anything but a name is text: "a < b" becomes "a &lt; b". Only the "<" is
        // consumed, and the scan goes on right behind it.
        if (!peek(nameAt).isLetter()) {
            out_ += QStringLiteral("&lt;");
            ++at_;
            return;
        }
        qsizetype i = nameAt;
        while (i < in_.size() && isNameChar(in_[i]))
            ++i;
        const QString tag = in_.mid(nameAt, i - nameAt).toLower();
        at_ = i;
        std::vector<Attribute> attrs;
        bool selfClosing = false;
        // Runs for end tags and dropped elements too, because it is what moves `at_` behind the
        // closing ">". A ">" inside a quoted value does not end the tag.
        readAttributes(attrs, selfClosing);
        if (closing) {
            if (!isDroppedWithContent(tag) && !isDroppedTag(tag))
                out_ += QStringLiteral("</") + tag + QLatin1Char('>');
            return;
        }
        if (isDroppedWithContent(tag)) {
            // Not even "<script/>" ends the element: its end tag does.
            skipPast(QStringLiteral("</") + tag);
            // The end tag may hold blanks before its ">", as in "</script >", so the name and the
            // ">" are sought separately.
            skipPast(QStringLiteral(">"));
            return;
        }
        if (isDroppedTag(tag))
            return;
        if (tag == QLatin1String("meta") && !isHarmlessMeta(attrs))
            return;
        out_ += QLatin1Char('<') + tag;
        for (const Attribute& a : attrs)
            writeAttribute(tag, a);
        out_ += selfClosing ? QStringLiteral(" />") : QStringLiteral(">");
        // The content of these elements is not markup, so it must be taken here before the main
        // loop sees a "<" in it.
        if (tag == QLatin1String("style") && !selfClosing)
            styleContent();
        else if ((tag == QLatin1String("textarea") || tag == QLatin1String("title") || tag == QLatin1String("xmp"))
                 && !selfClosing)
            rawText(tag);
    }

    void readAttributes(std::vector<Attribute>& attrs, bool& selfClosing)
    {
        while (at_ < in_.size()) {
            while (at_ < in_.size() && isAsciiSpace(in_[at_]))
                ++at_;
            if (at_ >= in_.size())
                return;
            const QChar c = in_[at_];
            if (c == u'>') {
                ++at_;
                return;
            }
            if (c == u'/') {
                ++at_;
                // Holds only when ">" follows at once. In "<a/name=x>" the slash merely separates,
                // and the flag is false.
                selfClosing = peek(at_) == u'>';
                continue;
            }
            qsizetype i = at_;
            // The first character is taken even if it is "=", so each round consumes something and
            // the loop ends. A name starting that way fails the name test when written.
            while (i < in_.size() && !isAsciiSpace(in_[i]) && in_[i] != u'/' && in_[i] != u'>'
                   && (i == at_ || in_[i] != u'='))
                ++i;
            Attribute a;
            a.name = in_.mid(at_, i - at_).toLower();
            at_ = i;
            while (at_ < in_.size() && isAsciiSpace(in_[at_]))
                ++at_;
            if (peek(at_) == u'=') {
                ++at_;
                while (at_ < in_.size() && isAsciiSpace(in_[at_]))
                    ++at_;
                a.hasValue = true;
                const QChar q = peek(at_);
                if (q == u'"' || q == u'\'') {
                    const qsizetype end = in_.indexOf(q, at_ + 1);
                    // An unclosed quote makes the rest of the report the value.
                    const qsizetype stop = end < 0 ? in_.size() : end;
                    a.raw = in_.mid(at_ + 1, stop - at_ - 1);
                    a.quote = q;
                    at_ = end < 0 ? in_.size() : end + 1;
                } else {
                    qsizetype e = at_;
                    // A slash belongs to an unquoted value: "<a href=x/>" gives "x/" and the tag
                    // does not count as self-closing.
                    while (e < in_.size() && !isAsciiSpace(in_[e]) && in_[e] != u'>')
                        ++e;
                    a.raw = in_.mid(at_, e - at_);
                    at_ = e;
                }
            }
            attrs.push_back(a);
        }
    }

    // A meta without http-equiv passes, as does one declaring the content type. Any other
    // http-equiv, "refresh" among them, loses the whole element, as does one with no value.
    static bool isHarmlessMeta(const std::vector<Attribute>& attrs)
    {
        for (const Attribute& a : attrs)
            if (a.name == QLatin1String("http-equiv")
                && decodeReferences(a.raw).trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }

    void writeAttribute(const QString& tag, const Attribute& a)
    {
        // A quote or "<" in a name would change how the rebuilt tag is read.
        if (a.name.isEmpty() || !std::all_of(a.name.begin(), a.name.end(), isNameChar))
            return;
        if (a.name.startsWith(QLatin1String("on")) || a.name == QLatin1String("is"))
            return;
        if (!a.hasValue) {
            if (!isReferenceAttribute(a.name) && a.name != QLatin1String("srcset")
                && a.name != QLatin1String("imagesrcset"))
                out_ += QLatin1Char(' ') + a.name;
            return;
        }
        // The decoded text is what gets tested, and the same text is escaped again for writing, so
        // the reader receives exactly what was judged.
        const QString value = decodeReferences(a.raw);
        if (a.name == QLatin1String("srcset") || a.name == QLatin1String("imagesrcset")) {
            if (isLocalSourceSet(value, folder_))
                out_ += QStringLiteral(" %1=\"%2\"").arg(a.name, escapeValue(value));
            return;
        }
        if (isReferenceAttribute(a.name)) {
            // "#name" is accepted only for a link's href; on an image's src, for instance, it
            // leads to the attribute being dropped.
            const bool fragmentOk = tag == QLatin1String("a") && a.name == QLatin1String("href");
            if (isLocalReference(value, folder_, fragmentOk))
                out_ += QStringLiteral(" %1=\"%2\"").arg(a.name, escapeValue(value));
            return;
        }
        if (a.name == QLatin1String("style")) {
            bool dropped = false;
            const QString css = safeStyle(value, folder_, &dropped);
            if (!dropped)
                out_ += QStringLiteral(" style=\"%1\"").arg(escapeValue(css));
            return;
        }
        // Anything else as written, in double quotes.
        QString raw = a.raw;
        // The value stays undecoded, so only a quote that would end it early needs replacing:
        // title='say "hi"' becomes title="say &quot;hi&quot;".
        if (a.quote != u'"')
            raw.replace(u'"', QStringLiteral("&quot;"));
        // Both values go into one `arg` call, which fills the places in a single pass. With
        // chained calls a "%1" or "%2" inside a value could be taken for a place.
        out_ += QStringLiteral(" %1=\"%2\"").arg(a.name, raw);
    }

    void styleContent()
    {
        const qsizetype end = in_.indexOf(QLatin1String("</style"), at_, Qt::CaseInsensitive);
        const qsizetype stop = end < 0 ? in_.size() : end;
        bool dropped = false;
        const QString css = safeStyle(in_.mid(at_, stop - at_), folder_, &dropped);
        // Refused style text leaves an empty element; its tags stay balanced.
        if (!dropped)
            out_ += css;
        at_ = stop;
        // An end tag that exists is left at `at_` for the main loop to write. Only a missing one
        // is added here.
        if (end < 0)
            out_ += QStringLiteral("</style>");
    }

    void rawText(const QString& tag)
    {
        const qsizetype end = in_.indexOf(QStringLiteral("</") + tag, at_, Qt::CaseInsensitive);
        const qsizetype stop = end < 0 ? in_.size() : end;
        QString text = in_.mid(at_, stop - at_);
        // Escaping each "<" keeps the content as text: "a<b" in a title becomes "a&lt;b". The end
        // tag is again left to the main loop.
        text.replace(u'<', QStringLiteral("&lt;"));
        out_ += text;
        at_ = stop;
    }

    // Held by reference, so the report must outlive the cleaner.
    const QString& in_;
    QString folder_;
    QString out_;
    qsizetype at_ = 0;
};

} // namespace

QString officeSafeCopy(const QString& html, const QString& folder)
{
    // The folder is made absolute and clean once, in the same form as the file paths later
    // compared with it.
    return Cleaner(html, QDir::cleanPath(QDir(folder).absolutePath())).run();
}

} // namespace kl
