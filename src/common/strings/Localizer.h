#pragma once

#include "common/strings/LocRes.h"
#include "common/strings/TranslationFile.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kl {

// The program's localiser: reads the translation file, lists its languages and
// applies the active one to the named UI strings. After every change of the
// active language (a change to none included) it drops all translations, sets
// those of the new language and emits translated() once; windows re-caption
// themselves in their slot. Main thread only.
// The text of a named UI string in the language of a two-letter code ("EN",
// "RU", "UA"; see GetLangCode): the translation file's language of that code,
// else the built-in English text. For texts that stand beside a project's own
// words (its event type names) and so follow the project's language.
QString GetUIStringIn(LocRes key, const QString& langCode);

class Localizer : public QObject {
    Q_OBJECT
public:
    struct LanguageInfo {
        int localeId;
        QString name;
    };

    static Localizer& instance();
    // "KLLang.ini" beside the program.
    static QString defaultFilePath();

    // Reads a translation file and lists its languages. A missing or unreadable
    // file leaves no languages and returns false. The active language is kept
    // when the new file has its locale, else there is none.
    bool loadFile(const QString& path);
    // Forgets the file's languages (the active language becomes none).
    void clear();
    const QString& fileName() const { return fileName_; }

    int languageCount() const { return static_cast<int>(file_.languages().size()); }
    QList<LanguageInfo> languages() const;
    // The position of the active language, -1 when none.
    int languageIndex() const { return index_; }
    // The locale identifier of the active language, 0 when none.
    int localeId() const;
    // The translation of a key (its name, any case) in the file's language of
    // that locale, whether or not it is the active one; none when the file
    // has no such language or no such line.
    std::optional<QString> translationIn(int localeId, const QString& keyName) const;

    // A negative position means none; a position past the end means the last language.
    void setLanguageIndex(int index);
    // None when the file has no section for the locale.
    void setLanguageByLocale(int localeId);
    void setNoLanguage() { setLanguageIndex(-1); }
    // The language at program start: the stored language index (index minus one
    // is the position, 0 meaning none) when there is one, else the system's
    // language: 1033 keeps the built-in texts, any other locale is chosen when
    // the file has it.
    void applyStartLanguage(std::optional<int> storedLanguageIndex, int systemLocaleId);

    // The lines of the section "Custom Resource Strings", decoded like translations.
    const TranslationFile::Entries& customResourceStrings() const { return file_.customStrings(); }

Q_SIGNALS:
    // Emitted once after each translation pass.
    void translated();

private:
    explicit Localizer(QObject* parent = nullptr);
    void applyIndex(int index, bool force);
    void translate();

    QString fileName_;
    TranslationFile file_;
    int index_ = -1;
};

} // namespace kl
