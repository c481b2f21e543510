#include "platform/ini/IniFile.h"

#include "platform/text/CodePage.h"

#include <QFile>
#include <QStringDecoder>
#include <QSaveFile>
#include <QStringEncoder>

namespace kl::ini {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a key=value line, or nullopt for comments, blanks and lines without '='.
std::optional<std::pair<QString, QString>> splitEntry(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(trimmed.left(eq).trimmed(), trimmed.mid(eq + 1));
}

QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

std::optional<QString> IniFile::headerName(const QString& trimmedLine)
{
    if (trimmedLine.size() >= 2 && trimmedLine.startsWith(u'[') && trimmedLine.endsWith(u']'))
        return trimmedLine.mid(1, trimmedLine.size() - 2).trimmed();
    return std::nullopt;
}

IniFile IniFile::parse(const QString& text)
{
    IniFile file;
    file.sections_.push_back(Section{});
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (auto name = headerName(line.trimmed()))
            file.sections_.push_back(Section{*name, {}});
        else
            file.sections_.back().lines << line;
    }
    return file;
}

bool IniFile::hasUtf16Bom(const QByteArray& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

IniFile IniFile::decode(const QByteArray& bytes, const CodePageFor& codePageFor)
{
    if (hasUtf16Bom(bytes)) {
        const qsizetype units = (bytes.size() - 2) / 2;
        return parse(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), units));
    }
    // UTF-8, with or without its signature, is what most editors write today; a
    // file in a Windows code page with letters beyond ASCII is almost never valid
    // UTF-8, so valid UTF-8 is read as such and anything else by the code pages.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return parse(QString::fromUtf8(bytes.mid(3)));
    {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError() && !text.contains(QChar::ReplacementCharacter))
            return parse(text);
    }
    IniFile file;
    file.sections_.push_back(Section{});
    QByteArray codePage = codePageFor ? codePageFor(QString()) : QByteArray("CP1252");
    for (const QByteArray& raw : splitLines(bytes)) {
        const QByteArray trimmed = raw.trimmed();
        if (trimmed.size() >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']')) {
            const QString name = QString::fromLatin1(trimmed.mid(1, trimmed.size() - 2)).trimmed();
            file.sections_.push_back(Section{name, {}});
            codePage = codePageFor ? codePageFor(name) : QByteArray("CP1252");
            continue;
        }
        if (auto line = text::decodeCodePage(raw, codePage.constData()))
            file.sections_.back().lines << *line;
    }
    return file;
}

std::optional<IniFile> IniFile::load(const QString& path, const CodePageFor& codePageFor)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(f.readAll(), codePageFor);
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (size_t i = 1; i < sections_.size(); ++i)
        names << sections_[i].name;
    return names;
}

const IniFile::Section* IniFile::section(QStringView name) const
{
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (sameName(sections_[i].name, name))
            return &sections_[i];
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(QStringView name)
{
    return const_cast<Section*>(static_cast<const IniFile*>(this)->section(name));
}

IniFile::Entries IniFile::entries(const Section& section)
{
    Entries list;
    for (const QString& line : section.lines) {
        if (auto entry = splitEntry(line))
            list.push_back(std::move(*entry));
    }
    return list;
}

IniFile::Entries IniFile::entries(QStringView sectionName) const
{
    const Section* s = section(sectionName);
    return s ? entries(*s) : Entries{};
}

QString IniFile::value(QStringView sectionName, QStringView key, const QString& def) const
{
    if (const Section* s = section(sectionName)) {
        for (const QString& line : s->lines) {
            auto entry = splitEntry(line);
            if (entry && sameName(entry->first, key))
                return entry->second;
        }
    }
    return def;
}

bool IniFile::contains(QStringView sectionName, QStringView key) const
{
    if (const Section* s = section(sectionName)) {
        for (const QString& line : s->lines) {
            auto entry = splitEntry(line);
            if (entry && sameName(entry->first, key))
                return true;
        }
    }
    return false;
}

void IniFile::setValue(const QString& sectionName, const QString& key, const QString& value)
{
    Section* s = findSection(sectionName);
    if (!s) {
        sections_.push_back(Section{sectionName, {}});
        s = &sections_.back();
    }
    const QString line = key + u'=' + value;
    for (QString& existing : s->lines) {
        auto entry = splitEntry(existing);
        if (entry && sameName(entry->first, key)) {
            existing = line;
            return;
        }
    }
    // Keep trailing blank lines after the new entry, so sections stay apart.
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].trimmed().isEmpty())
        --at;
    s->lines.insert(at, line);
}

bool IniFile::removeValue(QStringView sectionName, QStringView key)
{
    Section* s = findSection(sectionName);
    if (!s)
        return false;
    const qsizetype before = s->lines.size();
    s->lines.removeIf([&](const QString& line) {
        auto entry = splitEntry(line);
        return entry && sameName(entry->first, key);
    });
    return s->lines.size() != before;
}

QString IniFile::toText() const
{
    QString text;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0)
            text += u'[' + sections_[i].name + u"]\r\n";
        for (const QString& line : sections_[i].lines)
            text += line + u"\r\n";
    }
    return text;
}

bool IniFile::save(const QString& path, Encoding encoding) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = toText();
    if (encoding == Encoding::Utf16LE) {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        f.write(encoder(text));
    } else {
        f.write(text.toUtf8());
    }
    return f.commit();
}

} // namespace kl::ini
