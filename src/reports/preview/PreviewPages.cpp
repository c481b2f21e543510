#include "reports/preview/PreviewPages.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace kl {

namespace {

bool isTagChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Follows the blocks a line opens and closes that a page is never cut
// inside, except a top-level table between its rows (a script or style
// would lose its text, a list its frame). A closing tag without its opening
// one is ignored.
void followBlocks(const QByteArray& line, QByteArrayList& open)
{
    static const QByteArrayList kBlocks = {"table", "div", "ul", "ol", "dl", "pre", "blockquote", "script", "style",
                                           "center", "form"};
    for (qsizetype i = line.indexOf('<'); i >= 0; i = line.indexOf('<', i + 1)) {
        qsizetype start = i + 1;
        const bool closing = start < line.size() && line[start] == '/';
        if (closing)
            ++start;
        qsizetype end = start;
        while (end < line.size() && isTagChar(line[end]))
            ++end;
        if (end == start)
            continue;
        const QByteArray tag = line.mid(start, end - start).toLower();
        if (!kBlocks.contains(tag))
            continue;
        if (!closing) {
            open.push_back(tag);
            continue;
        }
        const qsizetype at = open.lastIndexOf(tag);
        if (at >= 0)
            open.erase(open.begin() + at, open.end());
    }
}

// The largest row span a line gives a cell ("rowspan=5", "rowspan=\"5\"").
int rowSpan(const QByteArray& line)
{
    int span = 0;
    const QByteArray lower = line.toLower();
    for (qsizetype i = lower.indexOf("rowspan="); i >= 0; i = lower.indexOf("rowspan=", i + 1)) {
        qsizetype start = i + 8;
        if (start < lower.size() && (lower[start] == '"' || lower[start] == '\''))
            ++start;
        qsizetype end = start;
        while (end < lower.size() && end - start < 6 && lower[end] >= '0' && lower[end] <= '9')
            ++end;
        span = std::max(span, lower.mid(start, end - start).toInt());
    }
    return span;
}

enum class LineStart { Other, Heading, Block };

// How a line starts: with a paragraph or heading (which may introduce the
// block after it), with a table or division, or otherwise.
LineStart lineStart(const QByteArray& line)
{
    const QByteArray t = line.trimmed().left(7).toLower();
    if (t.startsWith("<p>") || t.startsWith("<p ") || (t.size() >= 3 && t[0] == '<' && t[1] == 'h' && t[2] >= '1' && t[2] <= '6'))
        return LineStart::Heading;
    if (t.startsWith("<table") || t.startsWith("<div"))
        return LineStart::Block;
    return LineStart::Other;
}

bool startsWithNoCase(const QByteArray& line, const char* prefix)
{
    return line.trimmed().toLower().startsWith(prefix);
}

const QRegularExpression& anchorPattern()
{
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)(?:id|name)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(QStringLiteral("(\\bhref\\s*=\\s*)([\"'])#([^\"']*)\\2"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The pictures of a page go into it as data addresses: the browser engine
// here takes several milliseconds to fetch each file a page names, which
// made a card with fifty thumbnails three times slower to show. Only bare
// file names of regular files beside the report, of picture types, up to a
// size per picture and per page; any other stays as it is.
class PictureInliner {
public:
    explicit PictureInliner(const QString& folder)
        : folder_(folder)
    {
    }
    void startPage() { pageBytes_ = 0; }
    bool found() const { return found_; }

    // Whether a line names a picture this would take in.
    bool names(const QByteArray& line)
    {
        bool any = false;
        forEachSource(line, [&](const QString& name) {
            any = any || !mimeOf(name).isEmpty();
            return QByteArray();
        });
        found_ = found_ || any;
        return any;
    }

    QByteArray inlined(const QByteArray& line)
    {
        return forEachSource(line, [this](const QString& name) -> QByteArray {
            const QByteArray mime = mimeOf(name);
            if (mime.isEmpty())
                return {};
            const QFileInfo info(folder_ + name);
            if (!info.isFile() || info.isSymLink() || info.size() > kMaxPicture || pageBytes_ + info.size() > kMaxPerPage)
                return {};
            QFile f(info.filePath());
            if (!f.open(QIODevice::ReadOnly))
                return {};
            const QByteArray bytes = f.read(kMaxPicture + 1);
            if (bytes.size() > kMaxPicture)
                return {};
            pageBytes_ += bytes.size();
            return "data:" + mime + ";base64," + bytes.toBase64();
        });
    }

private:
    static constexpr qint64 kMaxPicture = 512 * 1024;
    static constexpr qint64 kMaxPerPage = 8 * 1024 * 1024;

    static QByteArray mimeOf(const QString& name)
    {
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('%')))
            return {};
        const QString ext = name.section(QLatin1Char('.'), -1).toLower();
        if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
            return "image/jpeg";
        if (ext == QLatin1String("png") || ext == QLatin1String("gif") || ext == QLatin1String("bmp"))
            return "image/" + ext.toLatin1();
        return {};
    }

    // Calls `replace` with the file name of each quoted source of an `img`
    // tag on the line; a non-empty answer takes the name's place.
    template <typename Replace>
    static QByteArray forEachSource(const QByteArray& line, Replace replace)
    {
        const QByteArray lower = line.toLower();
        QByteArray out;
        qsizetype done = 0;
        for (qsizetype tag = lower.indexOf("<img"); tag >= 0; tag = lower.indexOf("<img", tag + 4)) {
            const qsizetype end = lower.indexOf('>', tag);
            if (end < 0)
                break;
            qsizetype src = lower.indexOf("src=", tag);
            if (src < 0 || src > end || (lower[src - 1] != ' ' && lower[src - 1] != '\t'))
                continue;
            const qsizetype open = src + 4;
            if (open >= end || (line[open] != '\'' && line[open] != '"'))
                continue;
            const qsizetype close = line.indexOf(line[open], open + 1);
            if (close < 0 || close > end)
                continue;
            const QByteArray with = replace(QString::fromUtf8(line.mid(open + 1, close - open - 1)));
            if (with.isEmpty())
                continue;
            out += line.mid(done, open + 1 - done) + with;
            done = close;
        }
        if (done == 0)
            return line;
        return out + line.mid(done);
    }

    QString folder_;
    qint64 pageBytes_ = 0;
    bool found_ = false;
};

QString pageName(const QString& reportPath, int n)
{
    const QString base = reportPath.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ? reportPath.chopped(5)
                                                                                              : reportPath;
    return base + QStringLiteral("-page") + QString::number(n) + QStringLiteral(".html");
}

// A body line of page `page` with its links to anchors on other pages
// naming those pages' files.
QByteArray pointLinks(const QByteArray& line, int page, const QHash<QString, int>& anchorPage, const QStringList& names)
{
    if (!line.contains('#'))
        return line;
    const QString text = QString::fromUtf8(line);
    QString out;
    qsizetype done = 0;
    bool changed = false;
    for (auto it = linkPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int target = anchorPage.value(m.captured(3), page);
        if (target == page)
            continue;
        out += QStringView(text).mid(done, m.capturedStart() - done);
        out += m.captured(1) + m.captured(2) + names[target] + QLatin1Char('#') + m.captured(3) + m.captured(2);
        done = m.capturedEnd();
        changed = true;
    }
    if (!changed)
        return line;
    out += QStringView(text).mid(done);
    return out.toUtf8();
}

} // namespace

QStringList splitReportPages(const QString& reportPath, qint64 pageBytes)
{
    QFile in(reportPath);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the report \"%1\".").arg(reportPath));

    // First pass: the head, where each page starts, which page holds each
    // anchor, and the closing lines.
    QByteArray head;
    bool bodyFound = false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        head += line;
        if (line.toLower().contains("<body")) {
            bodyFound = true;
            break;
        }
    }
    if (!bodyFound)
        return {};
    const qint64 bodyStart = in.pos();
    // Where pages 2, 3, ... start, and the opening tag of the top-level table
    // a page cut between its rows opens again.
    struct Cut {
        qint64 at;
        QByteArray table;
    };
    std::vector<Cut> cuts;
    QHash<QString, int> anchorPage;
    PictureInliner pictures(QFileInfo(reportPath).absolutePath() + QLatin1Char('/'));
    qint64 bytes = 0;
    qint64 tailStart = -1;
    QByteArrayList open;
    QByteArray table; // the opening tag of the top-level table the line is in
    int spannedRows = 0; // rows of that table a cell still spans, this one included
    LineStart previous = LineStart::Other;
    while (!in.atEnd()) {
        const qint64 at = in.pos();
        const QByteArray line = in.readLine();
        if (open.isEmpty() && startsWithNoCase(line, "</body")) {
            tailStart = at;
            break;
        }
        // A page starts with a paragraph, a heading, or a block that no
        // paragraph just before it introduces (a person's name line stays
        // with the table of that person); within a top-level table, with a
        // row no cell above it spans.
        const LineStart start = open.isEmpty() ? lineStart(line) : LineStart::Other;
        const bool inTable = open.size() == 1 && open.front() == "table";
        const bool row = inTable && startsWithNoCase(line, "<tr");
        if (row && spannedRows > 0)
            --spannedRows;
        if (bytes >= pageBytes
            && (start == LineStart::Heading || (start == LineStart::Block && previous != LineStart::Heading)
                || (row && spannedRows == 0))) {
            cuts.push_back({at, row ? table : QByteArray()});
            bytes = 0;
        }
        if (open.isEmpty())
            previous = start;
        if (inTable)
            spannedRows = std::max(spannedRows, rowSpan(line));
        if (line.contains('=')) {
            const QString text = QString::fromUtf8(line);
            for (auto it = anchorPattern().globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString id = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
                if (!anchorPage.contains(id))
                    anchorPage.insert(id, static_cast<int>(cuts.size()));
            }
        }
        if (!pictures.found())
            pictures.names(line);
        bytes += line.size();
        const bool wasOpen = !open.isEmpty();
        followBlocks(line, open);
        if (!wasOpen && open.size() == 1 && open.front() == "table") {
            const qsizetype from = line.toLower().indexOf("<table");
            const qsizetype to = line.indexOf('>', from);
            table = from >= 0 && to > from ? line.mid(from, to - from + 1) : QByteArrayLiteral("<table>");
            spannedRows = 0;
        }
    }
    // A report that fits in one page is shown as it is unless it has pictures
    // to take in.
    if (cuts.empty() && !pictures.found())
        return {};
    const qint64 bodyEnd = tailStart >= 0 ? tailStart : in.size();
    QByteArray tail;
    if (tailStart >= 0) {
        in.seek(tailStart);
        tail = in.readAll();
    } else {
        tail = "</body></html>\r\n";
    }

    QStringList pages, names;
    for (std::size_t n = 0; n <= cuts.size(); ++n) {
        pages << pageName(reportPath, static_cast<int>(n) + 1);
        names << pages.back().mid(pages.back().lastIndexOf(QLatin1Char('/')) + 1);
    }
    // Second pass: the pages.
    in.seek(bodyStart);
    try {
        for (int page = 0; page < pages.size(); ++page) {
            QFile out(pages[page]);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Error(QStringLiteral("Cannot write the report page \"%1\".").arg(pages[page]));
            const bool last = page == static_cast<int>(cuts.size());
            const qint64 end = last ? bodyEnd : cuts[static_cast<std::size_t>(page)].at;
            pictures.startPage();
            QByteArray text = head;
            if (page > 0 && !cuts[static_cast<std::size_t>(page) - 1].table.isEmpty())
                text += cuts[static_cast<std::size_t>(page) - 1].table + "\r\n";
            while (in.pos() < end && !in.atEnd())
                text += pictures.inlined(pointLinks(in.readLine(), page, anchorPage, names));
            if (!last && !cuts[static_cast<std::size_t>(page)].table.isEmpty())
                text += "</table>\r\n";
            text += tail;
            if (out.write(text) != text.size() || !out.flush())
                throw Error(QStringLiteral("Cannot write the report page \"%1\".").arg(pages[page]));
        }
    } catch (...) {
        removeReportPages(pages);
        throw;
    }
    return pages;
}

void removeReportPages(const QStringList& pages)
{
    for (const QString& page : pages)
        QFile::remove(page);
}

} // namespace kl
