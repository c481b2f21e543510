/*
 * Turns the bytes of a translation file into a list of languages and a separate list of custom
 * strings. The file is split into sections, each decoded with the code page its name implies, and
 * the section name then decides where the entries go. Values pass through the same decoding in
 * both cases.
 */
#include "common/strings/TranslationFile.h"

#include "common/strings/LocaleTable.h"
#include "platform/ini/IniFile.h"
#include "platform/text/CodePage.h"

#include <QFile>
#include <QRegularExpression>

namespace kl {

namespace {

// The locale identifier a section name stands for, or 0 when it is no decimal number.
int sectionLocaleId(const QString& name)
{
    // Nine digits fit in an int (999999999), while ten may not, so longer names are refused before
    // the conversion.
    if (name.isEmpty() || name.size() > 9)
        return 0;
    for (QChar c : name) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return name.toInt();
}

QByteArray codePageForSection(const QString& name)
{
    return text::codePageName(LocaleTable::ansiCodePage(sectionLocaleId(name)));
}

} // namespace

QString TranslationFile::decodeValue(const QString& raw)
{
    static const QRegularExpression lineBreak(QStringLiteral(" \\\\[nN]"));
    QString text = raw;
    text.replace(lineBreak, QStringLiteral("\r\n"));
    // This must follow the line break step. Done first, it would turn space, backslash, backslash,
    // n into space, backslash, n, which would then be taken for a line break.
    text.replace(QStringLiteral("\\\\n"), QStringLiteral("\\n"));
    // A value of two characters or fewer has nothing between its enclosing characters.
    if (text.size() <= 2)
        return QString();
    return text.mid(1, text.size() - 2);
}

TranslationFile TranslationFile::fromBytes(const QByteArray& bytes)
{
    TranslationFile file;
    file.ok_ = true;
    const ini::IniFile ini = ini::IniFile::decode(bytes, codePageForSection);
    const auto& sections = ini.sections();
    for (size_t i = 1; i < sections.size(); ++i) {
        const auto& section = sections[i];
        if (section.name.compare(kCustomSection, Qt::CaseInsensitive) == 0) {
            for (auto& [key, value] : ini::IniFile::entries(section))
                file.custom_.emplace_back(key, decodeValue(value));
            continue;
        }
        const int id = sectionLocaleId(section.name);
        if (id == 0)
            continue;
        Language language;
        language.localeId = id;
        language.name = LocaleTable::displayName(id);
        for (auto& [key, value] : ini::IniFile::entries(section)) {
            const QString upper = key.toUpper();
            // Inserting into a QHash replaces an existing value, so this check is what lets the
            // first line of a key win, even when the two spellings differ in case.
            if (!language.values.contains(upper))
                language.values.insert(upper, decodeValue(value));
        }
        file.languages_.push_back(std::move(language));
    }
    return file;
}

TranslationFile TranslationFile::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TranslationFile{};
    return fromBytes(f.readAll());
}

} // namespace kl
