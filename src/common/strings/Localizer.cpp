#include "common/strings/Localizer.h"

#include "platform/text/Format.h"

#include "common/strings/LocaleTable.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Paths.h"
#include "platform/text/InterfaceLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

namespace kl {

namespace {

// The toolkit's own button captions (message boxes, button boxes) in the
// interface language: the named UI strings, consulted before the toolkit's
// own translations so that a button says what the program's texts say.
class StandardButtonTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // The string table is the main thread's.
        if (!context || !sourceText || QThread::currentThread() != QCoreApplication::instance()->thread())
            return {};
        struct Text {
            const char* context;
            const char* source;
            LocRes key;
            const char* after; // appended to the translation
        };
        // The buttons of message boxes and button boxes, and the captions of
        // the file dialog and its list of files.
        static const Text kTexts[] = {
            {"QPlatformTheme", "&Yes", sYes, ""},       {"QPlatformTheme", "&No", sNo, ""},
            {"QPlatformTheme", "Cancel", sCancel, ""},  {"QPlatformTheme", "Close", sClose2, ""},
            {"QPlatformTheme", "Save", sSave, ""},      {"QPlatformTheme", "Open", sOpen, ""},
            {"QPlatformTheme", "Help", sHelp, ""},      {"QFileDialog", "Look in:", sFileDialogLookIn, ""},
            {"QFileDialog", "File &name:", sFileName, ":"}, {"QFileDialog", "Files of type:", sFileDialogTypes, ""},
            {"QFileDialog", "&Save", sSave, ""},        {"QFileDialog", "&Open", sOpen, ""},
            {"QFileSystemModel", "Name", sName, ""},    {"QFileSystemModel", "Size", sSize, ""},
            {"QFileSystemModel", "Type", sType, ""},    {"QFileSystemModel", "Date Modified", sModific, ""},
            {"QFileSystemModel", "Folder", sFolder, ""}, {"QAbstractFileIconProvider", "Folder", sFolder, ""},
        };
        for (const Text& t : kTexts) {
            if (qstrcmp(context, t.context) != 0 || qstrcmp(sourceText, t.source) != 0)
                continue;
            // Without a translation the toolkit keeps its own English caption.
            if (!UIStringTable::instance().hasTranslation(static_cast<int>(t.key)))
                return {};
            return GetUIString(t.key) + QLatin1String(t.after);
        }
        return {};
    }
};

// The toolkit's own texts (the file dialog's places, tips, menus and
// questions) in the interface language, from the toolkit's translations as
// the system has them; English where it has none. The named UI strings stay
// in front: the last translator installed is asked first.
void installToolkitTexts(int localeId)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QTranslator* toolkit = nullptr;
    static QTranslator* named = nullptr;
    if (toolkit) {
        QCoreApplication::removeTranslator(toolkit);
        delete toolkit;
        toolkit = nullptr;
    }
    if (localeId != 0 && localeId != 1033 && LocaleTable::isKnown(localeId)) {
        auto* t = new QTranslator(app);
        if (t->load(LocaleTable::locale(localeId), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(t);
            toolkit = t;
        } else {
            delete t;
        }
    }
    text::setInterfaceLocale(localeId != 0 && LocaleTable::isKnown(localeId) ? LocaleTable::locale(localeId)
                                                                             : QLocale(QLocale::English, QLocale::UnitedStates));
    if (!named)
        named = new StandardButtonTexts(app);
    else
        QCoreApplication::removeTranslator(named);
    QCoreApplication::installTranslator(named);
}

} // namespace

Localizer& Localizer::instance()
{
    // Never destroyed: windows may still disconnect from it during static destruction.
    static Localizer* localizer = new Localizer;
    return *localizer;
}

QString Localizer::defaultFilePath()
{
    return programDir() + QStringLiteral("KLLang.ini");
}

Localizer::Localizer(QObject* parent)
    : QObject(parent)
{
}

bool Localizer::loadFile(const QString& path)
{
    const int activeLocale = localeId();
    fileName_ = path;
    file_ = TranslationFile::load(path);
    int newIndex = -1;
    for (int i = 0; i < languageCount(); ++i) {
        if (activeLocale != 0 && file_.languages()[static_cast<size_t>(i)].localeId == activeLocale) {
            newIndex = i;
            break;
        }
    }
    // The same locale may now carry other texts, so its translations are set again.
    applyIndex(newIndex, newIndex >= 0);
    return file_.ok();
}

void Localizer::clear()
{
    fileName_.clear();
    file_ = TranslationFile{};
    applyIndex(-1, false);
}

QList<Localizer::LanguageInfo> Localizer::languages() const
{
    QList<LanguageInfo> list;
    for (const auto& language : file_.languages())
        list.append(LanguageInfo{language.localeId, language.name});
    return list;
}

int Localizer::localeId() const
{
    if (index_ < 0 || index_ >= languageCount())
        return 0;
    return file_.languages()[static_cast<size_t>(index_)].localeId;
}

std::optional<QString> Localizer::translationIn(int localeId, const QString& keyName) const
{
    for (const auto& language : file_.languages()) {
        if (language.localeId != localeId)
            continue;
        const auto it = language.values.constFind(keyName.toUpper());
        if (it != language.values.constEnd())
            return *it;
        return std::nullopt;
    }
    return std::nullopt;
}

void Localizer::setLanguageIndex(int index)
{
    if (index < 0)
        index = -1;
    else if (index >= languageCount())
        index = languageCount() - 1;
    applyIndex(index, false);
}

void Localizer::setLanguageByLocale(int localeId)
{
    int found = -1;
    for (int i = 0; i < languageCount(); ++i) {
        if (file_.languages()[static_cast<size_t>(i)].localeId == localeId) {
            found = i;
            break;
        }
    }
    applyIndex(found, false);
}

void Localizer::applyStartLanguage(std::optional<int> storedLanguageIndex, int systemLocaleId)
{
    if (storedLanguageIndex)
        setLanguageIndex(*storedLanguageIndex - 1);
    else if (systemLocaleId == 1033)
        setNoLanguage();
    else
        setLanguageByLocale(systemLocaleId);
}

void Localizer::applyIndex(int index, bool force)
{
    if (index == index_ && !force)
        return;
    index_ = index;
    translate();
}

void Localizer::translate()
{
    UIStringTable& table = UIStringTable::instance();
    table.clearTranslations();
    if (index_ >= 0) {
        const auto& values = file_.languages()[static_cast<size_t>(index_)].values;
        for (int pos = 0; pos < table.count(); ++pos) {
            const int entry = table.indexInKeyOrder(pos);
            auto it = values.constFind(table.keyName(entry).toUpper());
            // Texts are format patterns: a translation with other placeholders
            // than the English text would fail (or misfill) where it is used.
            if (it != values.constEnd() && text::samePlaceholders(table.englishText(entry), it.value()))
                table.setTranslation(entry, it.value());
        }
    }
    installToolkitTexts(localeId());
    Q_EMIT translated();
}

} // namespace kl
