/*
 * Checks how BuildDisplayName joins a name out of a template, which is an ordered list of items,
 * and a row of values keyed by the items' codes. The template decides order, decoration and the
 * text for empty values; the row only supplies values. An optional mode settles what happens when
 * the surname (SURN) and the birth surname (MAR_SURN) are the same. The later tests cover empty
 * values, trimming, and a surname that already contains the birth surname.
 */
#include "common/names/DisplayName.h"

#include <gtest/gtest.h>

#include <string>

using namespace kl;

namespace {

// Each item holds a code, a prefix, a suffix and the text to use when the value is empty. Only the
// birth surname is decorated here, so the parentheses in a result show that this item was printed.
QList<TNameItem> surnBirthGiven()
{
    return {{QStringLiteral("SURN"), {}, {}, {}},
            {QStringLiteral("MAR_SURN"), QStringLiteral("("), QStringLiteral(")"), {}},
            {QStringLiteral("GIVN"), {}, {}, {}}};
}

// An empty mode stands for a template that sets none, which must read like mode 0.
struct ModeCase {
    std::optional<int> mode;
    const char* birthSurname;
    const char* expected;
};

} // namespace

// Surname "Иванов", given "Пётр"; the birth surname equal to or different from the surname.
TEST(DisplayName, SurnameModeAgainstBirthSurname)
{
    // The mode only matters when both surnames are equal: 1 drops the surname and keeps the birth
    // surname in its parentheses, 2 drops the birth surname, and any other value tried, or none,
    // keeps both. With different surnames every mode gives the same name.
    const ModeCase cases[] = {ModeCase{0, "Иванов", "Иванов (Иванов) Пётр"},
                      ModeCase{1, "Иванов", "(Иванов) Пётр"},
                      ModeCase{2, "Иванов", "Иванов Пётр"},
                      ModeCase{-1, "Иванов", "Иванов (Иванов) Пётр"},
                      ModeCase{std::nullopt, "Иванов", "Иванов (Иванов) Пётр"},
                      ModeCase{0, "Петрова", "Иванов (Петрова) Пётр"},
                      ModeCase{1, "Петрова", "Иванов (Петрова) Пётр"},
                      ModeCase{2, "Петрова", "Иванов (Петрова) Пётр"},
                      ModeCase{-1, "Петрова", "Иванов (Петрова) Пётр"},
                      ModeCase{std::nullopt, "Петрова", "Иванов (Петрова) Пётр"},
                      // case matters: "иванов" is another text
                      ModeCase{1, "иванов", "Иванов (иванов) Пётр"}};
    for (const ModeCase& c : cases) {
        // -99 marks an absent mode in the failure message; it cannot be confused with the -1 that
        // is also tested.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode.value_or(-99) << ", birth surname " << c.birthSurname);
        const QHash<QString, QString> row{{QStringLiteral("SURN"), QStringLiteral("Иванов")},
                                          {QStringLiteral("MAR_SURN"), QString::fromUtf8(c.birthSurname)},
                                          {QStringLiteral("GIVN"), QStringLiteral("Пётр")}};
        EXPECT_EQ(BuildDisplayName(surnBirthGiven(), row, c.mode), QString::fromUtf8(c.expected));
    }
}

TEST(DisplayName, ModeOneWithoutBirthSurnameItemSkipsAnEmptySurnameAndItsEmptyText)
{
    const QList<TNameItem> items{{QStringLiteral("SURN"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("?")},
                                 {QStringLiteral("GIVN"), {}, {}, {}}};
    // The row holds a birth surname on purpose. If it were read, it would differ from the empty
    // surname, and mode 1 would then print "[?]".
    const QHash<QString, QString> noSurname{{QStringLiteral("GIVN"), QStringLiteral("Анна")},
                                            {QStringLiteral("MAR_SURN"), QStringLiteral("Орлова")}};
    // The template lacks MAR_SURN, so the row's birth surname is not read: both count as empty.
    EXPECT_EQ(BuildDisplayName(items, noSurname, 1), QStringLiteral("Анна"));
    // Mode 0 compares nothing, so the empty surname is printed as its empty-value text, with
    // prefix and suffix around it.
    EXPECT_EQ(BuildDisplayName(items, noSurname, 0), QStringLiteral("[?] Анна"));
    const QHash<QString, QString> withSurname{{QStringLiteral("SURN"), QStringLiteral("Орлова")},
                                              {QStringLiteral("GIVN"), QStringLiteral("Анна")}};
    // A filled surname differs from the birth surname, which counts as empty, so mode 1 keeps it.
    EXPECT_EQ(BuildDisplayName(items, withSurname, 1), QStringLiteral("[Орлова] Анна"));
}

TEST(DisplayName, EmptyValues)
{
    // Only the middle name has an empty-value text. An empty SURN or GIVN therefore vanishes with
    // its decoration and leaves no separating blank, while an empty MIDN still prints "<N.N.>",
    // even for an empty row.
    const QList<TNameItem> items{{QStringLiteral("SURN"), {}, {}, {}},
                                 {QStringLiteral("GIVN"), QStringLiteral("<"), QStringLiteral(">"), {}},
                                 {QStringLiteral("MIDN"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("N.N.")}};
    struct {
        QHash<QString, QString> row;
        QString expected;
    } cases[] = {
        // the example: no middle name, no empty text, no blank at the end
        {{{QStringLiteral("SURN"), QStringLiteral("Smith")}, {QStringLiteral("GIVN"), QStringLiteral("John")}},
         QStringLiteral("Smith <John> <N.N.>")},
        // empty without an empty-value text drops its prefix and suffix too
        {{{QStringLiteral("SURN"), QStringLiteral("Smith")}, {QStringLiteral("MIDN"), QStringLiteral("Lee")}},
         QStringLiteral("Smith <Lee>")},
        {{}, QStringLiteral("<N.N.>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildDisplayName(items, c.row, 0), c.expected);
}

TEST(DisplayName, OnlyBlanksAtTheEndsAreTrimmed)
{
    // The joined text is two blanks, "Smith", the separating blank, the prefix blank and "John".
    // Trimming removes the first two; the pair in the middle remains.
    const QHash<QString, QString> row{{QStringLiteral("SURN"), QStringLiteral("Smith")},
                                      {QStringLiteral("GIVN"), QStringLiteral("John")}};
    // a prefix ending in a blank gives two blanks inside; they stay
    const QList<TNameItem> blanks{{QStringLiteral("SURN"), QStringLiteral("  "), {}, {}},
                                  {QStringLiteral("GIVN"), QStringLiteral(" "), {}, {}}};
    EXPECT_EQ(BuildDisplayName(blanks, row, 0), QStringLiteral("Smith  John"));
    // tabs at the ends are not blanks
    const QList<TNameItem> tabs{{QStringLiteral("SURN"), QStringLiteral("\t"), {}, {}},
                                {QStringLiteral("GIVN"), {}, QStringLiteral("\t"), {}}};
    EXPECT_EQ(BuildDisplayName(tabs, row, 0), QStringLiteral("\tSmith John\t"));
    // An empty template gives an empty name even though the row has values.
    EXPECT_EQ(BuildDisplayName({}, row, 0), QString());
}

// A surname written with the birth surname in parentheses ("Miller (Baker)",
// birth surname "Baker") already shows it: the name reads once, as written,
// whatever the template's mode; another birth surname is still shown.
TEST(DisplayName, BirthSurnameInTheSurnameIsShownOnce)
{
    // The birth surname directly follows the surname, so a repeated one would read "Miller (Baker)
    // (Baker)".
    const QList<TNameItem> givenFirst{{QStringLiteral("GIVN"), {}, {}, {}},
                                      {QStringLiteral("MIDN"), {}, {}, {}},
                                      {QStringLiteral("SURN"), {}, {}, {}},
                                      {QStringLiteral("MAR_SURN"), QStringLiteral("("), QStringLiteral(")"), {}}};
    struct Case {
        const char* surname;
        const char* birthSurname;
        std::optional<int> mode;
        const char* expected;
    };
    // The birth surname item is dropped when the surname contains it in parentheses. This match
    // ignores case ("baker" finds "(Baker)"), unlike the equality test of the modes. The
    // parentheses are required: "Bakerson" merely begins with "Baker", so the birth surname is
    // still added. In mode 1 the surname stays, because "Miller (Baker)" as a whole does not equal
    // "Baker".
    const Case cases[] = {
        {"Miller (Baker)", "Baker", 0, "Anna Maria Miller (Baker)"},
        {"Miller (Baker)", "Baker", 1, "Anna Maria Miller (Baker)"},
        {"Miller (Baker)", "Baker", 2, "Anna Maria Miller (Baker)"},
        {"Miller (Baker)", "baker", std::nullopt, "Anna Maria Miller (Baker)"},
        {"Miller (Baker)", "Smith", 0, "Anna Maria Miller (Baker) (Smith)"},
        {"Miller", "Baker", 0, "Anna Maria Miller (Baker)"},
        {"Bakerson", "Baker", 0, "Anna Maria Bakerson (Baker)"},
    };
    for (const Case& c : cases) {
        // The middle std::string is needed because two plain character pointers cannot be added.
        SCOPED_TRACE(c.surname + std::string(" / ") + c.birthSurname);
        const QHash<QString, QString> row{{QStringLiteral("GIVN"), QStringLiteral("Anna")},
                                          {QStringLiteral("MIDN"), QStringLiteral("Maria")},
                                          {QStringLiteral("SURN"), QString::fromUtf8(c.surname)},
                                          {QStringLiteral("MAR_SURN"), QString::fromUtf8(c.birthSurname)}};
        EXPECT_EQ(BuildDisplayName(givenFirst, row, c.mode), QString::fromUtf8(c.expected));
    }
}
