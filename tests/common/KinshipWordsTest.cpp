// The words of the direct line that charts and reports share, in the three
// shipped languages.
#include "common/names/KinshipWords.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kl;

namespace {

QString shippedFile()
{
    QString bin = qEnvironmentVariable("KL_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return bin + QStringLiteral("/KLLang.ini");
}

class KinshipWordsTest : public testing::Test {
protected:
    void TearDown() override { Localizer::instance().clear(); }
};

// The words of generations 1 to 4 and the numbered form from 5 on, of one
// language: ancestors man, woman, descendants man, woman.
struct Language {
    int locale; // 0: English
    const char* words[4][4];
    const char* numbered[4]; // "%1" stands for the number of "greats"
};

const Language kLanguages[] = {
    {0,
     {{"Father", "Mother", "Son", "Daughter"},
      {"Grandfather", "Grandmother", "Grandson", "Granddaughter"},
      {"Great-grandfather", "Great-grandmother", "Great-grandson", "Great-granddaughter"},
      {"Great-great-grandfather", "Great-great-grandmother", "Great-great-grandson", "Great-great-granddaughter"}},
     {"Great (%1) grandfather", "Great (%1) grandmother", "Great (%1) grandson", "Great (%1) granddaughter"}},
    {1049,
     {{"Отец", "Мать", "Сын", "Дочь"},
      {"Дедушка", "Бабушка", "Внук", "Внучка"},
      {"Прадедушка", "Прабабушка", "Правнук", "Правнучка"},
      {"Прапрадедушка", "Прапрабабушка", "Праправнук", "Праправнучка"}},
     {"Пра (%1) дедушка", "Пра (%1) бабушка", "Пра (%1) внук", "Пра (%1) внучка"}},
    {1058,
     {{"Батько", "Мати", "Син", "Донька"},
      {"Дідусь", "Бабуся", "Внук", "Внучка"},
      {"Прадідусь", "Прабабуся", "Правнук", "Правнучка"},
      {"Прапрадідусь", "Прапрабабуся", "Праправнук", "Праправнучка"}},
     {"Пра (%1) дідусь", "Пра (%1) бабуся", "Пра (%1) внук", "Пра (%1) внучка"}},
};

} // namespace

// Twelve generations up and down, both sexes, in each language: one "great"
// per generation past the grandparents, the same capitals and hyphens on
// both sides of the line.
TEST_F(KinshipWordsTest, TwelveGenerationsUpAndDownInEachLanguage)
{
    for (const Language& lang : kLanguages) {
        Localizer::instance().clear();
        if (lang.locale != 0) {
            ASSERT_TRUE(Localizer::instance().loadFile(shippedFile()));
            Localizer::instance().setLanguageByLocale(lang.locale);
        }
        for (int g = 1; g <= 12; ++g) {
            for (int column = 0; column < 4; ++column) {
                const bool up = column < 2;
                const QString sex = column % 2 == 0 ? QStringLiteral("M") : QStringLiteral("F");
                const QString expected = g <= 4 ? QString::fromUtf8(lang.words[g - 1][column])
                                                : QString::fromUtf8(lang.numbered[column]).arg(g - 2);
                EXPECT_EQ(lineageWord(up ? g : -g, sex), expected)
                    << lang.locale << " generation " << g << " column " << column;
            }
        }
        // Nobody of the line, or a person of neither sex, has no word.
        EXPECT_EQ(lineageWord(0, QStringLiteral("M")), QString());
        EXPECT_EQ(lineageWord(3, QStringLiteral("N")), QString());
        EXPECT_EQ(lineageWord(-3, QString()), QString());
    }
}

TEST_F(KinshipWordsTest, PartnersOfChildrenAndGrandchildren)
{
    EXPECT_EQ(descendantPartnerWord(-1, QStringLiteral("M")), QStringLiteral("Son-in-law"));
    EXPECT_EQ(descendantPartnerWord(-1, QStringLiteral("F")), QStringLiteral("Daughter-in-law"));
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("M")), QStringLiteral("Grandson-in-law"));
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("F")), QStringLiteral("Granddaughter-in-law"));
    EXPECT_EQ(descendantPartnerWord(-3, QStringLiteral("F")), QString());
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("N")), QString());
    ASSERT_TRUE(Localizer::instance().loadFile(shippedFile()));
    Localizer::instance().setLanguageByLocale(1049);
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("M")), QStringLiteral("Муж внучки"));
}
