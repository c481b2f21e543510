#include "exchange/import/GedcomReader.h"

#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "platform/text/Ansel.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"

#include <QStringDecoder>

namespace kl::gedcom {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xFEFF);
}

QString notGedcomText()
{
    return GetUIString(sImportNotGedcom);
}

void rightTrim(QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    if (n != s.size())
        s.truncate(n);
}

bool holdsMarkup(const QString& s)
{
    if (!s.contains(QLatin1Char('<')))
        return false;
    for (const char* mark : {"<br", "<p", "<div", "</"})
        if (s.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    return false;
}

// One split line; false for a line without level and tag. The parts are
// views into the line.
struct Split {
    int level = -1;
    QStringView xref;
    QStringView tag;
    QStringView value;
};

bool splitLine(QStringView s, Split& out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    int level = 0;
    qsizetype digits = 0;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9' && digits < 3) {
        level = level * 10 + (s[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= n || (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('\t')))
        return false;
    while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    QStringView xref;
    if (i < n && s[i] == QLatin1Char('@')) {
        const qsizetype close = s.indexOf(QLatin1Char('@'), i + 1);
        if (close < 0)
            return false;
        xref = s.mid(i, close - i + 1);
        i = close + 1;
        if (i >= n || s[i] != QLatin1Char(' '))
            return false;
        while (i < n && s[i] == QLatin1Char(' '))
            ++i;
    }
    const qsizetype tagStart = i;
    while (i < n && s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('\t'))
        ++i;
    if (i == tagStart)
        return false;
    out.level = level;
    out.xref = xref;
    out.tag = s.mid(tagStart, i - tagStart);
    out.value = i < n ? s.mid(i + 1) : QStringView();
    return true;
}

bool hasLower(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 128 ? c.isLower() : (c.unicode() >= 'a' && c.unicode() <= 'z'))
            return true;
    return false;
}

QStringView rightTrimmed(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    return s.left(n);
}

} // namespace

int GedcomLineLevel(const QString& line)
{
    Split s;
    return splitLine(line, s) ? s.level : -1;
}

QString ReadGedcomCharset(const QByteArray& bytes)
{
    // The header is short; a "1 CHAR" line further down belongs to no header.
    qsizetype pos = 0;
    int lineNo = 0;
    while (pos < bytes.size() && lineNo < 2000) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = bytes.mid(pos, end - pos).trimmed();
        const QList<QByteArray> words = line.simplified().split(' ');
        if (lineNo > 0 && words.value(0) == "0")
            break;
        if (words.size() >= 2 && words[0] == "1" && words[1].toUpper() == "CHAR")
            return QString::fromLatin1(words.value(2));
        pos = end + 1;
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++pos;
        ++lineNo;
    }
    return {};
}

DecodedText decodeGedcom(const QByteArray& bytes, const QString& ansiCodePage, const std::function<void()>& checkCancel)
{
    DecodedText out;
    auto utf16 = [&](bool le, qsizetype skip) {
        QStringDecoder dec(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        out.text = dec(bytes.mid(skip));
        out.charset = le ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.text = QString::fromUtf8(bytes.mid(3));
        out.charset = QStringLiteral("UTF-8");
        return out;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        utf16(true, 2);
        return out;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        utf16(false, 2);
        return out;
    }
    if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        utf16(true, 0);
        return out;
    }
    if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0) {
        utf16(false, 0);
        return out;
    }
    const QString declared = ReadGedcomCharset(bytes).trimmed();
    const QString upper = declared.toUpper();
    if (upper.isEmpty() || upper == QLatin1String("UTF-8") || upper == QLatin1String("UTF8")) {
        out.text = QString::fromUtf8(bytes);
        out.charset = QStringLiteral("UTF-8");
        return out;
    }
    if (upper == QLatin1String("UNICODE")) {
        utf16(true, 0);
        return out;
    }
    if (upper == QLatin1String("ANSEL")) {
        std::vector<int> capped;
        out.text = text::decodeAnsel(bytes, checkCancel, &capped);
        for (const int line : capped)
            out.notes.push_back({line, text::Format(GetUIString(sImportMarksDropped), {line, text::kMaxCombiningMarks})});
        out.charset = QStringLiteral("ANSEL");
        return out;
    }
    QString codePage = ansiCodePage.isEmpty() ? QStringLiteral("windows-1251") : ansiCodePage;
    // A code page named in the file ("CP1251", "WINDOWS-1252") wins; ANSI and
    // ASCII stand for the user's code page.
    if (upper != QLatin1String("ANSI") && upper != QLatin1String("ASCII")
        && text::decodeCodePage(QByteArray("A"), declared.toLatin1().constData()))
        codePage = declared;
    if (auto decoded = text::decodeCodePage(bytes, codePage.toLatin1().constData())) {
        out.text = *decoded;
    } else {
        // A byte the code page does not define: decode line by line so that
        // only the damaged lines suffer.
        const QByteArray name = codePage.toLatin1();
        QString text;
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\n');
            const auto part = text::decodeCodePage(lines[i], name.constData());
            text += part ? *part : QString::fromLatin1(lines[i]);
        }
        out.text = text;
    }
    out.charset = codePage;
    return out;
}

ReadRows readGedcomRows(const QString& text, const std::function<void()>& checkCancel)
{
    ReadRows out;
    out.text = text;
    // An upper-cased copy, kept by the row set, of a tag or cross-reference
    // written in lower case (rare: most files write them in upper case).
    auto upper = [&out](QStringView s) -> QStringView {
        if (!hasLower(s))
            return s;
        out.owned.push_back(s.toString().toUpper());
        return out.owned.back();
    };
    // The row's own copy of its value, made on its first change.
    auto ownValue = [&out](GedcomRow& row) -> QString& {
        if (row.own < 0) {
            out.owned.push_back(row.value.toString());
            row.own = static_cast<int>(out.owned.size()) - 1;
        }
        return out.owned[static_cast<size_t>(row.own)];
    };
    // Continuations (CONC, CONT and levelless lines after them or a NOTE)
    // join the row before them as they come. Room for a row per line end
    // (twice for CR LF files: the room only takes address space, pages are
    // touched as rows fill them).
    std::vector<GedcomRow>& rows = out.rows;
    {
        size_t ends = 1;
        for (const QChar c : text)
            ends += c == QLatin1Char('\n') || c == QLatin1Char('\r') ? 1 : 0;
        rows.reserve(ends);
    }
    const QStringView all(out.text);
    const qsizetype n = all.size();
    const QChar* data = all.data();
    qsizetype pos = 0;
    int lineNo = 0;
    int badLines = 0;
    bool seenFirst = false;
    QStringView lastTag;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = all.mid(pos, end - pos);
        ++lineNo;
        if (checkCancel && lineNo % 1000 == 0)
            checkCancel();
        pos = end + 1;
        if (end < n && data[end] == QLatin1Char('\r') && end + 1 < n && data[end + 1] == QLatin1Char('\n'))
            ++pos;
        Split s;
        const bool ok = splitLine(line, s);
        if (!seenFirst) {
            if (!ok && line.trimmed().isEmpty())
                continue;
            if (!ok || s.level != 0 || s.tag.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) != 0)
                throw NotGedcom(notGedcomText());
            seenFirst = true;
        }
        if (!ok) {
            const QStringView trimmed = line.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (!rows.empty()
                && (lastTag == QLatin1String("NOTE") || lastTag == QLatin1String("CONC") || lastTag == QLatin1String("CONT"))) {
                GedcomRow& prev = rows.back();
                QString& v = ownValue(prev);
                v += trimmed;
                prev.value = v;
                continue;
            }
            if (++badLines <= kMaxListedBadLines)
                out.notes.push_back({lineNo, text::Format(GetUIString(sImportBadLine), {lineNo, trimmed.left(80).toString()})});
            continue;
        }
        const QStringView tag = upper(s.tag);
        lastTag = tag;
        const bool conc = tag == QLatin1String("CONC");
        const bool cont = tag == QLatin1String("CONT");
        if ((conc || cont) && !rows.empty()) {
            // Joins the row before it, whatever its level.
            GedcomRow& prev = rows.back();
            QString& v = ownValue(prev);
            if (cont) {
                rightTrim(v);
                v += QLatin1String("\r\n");
            }
            v += s.value;
            prev.value = v;
            continue;
        }
        GedcomRow row;
        row.line = lineNo;
        row.level = s.level;
        row.tag = tag;
        row.xref = s.xref.isEmpty() ? QStringView() : upper(s.xref);
        row.value = s.value;
        rows.push_back(row);
    }
    if (!seenFirst)
        throw NotGedcom(notGedcomText());
    if (badLines > kMaxListedBadLines)
        out.notes.push_back({lineNo, text::Format(GetUIString(sImportBadLinesMore), {badLines - kMaxListedBadLines})});
    out.lastLine = lineNo;
    for (GedcomRow& row : out.rows) {
        row.value = rightTrimmed(row.value);
        const bool at = row.value.contains(QLatin1String("@@"));
        const bool markup = row.tag == QLatin1String("NOTE") && row.value.contains(QLatin1Char('<'))
                            && holdsMarkup(row.value.toString());
        if (!at && !markup)
            continue;
        QString v = row.value.toString();
        if (at)
            v.replace(QLatin1String("@@"), QLatin1String("@"));
        if (markup)
            v = HtmlToText(v);
        QString& mine = ownValue(row);
        mine = std::move(v);
        row.value = mine;
    }
    if (out.rows.empty() || out.rows.back().level != 0 || out.rows.back().tag != QLatin1String("TRLR"))
        out.notes.push_back({out.lastLine, text::Format(GetUIString(sImportTruncated), {out.lastLine})});
    return out;
}

} // namespace kl::gedcom
