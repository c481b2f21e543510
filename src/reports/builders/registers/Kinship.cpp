#include "reports/builders/registers/Kinship.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/datasets/DateAccess.h"
#include "reports/builders/ReportHelpers.h"

namespace kl {

namespace {

struct DegreeWords {
    LocRes generation2;
    LocRes base;
    LocRes oneWord;
};

QString degreeWord(int g, const QString& sex, const QString& lang, const ReportWords& words, const DegreeWords& man,
                   const DegreeWords& woman)
{
    if (g <= 1 || (sex != QLatin1String("M") && sex != QLatin1String("F")))
        return {};
    const DegreeWords& w = sex == QLatin1String("M") ? man : woman;
    if (g == 2)
        return words(w.generation2);
    if (g == 3)
        return words(w.base);
    const QString pra = words(LocRes::sPra);
    const bool spanish = lang == QLatin1String("ES");
    const bool italian = lang == QLatin1String("IT");
    if (g == 4)
        return spanish || italian ? words(w.oneWord) : AddGreatPrefix(words(w.base), 1, pra);
    if (italian)
        return AddGreatPrefix(words(w.oneWord), g - 4, pra);
    return AddGreatPrefix(words(w.base), g - 3, pra);
}

ReportWords interfaceWords()
{
    return [](LocRes key) { return GetUIString(key); };
}

} // namespace

QString AddGreatPrefix(const QString& word, int count, const QString& pra)
{
    return (count > 0 ? pra.repeated(count) : QString()) + word;
}

QString ancestorDegreeWord(int generation, const QString& sex, const QString& langCode, const ReportWords& words)
{
    return degreeWord(generation, sex, langCode, words,
                      {LocRes::sFatherL1, LocRes::sGrandFather, LocRes::sGreatGrandFatherL1},
                      {LocRes::sMotherL1, LocRes::sGrandMother, LocRes::sGreateGrandMotherL1});
}

QString descendantDegreeWord(int generation, const QString& sex, const QString& langCode, const ReportWords& words)
{
    return degreeWord(generation, sex, langCode, words,
                      {LocRes::sSonL1, LocRes::sGrandSon, LocRes::sGreatGrandSonL1},
                      {LocRes::sDaughter, LocRes::sGrandDaughter, LocRes::sGreatGrandDaughterL1});
}

QString AncestorDegreeWord(int generation, const QString& sex)
{
    return ancestorDegreeWord(generation, sex, GetLangCode(), interfaceWords());
}

QString DescendantDegreeWord(int generation, const QString& sex)
{
    return descendantDegreeWord(generation, sex, GetLangCode(), interfaceWords());
}

QString lifeLineText(const LifeLineRow& row, const QDate& today, const ReportWords& words)
{
    const bool woman = row.sex == QLatin1String("F");
    const QString q = QStringLiteral("?");
    QString line = words(woman ? LocRes::sBornFemale : LocRes::sBornMale) + QStringLiteral(": ")
        + (row.birthDate ? h(*row.birthDate) : q) + QStringLiteral(", ");
    if (row.isLife) {
        // No birth date reads as year 0, which gives no age.
        const int years = datasets::yearsSince(row.y1, row.m1, row.d1, today);
        line += words(LocRes::sAge) + QStringLiteral(": ") + (years > 0 ? QString::number(years) : q);
    } else {
        line += words(woman ? LocRes::sDiedFemale : LocRes::sDiedMale) + QStringLiteral(": ")
            + (row.deadDate ? h(*row.deadDate) : q);
    }
    if (row.dynastyName)
        line += QStringLiteral(", ") + words(LocRes::sDyna) + QStringLiteral(": ") + h(*row.dynastyName);
    return line;
}

QString LifeLineText(const LifeLineRow& row)
{
    return lifeLineText(row, dateClockToday(), interfaceWords());
}

} // namespace kl
