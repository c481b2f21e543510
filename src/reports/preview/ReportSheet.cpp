#include "reports/preview/ReportSheet.h"

#include "platform/core/Error.h"
#include "platform/office/XlsxSheet.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace kl {

namespace {

// The rows a sheet holds.
constexpr int kMaxRows = 1048576;

bool isOneOf(QStringView tag, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (tag.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The text of markup between tags: entities read, white space as one blank.
void appendText(QString& out, QStringView raw)
{
    const auto collapse = [&out](QStringView text) {
        for (const QChar c : text) {
            if (c.isSpace()) {
                if (!out.isEmpty() && !out.endsWith(u' ') && !out.endsWith(u'\n'))
                    out += u' ';
            } else {
                out += c;
            }
        }
    };
    if (!raw.contains(u'&')) {
        collapse(raw);
        return;
    }
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    qsizetype at = 0;
    QString text;
    for (auto it = entity.globalMatch(raw); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text += raw.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QStringView name = m.capturedView(1);
        char32_t code = 0;
        if (name.startsWith(u'#')) {
            bool ok = false;
            code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                          : name.mid(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
        } else {
            // The named ones a report writes; any other stays as it is.
            static const std::pair<const char16_t*, char32_t> kNamed[] = {
                {u"amp", '&'}, {u"lt", '<'}, {u"gt", '>'}, {u"quot", '"'}, {u"apos", '\''}, {u"nbsp", ' '}};
            for (const auto& [n, c] : kNamed)
                if (name == QStringView(n))
                    code = c;
            if (code == 0) {
                text += m.capturedView(0);
                continue;
            }
        }
        text += QString::fromUcs4(&code, 1);
    }
    text += raw.mid(at);
    collapse(text);
}

class SheetWriter {
public:
    explicit SheetWriter(office::XlsxSheet& sheet)
        : sheet_(sheet)
    {
    }

    void text(QStringView raw)
    {
        if (skipped_ == 0)
            appendText(cell_, raw);
    }

    void tag(QStringView name, bool closing, QStringView attributes)
    {
        if (isOneOf(name, {"script", "style", "head", "title"})) {
            skipped_ = std::max(0, skipped_ + (closing ? -1 : 1));
            return;
        }
        if (skipped_ > 0)
            return;
        if (isOneOf(name, {"td", "th"})) {
            if (!inRow_)
                startRow();
            if (closing) {
                put(column_);
                column_ += span_;
                span_ = 1;
            } else {
                // Text before a cell of the row stays in the cell before it.
                if (!cell_.trimmed().isEmpty())
                    put(column_++);
                cell_.clear();
                span_ = colspan(attributes);
            }
            return;
        }
        if (name.compare(QLatin1String("tr"), Qt::CaseInsensitive) == 0
            || (closing && name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0 && inRow_)) {
            if (inRow_) {
                put(column_);
                nextRow();
                inRow_ = false;
            }
            if (!closing)
                startRow();
            return;
        }
        if (inRow_) {
            // A line break inside a cell stays in the cell.
            if (isOneOf(name, {"br", "p", "div", "li"}) && !cell_.isEmpty() && !cell_.endsWith(u'\n'))
                cell_ = cell_.trimmed() + u'\n';
            return;
        }
        if (isOneOf(name, {"br", "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dt", "dd", "table", "ul", "ol",
                           "blockquote", "pre", "hr", "body"}))
            endLine();
    }

    void finish()
    {
        if (inRow_)
            put(column_);
        endLine();
    }

private:
    static int colspan(QStringView attributes)
    {
        static const QRegularExpression span(QStringLiteral("\\bcolspan\\s*=\\s*['\"]?(\\d{1,3})"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = span.match(attributes);
        return m.hasMatch() ? std::clamp(m.capturedView(1).toInt(), 1, 100) : 1;
    }
    void put(int column)
    {
        const QString t = cell_.trimmed();
        cell_.clear();
        if (t.isEmpty() || row_ >= kMaxRows || column >= 16384)
            return;
        sheet_.writeText(row_, column, t);
        wroteInRow_ = true;
    }
    void startRow()
    {
        endLine();
        inRow_ = true;
        column_ = 0;
        span_ = 1;
    }
    void nextRow()
    {
        if (wroteInRow_)
            ++row_;
        wroteInRow_ = false;
    }
    void endLine()
    {
        put(0);
        nextRow();
    }

    office::XlsxSheet& sheet_;
    QString cell_;
    int row_ = 0, column_ = 0, span_ = 1, skipped_ = 0;
    bool inRow_ = false, wroteInRow_ = false;
};

} // namespace

bool writeReportSheet(const QString& reportFile, const QString& target, const SheetProgress& progress)
{
    QFile in(reportFile);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read \"%1\". %2").arg(reportFile, in.errorString()));
    const QString html = QString::fromUtf8(in.readAll());
    office::XlsxSheet sheet(target);
    SheetWriter writer(sheet);
    static const QRegularExpression tagOrComment(
        QStringLiteral("<!--.*?-->|<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>"), QRegularExpression::DotMatchesEverythingOption);
    qsizetype at = 0;
    int told = -1;
    for (auto it = tagOrComment.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (progress) {
            const int percent = static_cast<int>(m.capturedStart() * 100 / std::max<qsizetype>(html.size(), 1));
            if (percent != told) {
                told = percent;
                if (!progress(percent))
                    return false;
            }
        }
        writer.text(QStringView(html).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        if (m.capturedLength(2) > 0)
            writer.tag(m.capturedView(2), m.capturedLength(1) > 0, m.capturedView(3));
    }
    writer.text(QStringView(html).mid(at));
    writer.finish();
    if (progress && !progress(100))
        return false;
    sheet.commit();
    return true;
}

} // namespace kl
