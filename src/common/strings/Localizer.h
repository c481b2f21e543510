#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

namespace kl {

// The translation file "KLLang.ini": one section per language, named by its
// Windows locale id, lines "key="text"". The localiser holds the languages,
// the active one, and after every change of it re-reads the translations and
// emits translated().
class Localizer : public QObject {
    Q_OBJECT
public:
    struct Language {
        int localeId = 0;
        QString name;
        QHash<QString, QString> lines; // upper-cased key -> text
    };

    static Localizer& instance();

    // Loads the file; false when it cannot be read.
    bool loadFile(const QString& path);
    void clear();
    bool isActive() const { return active_; }
    void setActive(bool on) { active_ = on; }

    const QVector<Language>& languages() const { return languages_; }
    int languageIndex() const { return current_; }
    // -1: built-in texts; past the end: the last language.
    void setLanguageIndex(int index);
    // The language of a locale id; none when the file lacks it.
    void setLanguageByLocale(int localeId);
    // The locale id of the active language, 1033 when none.
    int currentLocaleId() const;

    // The translation of an entry key, or a null string.
    QString translation(const QString& key) const;

Q_SIGNALS:
    void translated();

private:
    QVector<Language> languages_;
    int current_ = -1;
    bool active_ = false;
};

// The system's display name of a Windows locale id ("<unknown>" when unknown).
QString localeDisplayName(int localeId);
// The Windows locale id of a Qt locale (1033 for "C").
int windowsLocaleId(const class QLocale& locale);

} // namespace kl
