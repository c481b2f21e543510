#include "sync/SyncWire.h"

#include "platform/settings/Registry.h"
#include "platform/text/CodePage.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace kl::sync {

namespace {

const QChar kQuote = QLatin1Char('"');

// An unfinished line longer than this is given room for the longest line at once.
constexpr qsizetype kReserveFromBytes = 1 << 20;
// Room past the cap for the piece that brings the line feed.
constexpr qsizetype kReserveSlack = 1 << 20;

bool isFieldSeparator(QChar c)
{
    return c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isSkipped(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

std::optional<qint64> parseDecimal(const QString& s)
{
    // Decimal digits with an optional sign; nothing else (no blanks, no "+").
    if (s.isEmpty() || s.size() > 20)
        return std::nullopt;
    int i = s[0] == QLatin1Char('-') ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    for (int k = i; k < s.size(); ++k)
        if (s[k] < QLatin1Char('0') || s[k] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString valueAt(const QStringList& values, int pos)
{
    if (pos < 1 || pos > values.size())
        throw WireError(QStringLiteral("The record has no value %1 (it holds %2)").arg(pos).arg(values.size()));
    return values[pos - 1];
}

bool isNull(const QString& v)
{
    return v == QLatin1String("null");
}

} // namespace

bool LineFramer::append(const QByteArray& bytes, qsizetype limit)
{
    // Drop the lines already handed out before the buffer grows.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        scan_ = start_ = 0;
    } else if (start_ > (1 << 20) && start_ > buffer_.size() / 2) {
        buffer_.remove(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    // A long line gets room for the longest one allowed at once: grown step
    // by step, the buffer would be copied whole at each step on the window's
    // thread (hundreds of milliseconds for a project's persons). The room is
    // only address space until the bytes arrive.
    const qsizetype unfinished = buffer_.size() - start_ + bytes.size();
    if (unfinished > kReserveFromBytes && buffer_.capacity() < buffer_.size() + bytes.size()
        && buffer_.capacity() < start_ + limit + kReserveSlack)
        buffer_.reserve(start_ + limit + kReserveSlack);
    buffer_.append(bytes);
    // Only the unfinished line counts against the cap; whole lines waiting to
    // be taken do not.
    const qsizetype lf = buffer_.indexOf('\n', std::max(scan_, start_));
    if (lf >= 0)
        return true;
    // No line feed so far: the next search starts after these bytes.
    scan_ = buffer_.size();
    if (buffer_.size() - start_ > limit) {
        clear();
        return false;
    }
    return true;
}

std::optional<QByteArray> LineFramer::takeLine()
{
    const qsizetype lf = buffer_.indexOf('\n', std::max(scan_, start_));
    if (lf < 0) {
        scan_ = buffer_.size();
        return std::nullopt;
    }
    if (start_ == 0 && lf + 1 == buffer_.size()) {
        // The buffer is this one line: handed out whole rather than copied,
        // so that a large message is never held twice.
        QByteArray line = std::move(buffer_);
        buffer_ = QByteArray();
        line.chop(1);
        start_ = scan_ = 0;
        return line;
    }
    QByteArray line = buffer_.mid(start_, lf - start_);
    start_ = scan_ = lf + 1;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = scan_ = 0;
    }
    return line;
}

void LineFramer::clear()
{
    buffer_ = QByteArray();
    start_ = scan_ = 0;
}

std::optional<QByteArrayView> FieldCursor::next()
{
    const qsizetype n = line_.size();
    while (at_ < n && !broken_) {
        // One piece up to the next separator outside a quoted part.
        const qsizetype begin = at_;
        bool quoted = false;
        while (at_ < n) {
            const char c = line_[at_];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '|' || c == '\r' || c == '\n'))
                break;
            ++at_;
        }
        if (quoted) {
            broken_ = true;
            return std::nullopt;
        }
        qsizetype a = begin;
        while (a < at_ && line_[a] == ' ')
            ++a;
        const qsizetype end = at_;
        if (at_ < n)
            ++at_; // the separator
        if (a < end)
            return line_.sliced(a, end - a);
    }
    return std::nullopt;
}

std::optional<qsizetype> countFields(QByteArrayView line)
{
    FieldCursor cursor(line);
    qsizetype count = 0;
    while (cursor.next())
        ++count;
    if (cursor.broken())
        return std::nullopt;
    return count;
}

bool isUtf8(QByteArrayView bytes)
{
    // A stateful decoder carries a character cut between two pieces over;
    // the line feed at the end shows a character left unfinished.
    QStringDecoder dec(QStringDecoder::Utf8);
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size() && !dec.hasError(); at += kPiece)
        (void)QString(dec.decode(bytes.sliced(at, std::min(kPiece, bytes.size() - at))));
    (void)QString(dec.decode(QByteArrayView("\n")));
    return !dec.hasError();
}

std::optional<QString> fieldText(QByteArrayView field)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(field);
    if (dec.hasError())
        return std::nullopt;
    return text;
}

std::optional<QStringList> splitFields(const QString& line)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    auto flush = [&] {
        int a = 0;
        while (a < cur.size() && cur[a] == QLatin1Char(' '))
            ++a;
        if (a < cur.size())
            fields.append(cur.mid(a));
        cur.clear();
    };
    for (const QChar c : line) {
        if (quoted) {
            cur.append(c);
            if (c == kQuote)
                quoted = false;
        } else if (isFieldSeparator(c)) {
            flush();
        } else {
            cur.append(c);
            if (c == kQuote)
                quoted = true;
        }
    }
    if (quoted)
        return std::nullopt;
    flush();
    return fields;
}

std::optional<QStringList> splitValues(const QString& record)
{
    QStringList values;
    // Room for a record's values at once (a "#" in a quoted value only
    // overcounts; a long run of them makes no more than a record's room).
    values.reserve(std::min<qsizetype>(record.count(QLatin1Char('#')) + 1, 64));
    const qsizetype n = record.size();
    qsizetype p = 0;
    while (p < n && isSkipped(record[p]))
        ++p;
    while (p < n) {
        QString v;
        if (record[p] == kQuote) {
            ++p;
            bool closed = false;
            while (p < n) {
                if (record[p] == kQuote) {
                    if (p + 1 < n && record[p + 1] == kQuote) {
                        v.append(kQuote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                v.append(record[p++]);
            }
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype a = p;
            while (p < n && !isSkipped(record[p]) && record[p] != QLatin1Char('#'))
                ++p;
            v = record.mid(a, p - a);
        }
        values.append(v);
        while (p < n && isSkipped(record[p]))
            ++p;
        if (p < n && record[p] == QLatin1Char('#')) {
            if (p + 1 == n)
                values.append(QString());
            ++p;
            while (p < n && isSkipped(record[p]))
                ++p;
        }
    }
    return values;
}

int readIntField(const QString& field)
{
    const std::optional<qint64> v = parseDecimal(field);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        throw WireError(QStringLiteral("\"%1\" is not a valid integer value").arg(field.left(40)));
    return static_cast<int>(*v);
}

int readInt(const QStringList& values, int pos)
{
    return readIntField(valueAt(values, pos));
}

std::optional<int> readOptionalId(const QStringList& values, int pos)
{
    const QString v = valueAt(values, pos);
    if (v.isEmpty() || isNull(v))
        return std::nullopt;
    return readIntField(v);
}

QString readText(const QStringList& values, int pos)
{
    const QString v = valueAt(values, pos);
    return isNull(v) ? QString() : v;
}

std::optional<double> readNumber(const QStringList& values, int pos)
{
    QString v = valueAt(values, pos);
    if (v.isEmpty() || isNull(v))
        return std::nullopt;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(v, &ok);
    if (!ok || !std::isfinite(d))
        throw WireError(QStringLiteral("\"%1\" is not a valid number").arg(v.left(40)));
    return d;
}

QString outText(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    for (QChar& c : s)
        c = wireChar(c);
    return s;
}

QChar wireChar(QChar c)
{
    return c == QLatin1Char('|') ? QChar(0x00A6) : c == QLatin1Char('#') ? QChar(0xFF03) : c;
}

QString outBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString outNumber(double value)
{
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray infoReply(const QString& clientNo)
{
    return (QStringLiteral("INFO_R|") + clientNo + QStringLiteral("|Успешное подключение\n")).toUtf8();
}

QByteArray doneReply(const QString& command, const QString& clientNo, int projectId)
{
    return (command + QLatin1Char('|') + clientNo + QLatin1Char('|') + QString::number(projectId)
            + QStringLiteral("|DONE\n"))
        .toUtf8();
}

QByteArray getDataRequest(const QString& clientNo, int projectId, const QByteArray& codePage)
{
    return text::encodeCodePage(QStringLiteral("GET_DATA|") + clientNo + QLatin1Char('|')
                                    + QString::number(projectId) + QLatin1Char('\n'),
                                codePage.constData());
}

QByteArray disconnectAll(const QByteArray& codePage)
{
    return text::encodeCodePage(QStringLiteral("DISCONNECT|ALL\n"), codePage.constData());
}

QByteArray ansiCodePage()
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false);
    QByteArray cp = reg.readString(QStringLiteral("AnsiCodePage"), QStringLiteral("windows-1251")).toLatin1();
    // An unknown name would make every control message fail: fall back.
    try {
        text::encodeCodePage(QStringLiteral("A"), cp.constData());
    } catch (const std::exception&) {
        cp = "windows-1251";
    }
    return cp;
}

} // namespace kl::sync
