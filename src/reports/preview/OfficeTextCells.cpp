#include "reports/preview/OfficeTextCells.h"

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace kl {

namespace {

// The text number format ("@") in LibreOffice's notation for an HTML cell.
const QString kTextFormat = QStringLiteral(" sdnum=\"1033;0;@\"");
// U+2060 WORD JOINER: shows as nothing, and is no blank to the import.
const QString kJoiner = QString(QChar(0x2060));

// Characters that may stand before the first one the import looks at:
// blanks, control and format characters (zero-width ones included).
bool isLeading(char32_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return true;
    const QChar::Category cat = QChar::category(c);
    return QChar::isSpace(c) || cat == QChar::Other_Format || cat == QChar::Separator_Space;
}

// Inline markup, which continues the line or cell it is in; any other tag
// may start a new one.
bool isInline(QStringView tag)
{
    static const char* const kInline[] = {"a",     "abbr", "b",   "big",    "cite", "code", "em",   "font",
                                          "i",     "mark", "q",   "s",      "small", "span", "strike", "strong",
                                          "sub",   "sup",  "tt",  "u",      "sdfield"};
    return std::any_of(std::begin(kInline), std::end(kInline),
                       [tag](const char* n) { return tag.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
}

bool isTag(QStringView tag, const char* name)
{
    return tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// One character of text at `at` as a reader decodes it, character
// references included (with or without their ";"); `next` is where the
// following one starts.
char32_t decodedAt(QStringView text, qsizetype at, qsizetype& next)
{
    next = at + 1;
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        next = at + 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    if (c != u'&' || at + 1 >= text.size())
        return c.unicode();
    qsizetype i = at + 1;
    if (text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        char32_t code = 0;
        // Leading zeros count for nothing; a value past Unicode stays past it.
        while (i < text.size()) {
            const char16_t u = text[i].unicode();
            const int value = hex && u >= u'a' && u <= u'f'   ? u - u'a' + 10
                              : hex && u >= u'A' && u <= u'F' ? u - u'A' + 10
                              : u >= u'0' && u <= u'9'        ? u - u'0'
                                                              : -1;
            if (value < 0)
                break;
            code = std::min<char32_t>(0x110000, code * (hex ? 16 : 10) + static_cast<char32_t>(value));
            ++i;
        }
        if (i == digits)
            return u'&';
        next = i < text.size() && text[i] == u';' ? i + 1 : i;
        return code == 0 || code > 0x10FFFF ? 0xFFFD : code;
    }
    qsizetype end = i;
    while (end < text.size() && end - i < 10 && text[end].isLetterOrNumber())
        ++end;
    if (end >= text.size() || text[end] != u';')
        return u'&';
    static const std::pair<const char*, char32_t> kNamed[] = {
        {"amp", '&'},    {"lt", '<'},      {"gt", '>'},        {"quot", '"'},  {"apos", '\''},
        {"nbsp", 0xA0},  {"Tab", '\t'},    {"NewLine", '\n'},  {"equals", '='}, {"plus", '+'},
        {"commat", '@'}, {"minus", 0x2212}, {"hyphen", 0x2010}, {"num", '#'}};
    const QStringView name = text.mid(i, end - i);
    for (const auto& [n, code] : kNamed)
        if (name == QLatin1String(n)) {
            next = end + 1;
            return code;
        }
    return u'&';
}

// Whether a cell whose text begins with `first`, `second` could be read as a
// formula: "=", "@", or "+" and "-" before anything but a number.
bool formulaStart(char32_t first, char32_t second)
{
    if (first == u'=' || first == u'@')
        return true;
    if (first != u'+' && first != u'-')
        return false;
    return !(second >= u'0' && second <= u'9') && second != u'.' && second != u',';
}

class CellMarker {
public:
    explicit CellMarker(const QString& html)
        : html_(html)
    {
    }

    QString run()
    {
        const qsizetype n = html_.size();
        qsizetype i = 0;
        while (i < n) {
            if (html_[i] != u'<') {
                qsizetype j = html_.indexOf(u'<', i);
                if (j < 0)
                    j = n;
                text(i, j);
                i = j;
                continue;
            }
            i = tag(i);
        }
        QString out = html_;
        std::stable_sort(inserts_.begin(), inserts_.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [at, what] : inserts_)
            out.insert(at, what);
        return out;
    }

private:
    // One table open around the text, and the cell of it the text is in.
    struct Table {
        qsizetype cellNameEnd = -1; // where a cell's start tag name ends; -1 outside a cell
        bool cellHasText = false;
    };

    bool inCell() const { return !tables_.empty() && tables_.back().cellNameEnd >= 0; }

    // Markup at `at` ("<..."); returns where the text after it starts.
    qsizetype tag(qsizetype at)
    {
        const qsizetype n = html_.size();
        if (html_.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = html_.indexOf(QLatin1String("-->"), at + 4);
            return end < 0 ? n : end + 3;
        }
        qsizetype j = at + 1;
        if (j < n && (html_[j] == u'!' || html_[j] == u'?')) {
            const qsizetype end = html_.indexOf(u'>', j);
            return end < 0 ? n : end + 1;
        }
        const bool closing = j < n && html_[j] == u'/';
        if (closing)
            ++j;
        if (j >= n || !html_[j].isLetter()) {
            // A "<" that starts no markup is text.
            text(at, at + 1);
            return at + 1;
        }
        const qsizetype nameStart = j;
        while (j < n && (html_[j].isLetterOrNumber() || html_[j] == u'-' || html_[j] == u':'))
            ++j;
        const QStringView name = QStringView(html_).mid(nameStart, j - nameStart);
        qsizetype end = j;
        QChar quote;
        for (; end < n; ++end) {
            const QChar c = html_[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        end = std::min(end + 1, n);
        if (!closing && (isTag(name, "script") || isTag(name, "style"))) {
            // Their content is no text of the page.
            const qsizetype close =
                html_.indexOf(QStringLiteral("</") + name.toString(), end, Qt::CaseInsensitive);
            return close < 0 ? n : close;
        }
        markup(name, closing, j);
        return end;
    }

    void markup(QStringView name, bool closing, qsizetype nameEnd)
    {
        if (isTag(name, "table")) {
            if (closing) {
                if (!tables_.empty())
                    tables_.pop_back();
            } else {
                tables_.push_back({});
            }
        } else if (isTag(name, "td") || isTag(name, "th")) {
            if (tables_.empty())
                tables_.push_back({});
            tables_.back() = closing ? Table{} : Table{nameEnd, false};
        } else if (isTag(name, "tr") && !tables_.empty()) {
            tables_.back() = {};
        }
        if (!isInline(name))
            lineHasText_ = false;
    }

    // Text from `from` to `to` (markup excluded).
    void text(qsizetype from, qsizetype to)
    {
        const QStringView raw = QStringView(html_).mid(0, to);
        qsizetype at = from;
        while (at < to) {
            qsizetype next = at;
            const char32_t c = decodedAt(raw, at, next);
            if (isLeading(c)) {
                at = next;
                continue;
            }
            qsizetype unused = next;
            visible(at, c, next < to ? decodedAt(raw, next, unused) : 0);
            return;
        }
    }

    // The first character of a text that is not blank: `c` at `at`.
    void visible(qsizetype at, char32_t c, char32_t second)
    {
        if (inCell()) {
            Table& t = tables_.back();
            if (!t.cellHasText && formulaStart(c, second))
                inserts_.emplace_back(t.cellNameEnd, kTextFormat);
            t.cellHasText = true;
            return;
        }
        if (!lineHasText_ && c == u'=')
            inserts_.emplace_back(at, kJoiner);
        lineHasText_ = true;
    }

    const QString& html_;
    std::vector<Table> tables_;
    bool lineHasText_ = false;
    std::vector<std::pair<qsizetype, QString>> inserts_;
};

} // namespace

QString officeTextCells(const QString& html)
{
    return CellMarker(html).run();
}

} // namespace kl
