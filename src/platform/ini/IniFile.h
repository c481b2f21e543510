#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kl::ini {

// An INI file held as its sections and raw lines, so that comments, blank lines
// and order survive a rewrite. Section names and keys match without regard to
// case; when a key repeats, its first line wins.
//
// Decoding: a file that starts with the UTF-16LE byte-order mark is UTF-16LE
// (a dangling odd byte at the end is ignored). Any other file is decoded line by
// line, each section in the code page the caller names for it; a line the code
// page rejects is skipped.
class IniFile {
public:
    struct Section {
        QString name;      // empty for the lines before the first section header
        QStringList lines; // raw lines after the header, without line ends
    };
    using Entries = std::vector<std::pair<QString, QString>>;
    // The iconv code page of a section ("CP1251"), given the section's name.
    using CodePageFor = std::function<QByteArray(const QString& sectionName)>;
    enum class Encoding { Utf8, Utf16LE };

    static IniFile parse(const QString& text);
    static IniFile decode(const QByteArray& bytes, const CodePageFor& codePageFor);
    // nullopt when the file cannot be read.
    static std::optional<IniFile> load(const QString& path, const CodePageFor& codePageFor);
    static bool hasUtf16Bom(const QByteArray& bytes);

    const std::vector<Section>& sections() const { return sections_; }
    QStringList sectionNames() const;
    const Section* section(QStringView name) const;

    // The key=value lines of a section in file order: each line trimmed; blank
    // lines, lines starting with ';' and lines without '=' skipped; the key is
    // the text before the first '=', trimmed; the value is the rest, as it stands.
    static Entries entries(const Section& section);
    Entries entries(QStringView sectionName) const;

    QString value(QStringView section, QStringView key, const QString& def = {}) const;
    bool contains(QStringView section, QStringView key) const;
    // Replaces the key's first line, or appends a line to the section (created at the end).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes every line of the key; true when there was one.
    bool removeValue(QStringView section, QStringView key);

    // Lines joined with CR LF.
    QString toText() const;
    bool save(const QString& path, Encoding encoding = Encoding::Utf8) const;

private:
    Section* findSection(QStringView name);
    static std::optional<QString> headerName(const QString& trimmedLine);

    std::vector<Section> sections_;
};

} // namespace kl::ini
