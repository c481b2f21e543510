#include "exchange/import/GedcomReader.h"

#include "database/schema/GedcomTexts.h"

#include "exchange/import/Gedcom7Rows.h"

#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "exchange/import/CodePageChoice.h"
#include "platform/text/Ansel.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <map>

namespace kl::gedcom {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xFEFF);
}

// Whether `tag` is the four letters `word`, compared in place: every line
// of a file asks this a few times, a call to the library's comparison each.
bool isTag(QStringView tag, const char (&word)[5])
{
    return tag.size() == 4 && tag[0].unicode() == uchar(word[0]) && tag[1].unicode() == uchar(word[1])
           && tag[2].unicode() == uchar(word[2]) && tag[3].unicode() == uchar(word[3]);
}

// Whether `v` holds "@@", found by a plain pass: asked of every row, where
// the library's search costs far more than the short values take to read.
bool hasDoubledAt(QStringView v)
{
    const char16_t* p = v.utf16();
    for (qsizetype i = 0, last = v.size() - 1; i < last; ++i)
        if (p[i] == u'@' && p[i + 1] == u'@')
            return true;
    return false;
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

// A note's links keep their addresses when its markup goes: "<a
// href="https://x">the list</a>" reads "the list (https://x)"; a link whose
// words are its address is its words.
QString keepLinkAddresses(const QString& html)
{
    static const QRegularExpression link(
        QStringLiteral("<a\\s[^>]*?href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))[^>]*>(.*?)</a\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (!html.contains(QLatin1String("href"), Qt::CaseInsensitive))
        return html;
    QString out;
    qsizetype from = 0;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString address = m.captured(1) + m.captured(2) + m.captured(3);
        address = address.trimmed().replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QString words = m.captured(4);
        out += html.mid(from, m.capturedStart() - from);
        out += words;
        if (!address.isEmpty() && !words.contains(address))
            out += QStringLiteral(" (") + address.toHtmlEscaped() + QLatin1Char(')');
        from = m.capturedEnd();
    }
    return out + html.mid(from);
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

// Upper case already, and ASCII: as toUpper() would leave it.
bool asciiUpper(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 128 || (c.unicode() >= 'a' && c.unicode() <= 'z'))
            return false;
    return true;
}

QStringView rightTrimmed(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    return s.left(n);
}

} // namespace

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

namespace {

// Where the UTF-8 text of a file starts (after its byte-order mark), or -1
// when the file is in another encoding or its declaration is not UTF-8;
// `head` is the file's beginning.
qsizetype utf8Start(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return -1;
    if (head.size() >= 2 && (head[0] == 0) != (head[1] == 0))
        return -1;
    const QString upper = ReadGedcomCharset(head).trimmed().toUpper();
    return upper.isEmpty() || upper == QLatin1String("UTF-8") || upper == QLatin1String("UTF8") ? 0 : -1;
}

// Decodes bytes in a code page iconv knows; a byte the code page does not
// define spoils only its own line.
QString decodeInCodePage(const QByteArray& bytes, const QString& codePage)
{
    const QByteArray name = codePage.toLatin1();
    if (auto decoded = text::decodeCodePage(bytes, name.constData()))
        return *decoded;
    QString text;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        const auto part = text::decodeCodePage(lines[i], name.constData());
        text += part ? *part : QString::fromLatin1(lines[i]);
    }
    return text;
}

} // namespace

DecodedText decodeGedcom(const QByteArray& bytes, const QString& chosenCodePage, const std::function<void()>& checkCancel)
{
    DecodedText out;
    auto utf16 = [&](bool le, qsizetype skip) {
        QStringDecoder dec(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        out.text = dec(bytes.mid(skip));
        out.charset = le ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        out.choice.codePage = out.charset;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
        out.charset = out.choice.codePage = QStringLiteral("UTF-8");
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
    out.choice = chooseCharset(bytes, {});
    // The user's choice wins, except over a file that is what it says:
    // UTF-8 or ANSEL.
    const bool ownTable = out.choice.codePage == QLatin1String("UTF-8") || out.choice.codePage == QLatin1String("ANSEL");
    if (!chosenCodePage.isEmpty() && !(ownTable && out.choice.reason == CharsetReason::Declared)) {
        out.choice.codePage = chosenCodePage;
        out.choice.reason = CharsetReason::Chosen;
    }
    const QString upper = out.choice.codePage.toUpper();
    out.charset = out.choice.codePage;
    if (upper == QLatin1String("UTF-8")) {
        out.text = QString::fromUtf8(bytes);
    } else if (upper == QLatin1String("UTF-16LE")) {
        utf16(true, 0);
    } else if (upper == QLatin1String("ANSEL")) {
        std::vector<int> capped;
        out.text = text::decodeAnsel(bytes, checkCancel, &capped);
        for (const int line : capped)
            out.notes.push_back({line, text::Format(GetUIString(sImportMarksDropped), {line, text::kMaxCombiningMarks})});
    } else {
        out.text = decodeInCodePage(bytes, out.choice.codePage);
    }
    return out;
}

GedcomRowReader::GedcomRowReader(const QString& text, std::function<void()> checkCancel)
    : text_(text), checkCancel_(std::move(checkCancel))
{
}

GedcomRowReader::GedcomRowReader(QIODevice& file, const QString& chosenCodePage, std::function<void()> checkCancel,
                                 qint64 pieceBytes)
    : checkCancel_(std::move(checkCancel))
{
    // The charset is told by the file's beginning: the header is short.
    const qint64 headBytes = qMax<qint64>(pieceBytes, 1 << 16);
    QByteArray head = file.read(headBytes);
    qsizetype start = utf8Start(head);
    if (start >= 0 && !head.startsWith("\xEF\xBB\xBF")) {
        // A file that says UTF-8 (or nothing) is read piece by piece only
        // when it is UTF-8 through to its end.
        const qint64 afterHead = file.pos();
        Utf8Count count;
        count.feed(head, file.atEnd());
        QByteArray piece;
        while (!file.atEnd()) {
            piece = file.read(qMax<qint64>(pieceBytes, 1 << 16));
            if (piece.isEmpty())
                break;
            count.feed(piece, file.atEnd());
            if (checkCancel_)
                checkCancel_();
        }
        count.feed({}, true);
        if (!readsAsUtf8(count.valid, count.invalid))
            start = -1;
        file.seek(afterHead);
    }
    if (start < 0) {
        head += file.readAll();
        DecodedText decoded = decodeGedcom(head, chosenCodePage, checkCancel_);
        charset_ = decoded.choice;
        text_ = std::move(decoded.text);
        notes_ = std::move(decoded.notes);
        return;
    }
    charset_.codePage = QStringLiteral("UTF-8");
    charset_.declared = ReadGedcomCharset(head).simplified();
    file_ = &file;
    fileSize_ = file.size();
    fileStart_ = file.pos() - head.size() + start;
    pieceBytes_ = qMax<qint64>(pieceBytes, 1);
    decoder_.emplace(QStringDecoder::Utf8);
    file.seek(fileStart_);
}

qint64 GedcomRowReader::position() const
{
    return file_ ? file_->pos() : pos_;
}

qint64 GedcomRowReader::size() const
{
    return file_ ? fileSize_ : text_.size();
}

bool GedcomRowReader::readPiece(std::vector<GedcomRow>& rows, qsizetype& end)
{
    if (!file_ || fileDone_)
        return false;
    if (pos_ - recordStart_ > 2 * pieceBytes_) {
        // A record that has grown long (a header followed by a great many
        // unreadable lines): its rows take copies of their texts, so that
        // only the line being read stays in the buffer.
        const QChar* from = text_.constData() + recordStart_;
        const QChar* to = text_.constData() + pos_;
        auto own = [&](QStringView& v) {
            if (v.data() >= from && v.data() < to) {
                owned_.push_back(v.toString());
                v = owned_.back();
            }
        };
        for (GedcomRow& row : rows) {
            own(row.tag);
            own(row.xref);
            if (row.value.data() >= from && row.value.data() < to)
                row.value = ownValue(row);
        }
        recordStart_ = pos_;
    }
    // The record read so far and the new piece go into the other of two
    // buffers that are kept for the whole file: no memory is taken anew for
    // each piece. A long line reads longer pieces, so that it is not copied
    // over and over.
    const QStringView kept = QStringView(text_).mid(recordStart_);
    // The bytes go into one buffer kept for the run too: a fresh block per
    // piece costs the system a page fault for every page of it.
    const qint64 want = qMax<qint64>(pieceBytes_, kept.size());
    if (bytes_.size() < want)
        bytes_.resize(want);
    const qint64 got = qMax<qint64>(file_->read(bytes_.data(), want), 0);
    const QByteArrayView piece(bytes_.constData(), got);
    spare_.resize(0);
    const qsizetype need = kept.size() + piece.size() + 16;
    if (spare_.capacity() < need)
        spare_.reserve(need + need / 2);
    spare_.append(kept);
    const qsizetype held = spare_.size();
    if (piece.isEmpty()) {
        fileDone_ = true;
        spare_ += (*decoder_)(QByteArrayView());
    } else {
        spare_ += (*decoder_)(piece);
    }
    // The record's views into the text follow it into the other buffer.
    const QChar* before = kept.data();
    auto follow = [&](QStringView& v) {
        if (v.data() >= before && v.data() < before + kept.size())
            v = QStringView(spare_.constData() + (v.data() - before), v.size());
    };
    for (GedcomRow& row : rows) {
        follow(row.tag);
        follow(row.xref);
        follow(row.value);
    }
    text_.swap(spare_);
    pos_ -= recordStart_;
    end -= recordStart_;
    recordStart_ = 0;
    if (checkCancel_)
        checkCancel_();
    return !piece.isEmpty() || text_.size() != held;
}

// An upper-cased copy, kept by the reader, of a tag or cross-reference
// written in lower case (rare: most files write them in upper case).
QStringView GedcomRowReader::upper(QStringView s)
{
    if (!hasLower(s))
        return s;
    owned_.push_back(s.toString().toUpper());
    return owned_.back();
}

// The row's own copy of its value, made on its first change.
QString& GedcomRowReader::ownValue(GedcomRow& row)
{
    if (row.own < 0) {
        owned_.push_back(row.value.toString());
        row.own = static_cast<int>(owned_.size()) - 1;
    }
    return owned_[static_cast<size_t>(row.own)];
}

QHash<QStringView, QSet<QStringView>> GedcomRowReader::definedRecords()
{
    if (file_)
        return definedInFile();
    QHash<QStringView, QSet<QStringView>> defined;
    const QStringView all(text_);
    const qsizetype n = all.size();
    const QChar* data = all.data();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = all.mid(pos, end - pos);
        pos = end + 1;
        // Only a line whose level is 0 can start a record: the rest are
        // passed over without splitting.
        qsizetype i = 0;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] != QLatin1Char('0'))
            continue;
        Split s;
        if (!splitLine(line, s) || s.level != 0 || s.xref.isEmpty())
            continue;
        const QStringView tag = upper(s.tag);
        if (tag == QLatin1String("CONC") || tag == QLatin1String("CONT"))
            continue;
        defined[tag].insert(upper(s.xref));
        if (mayBeBareNote(tag, s.value))
            defined[kMaybeBareNotes].insert(upper(s.xref));
    }
    return defined;
}

namespace {

// The record tag (upper case) and cross-reference of each level-0 line of
// whole lines of a file's bytes: only those lines are decoded.
std::vector<std::pair<QString, QString>> levelZeroRecords(const QByteArray& held)
{
    std::vector<std::pair<QString, QString>> out;
    const qsizetype n = held.size();
    const char* data = held.constData();
    // Every CR and every LF ends a line: the next of each is found by the C
    // library's quick search and kept until the lines pass it.
    auto next = [&](qsizetype from, char c) {
        const void* at = std::memchr(data + from, c, size_t(n - from));
        return at ? static_cast<const char*>(at) - data : n;
    };
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    qsizetype pos = 0;
    while (pos < n) {
        if (nextCr < pos)
            nextCr = next(pos, '\r');
        if (nextLf < pos)
            nextLf = next(pos, '\n');
        const qsizetype end = std::min(nextCr, nextLf);
        qsizetype i = pos;
        while (i < end && (data[i] == ' ' || data[i] == '\t'))
            ++i;
        if (i < end && data[i] == '0') {
            const QString line = QString::fromUtf8(data + pos, end - pos);
            Split s;
            if (splitLine(line, s) && s.level == 0 && !s.xref.isEmpty()) {
                QString tag = s.tag.toString();
                if (!asciiUpper(tag))
                    tag = tag.toUpper();
                if (mayBeBareNote(tag, s.value))
                    out.emplace_back(kMaybeBareNotes.toString(), s.xref.toString().toUpper());
                if (tag != QLatin1String("CONC") && tag != QLatin1String("CONT"))
                    out.emplace_back(std::move(tag), s.xref.toString().toUpper());
            }
        }
        pos = end + 1;
    }
    return out;
}

} // namespace

void GedcomRowReader::forgetDefined()
{
    std::deque<QString>().swap(definedTexts_);
}

// The same pass over the file's bytes, in pieces of whole lines scanned on
// threads of their own while the next piece is read.
QHash<QStringView, QSet<QStringView>> GedcomRowReader::definedInFile()
{
    QHash<QStringView, QSet<QStringView>> defined;
    auto take = [&](std::vector<std::pair<QString, QString>> records) {
        for (auto& [tag, xref] : records) {
            // The tags are few: a new one is kept, the others found by the view.
            auto it = defined.find(tag);
            if (it == defined.end()) {
                definedTexts_.push_back(std::move(tag));
                it = defined.insert(definedTexts_.back(), {});
            }
            definedTexts_.push_back(std::move(xref));
            it->insert(definedTexts_.back());
        }
    };
    const qint64 at = file_->pos();
    file_->seek(fileStart_);
    // At most this many pieces wait or are scanned at a time.
    const int inFlight = std::clamp(QThread::idealThreadCount(), 1, 4);
    const qint64 chunk = qMax<qint64>(pieceBytes_ * 4, 1 << 16);
    std::deque<std::future<std::vector<std::pair<QString, QString>>>> scans;
    QByteArray held;
    bool atEnd = false;
    while (!atEnd) {
        const qsizetype kept = held.size();
        held.resize(kept + chunk);
        const qint64 got = qMax<qint64>(file_->read(held.data() + kept, chunk), 0);
        held.resize(kept + got);
        atEnd = got == 0;
        if (checkCancel_)
            checkCancel_();
        // The piece ends after its last line end; the unfinished line goes
        // on in the next one.
        qsizetype whole = held.size();
        if (!atEnd) {
            while (whole > 0 && held[whole - 1] != '\r' && held[whole - 1] != '\n')
                --whole;
            if (whole == 0)
                continue; // one line longer than the piece read so far
        }
        // The piece takes the block read; only the unfinished line's few
        // bytes are copied on.
        QByteArray rest = held.sliced(whole);
        held.truncate(whole);
        QByteArray piece = std::move(held);
        held = std::move(rest);
        if (static_cast<int>(scans.size()) >= inFlight) {
            take(scans.front().get());
            scans.pop_front();
        }
        scans.push_back(std::async(std::launch::async, [piece = std::move(piece)] { return levelZeroRecords(piece); }));
    }
    for (auto& scan : scans)
        take(scan.get());
    file_->seek(at);
    return defined;
}

bool GedcomRowReader::next(std::vector<GedcomRow>& rows)
{
    rows.clear();
    if (ended_)
        return false;
    // The records before this one are done with: the next piece of the file
    // keeps only the text from here on.
    recordStart_ = pos_;
    // Continuations (CONC, CONT and levelless lines after them or a NOTE)
    // join the row before them as they come; the record ends at the next
    // level-0 row, which is read again as the start of the next one.
    for (;;) {
        qsizetype end = pos_;
        // A whole line, with the character after its end (a CR may be half
        // of a CR LF).
        for (;;) {
            const qsizetype n = text_.size();
            const QChar* data = text_.constData();
            while (end < n && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n'))
                ++end;
            if (end + 1 < n || (end < n && data[end] == QLatin1Char('\n')) || !readPiece(rows, end))
                break;
        }
        const qsizetype n = text_.size();
        if (pos_ >= n)
            break;
        const QChar* data = text_.constData();
        const qsizetype lineStart = pos_;
        const QStringView line = QStringView(text_).mid(pos_, end - pos_);
        ++lineNo_;
        if (checkCancel_ && lineNo_ % 1000 == 0)
            checkCancel_();
        pos_ = end + 1;
        if (end < n && data[end] == QLatin1Char('\r') && end + 1 < n && data[end + 1] == QLatin1Char('\n'))
            ++pos_;
        Split s;
        const bool ok = splitLine(line, s);
        if (!seenFirst_) {
            if (!ok && line.trimmed().isEmpty())
                continue;
            if (!ok || s.level != 0 || s.tag.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) != 0)
                throw NotGedcom(notGedcomText());
            seenFirst_ = true;
        }
        if (!ok) {
            const QStringView trimmed = line.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (!rows.empty() && lastContinues_) {
                GedcomRow& prev = rows.back();
                QString& v = ownValue(prev);
                v += trimmed;
                prev.value = v;
                continue;
            }
            if (++badLines_ <= kMaxListedBadLines)
                notes_.push_back({lineNo_, text::Format(GetUIString(sImportBadLine), {lineNo_, trimmed.left(80).toString()})});
            continue;
        }
        const QStringView tag = upper(s.tag);
        // 7.0 has no CONC: such a line is a line of its own.
        const bool conc = !seven_ && isTag(tag, "CONC");
        const bool cont = isTag(tag, "CONT");
        lastContinues_ = conc || cont || isTag(tag, "NOTE");
        if ((conc || cont) && !rows.empty()) {
            // Joins the row before it, whatever its level.
            GedcomRow& prev = rows.back();
            QString& v = ownValue(prev);
            if (cont) {
                rightTrim(v);
                v += QLatin1String("\r\n");
            }
            // A 7.0 continuation is a payload of its own: its first "@@"
            // is one "@".
            if (seven_ && s.value.startsWith(QLatin1String("@@")))
                v += s.value.mid(1);
            else
                v += s.value;
            prev.value = v;
            continue;
        }
        GedcomRow row;
        row.line = lineNo_;
        row.level = s.level;
        row.tag = tag;
        row.xref = s.xref.isEmpty() ? QStringView() : upper(s.xref);
        row.value = s.value;
        if (row.level == 0 && !rows.empty()) {
            pos_ = lineStart;
            --lineNo_;
            finishRecord(rows);
            return true;
        }
        rows.push_back(row);
    }
    if (!seenFirst_)
        throw NotGedcom(notGedcomText());
    ended_ = true;
    if (badLines_ > kMaxListedBadLines)
        notes_.push_back({lineNo_, text::Format(countedText(sImportBadLinesMore, badLines_ - kMaxListedBadLines), {badLines_ - kMaxListedBadLines})});
    finishRecord(rows);
    if (rowCount_ == 0 || !lastRowEnds_)
        notes_.push_back({lineNo_, text::Format(GetUIString(sImportTruncated), {lineNo_})});
    return !rows.empty();
}

int GedcomRowReader::holderPath(const std::vector<QStringView>& tags, int level)
{
    pathScratch_.clear();
    for (int i = 0; i < std::min<int>(level, static_cast<int>(tags.size())); ++i) {
        if (i > 0)
            pathScratch_ += QLatin1Char('/');
        pathScratch_ += tags[i];
    }
    // The export writes its tags in capitals, whatever case the file's were.
    pathScratch_ = std::move(pathScratch_).toUpper();
    const auto it = holderNumbers_.constFind(pathScratch_);
    if (it != holderNumbers_.constEnd())
        return *it;
    const int n = static_cast<int>(holderPaths_.size());
    holderPaths_.push_back(pathScratch_);
    holderNumbers_.insert(pathScratch_, n);
    return n;
}

void GedcomRowReader::finishRecord(std::vector<GedcomRow>& rows)
{
    if (rowCount_ == 0)
        seven_ = isGedcom7(declaredGedcomVersion(rows));
    const size_t markupFrom = markupTexts_.size();
    bool ownMarkupNote = false;
    int ownNotes = 0;
    const int record = ++record_;
    bool named = false;
    // A 7.0 shared note (SNOTE) is a NOTE record as 5.5.1 writes it.
    const bool sharedNoteRecord = !rows.empty() && rows.front().level == 0 && !rows.front().xref.isEmpty()
                                  && (isTag(rows.front().tag, "NOTE") || (seven_ && rows.front().tag == QLatin1String("SNOTE")));
    const auto name = [&] {
        if (!named && !rows.empty())
            recordNames_.insert(record, {sharedNoteRecord ? QStringLiteral("NOTE") : rows.front().tag.toString(),
                                         rows.front().xref.toString().toUpper()});
        named = true;
    };
    // A shared note's holders are the records pointing to it.
    if (sharedNoteRecord)
        name();
    // The tags from the record's line down to the current one.
    std::vector<QStringView>& tags = tagScratch_;
    tags.clear();
    for (GedcomRow& row : rows) {
        // Deeper than any holder of a note: such a line is no holder's.
        if (row.level >= 0 && row.level <= 32) {
            tags.resize(row.level);
            tags.push_back(row.tag);
        }
        row.value = rightTrimmed(row.value);
        const bool at = hasDoubledAt(row.value);
        const bool note = isTag(row.tag, "NOTE");
        // A 7.0 file points to a shared note by its own tag.
        const bool snote = seven_ && row.tag == QLatin1String("SNOTE");
        ownNotes += row.level == 1 && (note || snote) ? 1 : 0;
        if (row.level > 0 && (note || snote) && !at && row.value.size() > 2 && row.value.startsWith(QLatin1Char('@'))
            && row.value.endsWith(QLatin1Char('@'))) {
            name();
            notePointers_[row.value.toString().toUpper()].push_back({record, holderPath(tags, row.level)});
        }
        // A 7.0 shared note's text (in HTML where its MIME says so) is a
        // note's text as any other.
        const bool sharedNote = snote && row.level == 0;
        const bool markup = (note || sharedNote) && row.value.contains(QLatin1Char('<')) && holdsMarkup(row.value.toString());
        const bool plainNote = !markup && note;
        if (!at && !markup) {
            if (plainNote)
                plainNotes_.insert(qHash(row.value.trimmed()), {record, holderPath(tags, row.level)});
            continue;
        }
        QString v = row.value.toString();
        // 5.5.1 doubles every "@" of a text, 7.0 only the first character.
        if (at && !seven_)
            v.replace(QLatin1String("@@"), QLatin1String("@"));
        else if (at && v.startsWith(QLatin1String("@@")))
            v.remove(0, 1);
        if (markup) {
            // The model holds the plain form; the file's own text goes back
            // out while the note is still what the import made of it.
            // (The project keeps a note trimmed.)
            // Markup with no words keeps its text: no note is made of it,
            // and the line may be kept as the file wrote it.
            QString plain = HtmlToText(keepLinkAddresses(v));
            row.wordless = plain.trimmed().isEmpty();
            if (row.wordless) {
                plain = std::move(v);
            } else if (plain != v) {
                // A shared note's form, for the holders that join it to
                // notes of their own.
                if (row.level == 0 && !row.xref.isEmpty())
                    sharedForms_.insert(row.xref.toString(), v);
                markupTexts_.push_back({plain.trimmed(), std::move(v), record, holderPath(tags, row.level)});
                name();
            }
            ownMarkupNote = ownMarkupNote || (row.level == 1 && !row.wordless);
            v = std::move(plain);
        } else if (plainNote) {
            plainNotes_.insert(qHash(QStringView(v).trimmed()), {record, holderPath(tags, row.level)});
        }
        QString& mine = ownValue(row);
        mine = std::move(v);
        row.value = mine;
    }
    // The project joins a holder's notes into one; plain ones as much as
    // markup ones would otherwise leave as one note.
    if (ownMarkupNote || ownNotes > 1)
        keepJoinedNotes(rows, markupFrom);
    if (!rows.empty() && rows.front().level == 0 && isTag(rows.front().tag, "INDI"))
        keepJoinedNameNotes(rows, markupFrom);
    rowCount_ += static_cast<int>(rows.size());
    if (!rows.empty())
        lastRowEnds_ = rows.back().level == 0 && rows.back().tag == QLatin1String("TRLR");
}

void GedcomRowReader::keepJoinedNotes(const std::vector<GedcomRow>& rows, size_t markupFrom)
{
    static const QLatin1String kHolders[] = {QLatin1String("INDI"), QLatin1String("FAM"), QLatin1String("SOUR"),
                                             QLatin1String("REPO"), QLatin1String("OBJE")};
    if (std::find(std::begin(kHolders), std::end(kHolders), rows.front().tag) == std::end(kHolders))
        return;
    // The notes as the import joins them (each text, empty ones left out,
    // apart by a blank) and as the file wrote them. A shared note's text is
    // not known yet: a holder of one waits for the end of the file.
    QString joined, written;
    int count = 0;
    std::vector<JoinedNote> parts;
    bool shared = false;
    for (const GedcomRow& row : rows) {
        if (row.level != 1 || row.wordless || row.value.isEmpty())
            continue;
        const QStringView plain = row.value;
        const bool pointer = plain.size() > 2 && plain.startsWith(QLatin1Char('@')) && plain.endsWith(QLatin1Char('@'));
        // A 7.0 file points to a shared note by its own tag; its NOTE is
        // always text.
        if (seven_ && row.tag == QLatin1String("SNOTE") && pointer) {
            if (plain.compare(QLatin1String("@VOID@"), Qt::CaseInsensitive) == 0)
                continue; // a shared note that is not there
            parts.push_back({plain.toString(), {}, true});
            shared = true;
            continue;
        }
        if (row.tag != QLatin1String("NOTE"))
            continue;
        if (pointer) {
            if (seven_)
                return;
            parts.push_back({plain.toString(), {}, true});
            shared = true;
            continue;
        }
        QString form = plain.toString();
        for (size_t i = markupFrom; i < markupTexts_.size(); ++i)
            if (markupTexts_[i].plain == plain.trimmed()) {
                form = markupTexts_[i].written;
                break;
            }
        if (form.contains(kGedcomNoteBreak))
            return;
        joined += (count == 0 ? QString() : QStringLiteral(" ")) + plain;
        written += (count == 0 ? QString() : QString(kGedcomNoteBreak)) + form;
        ++count;
        parts.push_back({plain.toString(), std::move(form), false});
    }
    // The record's own notes, right below its line.
    const int own = holderPath({rows.front().tag}, 1);
    if (shared && parts.size() > 1) {
        sharedJoins_.push_back({record_, own, std::move(parts)});
        recordNames_.insert(record_, {rows.front().tag.toString(), rows.front().xref.toString().toUpper()});
    } else if (!shared && count > 1) {
        markupTexts_.push_back({joined.trimmed(), std::move(written), record_, own});
        recordNames_.insert(record_, {rows.front().tag.toString(), rows.front().xref.toString().toUpper()});
    }
}

// A name's several notes, which the project joins into the name's one, as
// the file wrote them (each a note of its own), as the record's own are.
void GedcomRowReader::keepJoinedNameNotes(const std::vector<GedcomRow>& rows, size_t markupFrom)
{
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].level != 1 || rows[i].tag != QLatin1String("NAME"))
            continue;
        QString joined, written;
        int count = 0;
        bool plainOnly = true;
        for (size_t j = i + 1; j < rows.size() && rows[j].level > 1; ++j) {
            const GedcomRow& row = rows[j];
            if (row.level != 2 || row.tag != QLatin1String("NOTE") || row.wordless || row.value.isEmpty())
                continue;
            const QStringView plain = row.value;
            // A shared note's text is not known here: such a name's notes leave as the project joins them.
            plainOnly = plainOnly && !(plain.size() > 2 && plain.startsWith(QLatin1Char('@')) && plain.endsWith(QLatin1Char('@')));
            QString form = plain.toString();
            for (size_t m = markupFrom; m < markupTexts_.size(); ++m)
                if (markupTexts_[m].plain == plain.trimmed()) {
                    form = markupTexts_[m].written;
                    break;
                }
            plainOnly = plainOnly && !form.contains(kGedcomNoteBreak);
            joined += (count == 0 ? QString() : QStringLiteral(" ")) + plain;
            written += (count == 0 ? QString() : QString(kGedcomNoteBreak)) + form;
            ++count;
        }
        if (!plainOnly || count < 2)
            continue;
        markupTexts_.push_back({joined.trimmed(), std::move(written), record_, holderPath({rows.front().tag, rows[i].tag}, 2)});
        recordNames_.insert(record_, {rows.front().tag.toString(), rows.front().xref.toString().toUpper()});
    }
}

void GedcomRowReader::keepSharedJoin(std::vector<SharedJoin>& pending, std::vector<ReadMarkup>& out,
                                     const std::function<QString(QStringView xref)>& sharedNote) const
{
    for (SharedJoin& join : pending) {
        std::vector<JoinedNote>& parts = join.parts;
        QString joined, written;
        int count = 0;
        bool whole = true;
        for (JoinedNote& p : parts) {
            if (p.shared) {
                // A pointer to no shared note is its own words, as the
                // import reads it.
                const QString xref = p.text.toUpper();
                const QString text = sharedNote ? sharedNote(xref) : QString();
                if (!text.isNull()) {
                    p.form = sharedForms_.value(xref, text);
                    p.text = text;
                } else {
                    p.form = p.text;
                }
            }
            if (p.text.isEmpty())
                continue;
            whole = whole && !p.form.contains(kGedcomNoteBreak);
            joined += (count == 0 ? QString() : QStringLiteral(" ")) + p.text;
            written += (count == 0 ? QString() : QString(kGedcomNoteBreak)) + p.form;
            ++count;
        }
        if (whole && count > 1)
            out.push_back({joined.trimmed(), std::move(written), join.record, join.holder});
    }
    pending.clear();
}

QHash<QString, std::vector<std::pair<QString, QString>>> GedcomRowReader::notePointerRecords() const
{
    QHash<QString, std::vector<std::pair<QString, QString>>> out;
    out.reserve(notePointers_.size());
    for (auto it = notePointers_.cbegin(); it != notePointers_.cend(); ++it) {
        std::vector<std::pair<QString, QString>>& records = out[it.key()];
        // A note a large file points to from thousands of records: each once, found fast.
        QSet<int> seen;
        for (const NoteAt& at : it.value()) {
            const auto name = recordNames_.constFind(at.record);
            if (name != recordNames_.constEnd() && !seen.contains(at.record)) {
                seen.insert(at.record);
                records.push_back(*name);
            }
        }
    }
    return out;
}

std::vector<MarkupText> GedcomRowReader::takeMarkupTexts(const std::function<QString(QStringView xref)>& sharedNote)
{
    keepSharedJoin(sharedJoins_, markupTexts_, sharedNote);
    sharedForms_.clear();
    // Where a note stands: a shared note's are the pointers to it.
    const auto holders = [this](const NoteAt& at) {
        const auto name = recordNames_.constFind(at.record);
        if (name == recordNames_.constEnd() || name->first != QLatin1String("NOTE"))
            return std::vector<NoteAt>{at};
        return notePointers_.value(name->second);
    };
    // Each text with its forms, in the order the file first wrote them.
    QHash<QString, std::vector<size_t>> forms;
    std::vector<QString> order;
    for (size_t i = 0; i < markupTexts_.size(); ++i) {
        std::vector<size_t>& of = forms[markupTexts_[i].plain];
        if (of.empty())
            order.push_back(markupTexts_[i].plain);
        of.push_back(i);
    }
    std::vector<MarkupText> out;
    for (const QString& plain : order) {
        const std::vector<size_t>& of = forms[plain];
        const size_t hash = qHash(plain);
        const bool plainToo = plainNotes_.contains(hash);
        const bool oneForm = std::all_of(of.begin(), of.end(), [&](size_t i) {
            return markupTexts_[i].written == markupTexts_[of.front()].written;
        });
        if (!plainToo && oneForm) {
            for (size_t i : of)
                out.push_back({plain, std::move(markupTexts_[i].written), {}, {}, {}});
            continue;
        }
        // Written plain or in another form elsewhere: each record keeps the
        // form it wrote. A record that wrote the text in several forms
        // keeps the form of each holder inside it, but of one whose notes
        // of the text are in several forms (or plain too), none.
        struct Forms {
            std::map<int, QString> at; // by holder
            QSet<int> plain;           // holders writing it plain
            QSet<int> mixed;           // holders writing it in two forms
        };
        std::map<int, Forms> byRecord;
        for (const NoteAt& plainAt : plainNotes_.values(hash))
            for (const NoteAt& h : holders(plainAt))
                byRecord[h.record].plain.insert(h.holder);
        for (size_t i : of)
            for (const NoteAt& h : holders({markupTexts_[i].record, markupTexts_[i].holder})) {
                Forms& f = byRecord[h.record];
                const auto [at, added] = f.at.emplace(h.holder, markupTexts_[i].written);
                if (!added && at->second != markupTexts_[i].written)
                    f.mixed.insert(h.holder);
            }
        for (auto& [r, f] : byRecord) {
            const auto name = recordNames_.constFind(r);
            if (f.at.empty() || name == recordNames_.constEnd() || name->second.isEmpty())
                continue;
            const QString& first = f.at.begin()->second;
            const bool whole = f.plain.isEmpty() && f.mixed.isEmpty()
                               && std::all_of(f.at.begin(), f.at.end(), [&](const auto& a) { return a.second == first; });
            if (whole) {
                out.push_back({plain, first, name->first, name->second, {}});
                continue;
            }
            for (auto& [holder, written] : f.at)
                if (!f.plain.contains(holder) && !f.mixed.contains(holder) && holder >= 0)
                    out.push_back({plain, std::move(written), name->first, name->second, holderPaths_[holder]});
        }
    }
    markupTexts_.clear();
    plainNotes_.clear();
    holderPaths_.clear();
    holderNumbers_.clear();
    recordNames_.clear();
    notePointers_.clear();
    return out;
}

ReadRows readGedcomRows(const QString& text, const std::function<void()>& checkCancel)
{
    ReadRows out;
    out.reader = std::make_shared<GedcomRowReader>(text, checkCancel);
    std::vector<GedcomRow> record;
    while (out.reader->next(record))
        out.rows.insert(out.rows.end(), record.begin(), record.end());
    out.notes = std::move(out.reader->notes());
    out.lastLine = out.reader->lastLine();
    return out;
}

} // namespace kl::gedcom
