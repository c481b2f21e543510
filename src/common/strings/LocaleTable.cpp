/*
 * Translates between Windows locale identifiers and Qt locales, and gives the ANSI code page and a
 * readable name for an identifier. One constant table holds the data. The lookups by identifier
 * share a linear search that reports an unknown identifier as null, and each caller turns that
 * null into its own fallback. The opposite direction, from a Qt locale to an identifier, walks the
 * table itself and depends on the order of the rows. Nothing here changes at run time, so the
 * methods can be called in any order.
 */
#include "common/strings/LocaleTable.h"

#include <array>

namespace kl {

namespace {

// One identifier with what it maps to. The low ten bits of a Windows identifier give the primary
// language and the bits above them the regional variant: 1031 is 1024 + 7 and 2055 is 2048 + 7, so
// both rows are German.
struct LocaleRow {
    int id;
    QLocale::Language language;
    QLocale::Territory territory;
    int codePage;
};

// The first row of each language is its primary identifier.
constexpr std::array kRows = {
    LocaleRow{1025, QLocale::Arabic, QLocale::SaudiArabia, 1256},
    LocaleRow{1026, QLocale::Bulgarian, QLocale::Bulgaria, 1251},
    LocaleRow{1027, QLocale::Catalan, QLocale::Spain, 1252},
    LocaleRow{1028, QLocale::Chinese, QLocale::Taiwan, 950},
    LocaleRow{1029, QLocale::Czech, QLocale::CzechRepublic, 1250},
    LocaleRow{1030, QLocale::Danish, QLocale::Denmark, 1252},
    LocaleRow{1031, QLocale::German, QLocale::Germany, 1252},
    LocaleRow{1032, QLocale::Greek, QLocale::Greece, 1253},
    LocaleRow{1033, QLocale::English, QLocale::UnitedStates, 1252},
    LocaleRow{1034, QLocale::Spanish, QLocale::Spain, 1252},
    LocaleRow{1035, QLocale::Finnish, QLocale::Finland, 1252},
    LocaleRow{1036, QLocale::French, QLocale::France, 1252},
    LocaleRow{1037, QLocale::Hebrew, QLocale::Israel, 1255},
    LocaleRow{1038, QLocale::Hungarian, QLocale::Hungary, 1250},
    LocaleRow{1039, QLocale::Icelandic, QLocale::Iceland, 1252},
    LocaleRow{1040, QLocale::Italian, QLocale::Italy, 1252},
    LocaleRow{1041, QLocale::Japanese, QLocale::Japan, 932},
    LocaleRow{1042, QLocale::Korean, QLocale::SouthKorea, 949},
    LocaleRow{1043, QLocale::Dutch, QLocale::Netherlands, 1252},
    LocaleRow{1044, QLocale::NorwegianBokmal, QLocale::Norway, 1252},
    LocaleRow{1045, QLocale::Polish, QLocale::Poland, 1250},
    LocaleRow{1046, QLocale::Portuguese, QLocale::Brazil, 1252},
    LocaleRow{1048, QLocale::Romanian, QLocale::Romania, 1250},
    LocaleRow{1049, QLocale::Russian, QLocale::Russia, 1251},
    LocaleRow{1050, QLocale::Croatian, QLocale::Croatia, 1250},
    LocaleRow{1051, QLocale::Slovak, QLocale::Slovakia, 1250},
    LocaleRow{1052, QLocale::Albanian, QLocale::Albania, 1250},
    LocaleRow{1053, QLocale::Swedish, QLocale::Sweden, 1252},
    LocaleRow{1054, QLocale::Thai, QLocale::Thailand, 874},
    LocaleRow{1055, QLocale::Turkish, QLocale::Turkey, 1254},
    LocaleRow{1057, QLocale::Indonesian, QLocale::Indonesia, 1252},
    LocaleRow{1058, QLocale::Ukrainian, QLocale::Ukraine, 1251},
    LocaleRow{1059, QLocale::Belarusian, QLocale::Belarus, 1251},
    LocaleRow{1060, QLocale::Slovenian, QLocale::Slovenia, 1250},
    LocaleRow{1061, QLocale::Estonian, QLocale::Estonia, 1257},
    LocaleRow{1062, QLocale::Latvian, QLocale::Latvia, 1257},
    LocaleRow{1063, QLocale::Lithuanian, QLocale::Lithuania, 1257},
    LocaleRow{1066, QLocale::Vietnamese, QLocale::Vietnam, 1258},
    LocaleRow{1071, QLocale::Macedonian, QLocale::Macedonia, 1251},
    LocaleRow{1087, QLocale::Kazakh, QLocale::Kazakhstan, 1251},
    LocaleRow{1092, QLocale::Tatar, QLocale::Russia, 1251},
    LocaleRow{2052, QLocale::Chinese, QLocale::China, 936},
    LocaleRow{2055, QLocale::German, QLocale::Switzerland, 1252},
    LocaleRow{2057, QLocale::English, QLocale::UnitedKingdom, 1252},
    LocaleRow{2060, QLocale::French, QLocale::Belgium, 1252},
    LocaleRow{2067, QLocale::Dutch, QLocale::Belgium, 1252},
    LocaleRow{2070, QLocale::Portuguese, QLocale::Portugal, 1252},
    LocaleRow{2073, QLocale::Russian, QLocale::Moldova, 1251},
    LocaleRow{3079, QLocale::German, QLocale::Austria, 1252},
    LocaleRow{3081, QLocale::English, QLocale::Australia, 1252},
    LocaleRow{3082, QLocale::Spanish, QLocale::Spain, 1252},
    LocaleRow{3084, QLocale::French, QLocale::Canada, 1252},
    LocaleRow{4105, QLocale::English, QLocale::Canada, 1252},
};

// Compares the identifiers row by row, so the order of the rows does not matter here. The pointer
// refers to the constant table and stays valid for the whole run; null means the identifier is not
// listed, which includes 0.
const LocaleRow* findRow(int id)
{
    for (const LocaleRow& row : kRows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

} // namespace

QLocale LocaleTable::locale(int localeId)
{
    const LocaleRow* row = findRow(localeId);
    return row ? QLocale(row->language, row->territory) : QLocale::c();
}

bool LocaleTable::isKnown(int localeId)
{
    return findRow(localeId) != nullptr;
}

int LocaleTable::ansiCodePage(int localeId)
{
    const LocaleRow* row = findRow(localeId);
    // The fallback is used in practice: the translation file asks with 0 for a section whose name
    // is not a number, and that section is then decoded as 1252.
    return row ? row->codePage : 1252;
}

QString LocaleTable::displayName(int localeId)
{
    const LocaleRow* row = findRow(localeId);
    if (!row)
        return QStringLiteral("<unknown>");
    // Each language by its own name, so that a user finds it in any interface.
    const QLocale locale(row->language, row->territory);
    // Qt returns an empty string where its locale data has no native name; the English names below
    // fill that gap, for language and territory separately.
    QString language = locale.nativeLanguageName();
    QString territory = locale.nativeTerritoryName();
    if (language.isEmpty())
        language = QLocale::languageToString(row->language);
    if (territory.isEmpty())
        territory = QLocale::territoryToString(row->territory);
    // Some languages write their own name in lower case ("русский"), so the first letter is raised
    // to make the list look even. The check for an empty name is needed because there would be no
    // first character to read.
    if (!language.isEmpty())
        language[0] = language.at(0).toUpper();
    return language + QStringLiteral(" (") + territory + u')';
}

// Finds the identifier in one pass: a row with the same language and territory wins at once,
// otherwise the first row of the language is used. German with Austria gives 3079, German with a
// territory that is not listed gives 1031, and a language without a row gives 1033. A caller
// therefore cannot tell an unlisted language from American English.
int LocaleTable::localeId(const QLocale& locale)
{
    const LocaleRow* firstOfLanguage = nullptr;
    for (const LocaleRow& row : kRows) {
        if (row.language != locale.language())
            continue;
        // Where two rows share language and territory, the earlier one is returned: Spanish in
        // Spain gives 1034, so 3082 converts to a Qt locale but does not come back from one.
        if (row.territory == locale.territory())
            return row.id;
        // Only the first row is remembered, so moving rows changes the result: Portuguese outside
        // Brazil and Portugal gives 1046 because that row stands before 2070.
        if (!firstOfLanguage)
            firstOfLanguage = &row;
    }
    return firstOfLanguage ? firstOfLanguage->id : 1033;
}

int LocaleTable::systemLocaleId()
{
    return localeId(QLocale::system());
}

} // namespace kl
