#pragma once

// The interface languages the program ships, for tests that look at a window
// or a text in each of them. Header only: the tests that include it link the
// localiser (the platform tests do not).
#include "common/strings/Localizer.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace kl::test {

// A language of the interface: its locale (0 for none, the program's own
// English) and a short name for traces and picture names.
struct InterfaceLanguage {
    int locale;
    const char* name;
    // "" for English, else "-" and the name: the end of a picture's name.
    std::string suffix() const { return locale ? std::string("-") + name : std::string(); }
};
inline constexpr InterfaceLanguage kEnglish{0, "en"};
inline constexpr InterfaceLanguage kRussian{1049, "ru"};
inline constexpr InterfaceLanguage kUkrainian{1058, "uk"};

// The built translation file ("KLLang.ini" beside the program) loaded for a
// scope; the interface is back to the program's own English at its end.
class ShippedLanguages {
public:
    ShippedLanguages()
        : loaded_(Localizer::instance().loadFile(binDir() + QStringLiteral("KLLang.ini")))
    {
        if (!loaded_)
            ADD_FAILURE() << "the translation file KLLang.ini was not read from " << binDir().toStdString();
    }
    ~ShippedLanguages() { Localizer::instance().setNoLanguage(); }
    ShippedLanguages(const ShippedLanguages&) = delete;
    ShippedLanguages& operator=(const ShippedLanguages&) = delete;

    bool loaded() const { return loaded_; }
    // Switches the interface to the language of a locale; 0: none.
    static void use(int locale)
    {
        if (locale)
            Localizer::instance().setLanguageByLocale(locale);
        else
            Localizer::instance().setNoLanguage();
    }

private:
    bool loaded_;
};

// Runs `body` once in each language (English, Russian, Ukrainian unless
// told), the language named in any failure; stops at a fatal failure and
// ends in English.
inline void inEachLanguage(const std::function<void(const InterfaceLanguage&)>& body,
                           std::initializer_list<InterfaceLanguage> languages = {kEnglish, kRussian, kUkrainian})
{
    ShippedLanguages shipped;
    if (!shipped.loaded())
        return;
    for (const InterfaceLanguage& language : languages) {
        SCOPED_TRACE(language.name);
        ShippedLanguages::use(language.locale);
        body(language);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace kl::test
