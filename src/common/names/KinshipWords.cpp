/*
 * Turns a person's place in the family into words: a signed distance along the direct line, a
 * descendant's partner, or a child's tie to its family. Line words come from two tables of four
 * generations, with a numbered form beyond them, and pass through a caller's string source or the
 * interface language. Partner words are looked up in the interface language at once. The two tie
 * functions return string keys instead, so the caller does the lookup.
 */
#include "common/names/KinshipWords.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"

namespace kl {

namespace {

struct Words {
    LocRes man, woman;
};

// Words by generation, 1 to 4; from 5 on the numbered form.
constexpr Words kAncestors[] = {
    {LocRes::sFather, LocRes::sMother},
    {LocRes::sGrandFather4, LocRes::sGrandMother2},
    {LocRes::sGreatGrandFatherL1, LocRes::sGreateGrandMotherL1},
    {LocRes::sGrandGrandFather, LocRes::sGrandGrandMother},
};
constexpr Words kAncestorsNumbered{LocRes::sGrandFatherNumber, LocRes::sGrandMotherNumber};
constexpr Words kDescendants[] = {
    {LocRes::sSon, LocRes::sDaughter1},
    {LocRes::sGrandSon, LocRes::sGrandDaughter},
    {LocRes::sGreatGrandSonL1, LocRes::sGreatGrandDaughterL1},
    {LocRes::sGreatGreatGrandson, LocRes::sGreatGreatGranddaughter},
};
constexpr Words kDescendantsNumbered{LocRes::sGreatGrandSonNumber, LocRes::sGreatGrandDaughterNumber};
// Must equal the row count of both tables: lineageWord tests the distance against this number
// alone before it indexes them.
constexpr int kNamedGenerations = 4;

// Some languages' words begin in lower case: a card and a heading both
// start with a capital.
QString capitalised(QString word)
{
    // Indexing an empty string is not allowed, and a string source may yield one.
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

} // namespace

QString lineageWord(int generations, const QString& sex, const KinshipStrings& words)
{
    const bool man = sex == QLatin1String("M");
    // Turning 0 away here also keeps the table index g - 1 from becoming -1.
    if (generations == 0 || (!man && sex != QLatin1String("F")))
        return {};
    const bool up = generations > 0;
    // For -2, g is 2, and row 1 of kDescendants gives the grandson or granddaughter.
    const int g = up ? generations : -generations;
    if (g <= kNamedGenerations) {
        const Words& w = (up ? kAncestors : kDescendants)[g - 1];
        return capitalised(words(man ? w.man : w.woman));
    }
    const Words& w = up ? kAncestorsNumbered : kDescendantsNumbered;
    // The number counts the generations beyond the grandparent or grandchild: a distance of 5
    // shows 3.
    return capitalised(formatText(words(man ? w.man : w.woman), {QString::number(g - 2)}));
}

QString lineageWord(int generations, const QString& sex)
{
    return lineageWord(generations, sex, [](LocRes key) { return GetUIString(key); });
}

QString descendantPartnerWord(int generations, const QString& partnerSex)
{
    const bool man = partnerSex == QLatin1String("M");
    if (!man && partnerSex != QLatin1String("F"))
        return {};
    // Distances are negative here as in lineageWord, so an ancestor's partner gets no word. The
    // text keeps the string table's own capitals.
    if (generations == -1)
        return GetUIString(man ? LocRes::sSonInLaw : LocRes::sDaughterInLaw);
    if (generations == -2)
        return GetUIString(man ? LocRes::sGrandSonInLaw : LocRes::sGrandDaughterInLaw);
    return {};
}

std::optional<LocRes> childTieWord(int tie, const QString& sex)
{
    // Column of the word arrays below. A sex other than "M" and "F" takes the neutral child's word
    // in column 2, where lineageWord would return nothing.
    const int who = sex == QLatin1String("M") ? 0 : sex == QLatin1String("F") ? 1 : 2;
    switch (tie) {
    case kTieAdopted: {
        const LocRes words[] = {LocRes::sSonAdoptive, LocRes::sDauAdoptive, LocRes::sChildAdoptive};
        return words[who];
    }
    case kTieFoster: {
        const LocRes words[] = {LocRes::sSonFoster, LocRes::sDauFoster, LocRes::sChildFoster};
        return words[who];
    }
    case kTieSealing: {
        const LocRes words[] = {LocRes::sSonSealing, LocRes::sDauSealing, LocRes::sChildSealing};
        return words[who];
    }
    case kTieStep: {
        const LocRes words[] = {LocRes::sSonStep, LocRes::sDauStep, LocRes::sChildStep};
        return words[who];
    }
    // These ties have one word for both sexes, taken from childTieName so that the two functions
    // agree.
    case kTieUnknown:
    case kTiePrivate:
    case kTieRelated:
        return childTieName(tie);
    // kTieNatural ends here too, along with numbers outside the enum.
    default:
        return std::nullopt;
    }
}

std::optional<LocRes> childTieName(int tie)
{
    switch (tie) {
    case kTieNatural: return LocRes::sNativeChild;
    case kTieAdopted: return LocRes::sAdopChild;
    case kTieFoster: return LocRes::sFosterChild;
    case kTieSealing: return LocRes::sSealingChild;
    case kTieStep: return LocRes::sStepChild;
    case kTieUnknown: return LocRes::sChildTieUnknown;
    case kTiePrivate: return LocRes::sChildTiePrivate;
    case kTieRelated: return LocRes::sChildTieRelated;
    default: return std::nullopt;
    }
}

} // namespace kl
