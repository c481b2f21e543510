#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace kl {

// The translation file ("KLLang.ini") as the localiser reads it: one language
// per section named by a decimal Windows locale identifier, in file order; the
// section "Custom Resource Strings" is kept apart and translates nothing;
// sections with other names are skipped.
class TranslationFile {
public:
    static inline const QString kCustomSection = QStringLiteral("Custom Resource Strings");

    struct Language {
        int localeId = 0;
        QString name;
        // Upper-cased key -> decoded value; the first line of a key wins.
        QHash<QString, QString> values;
    };
    using Entries = std::vector<std::pair<QString, QString>>;

    // An unreadable or missing file gives no languages; ok() tells them apart.
    static TranslationFile load(const QString& path);
    static TranslationFile fromBytes(const QByteArray& bytes);

    bool ok() const { return ok_; }
    const std::vector<Language>& languages() const { return languages_; }
    const Entries& customStrings() const { return custom_; }

    // A value as the file writes it, turned into text: space, backslash, n (n in
    // either case) becomes CR LF; then backslash, backslash, n becomes backslash,
    // n; then the enclosing first and last characters are dropped.
    static QString decodeValue(const QString& raw);

private:
    bool ok_ = false;
    std::vector<Language> languages_;
    Entries custom_;
};

} // namespace kl
