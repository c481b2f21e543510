/*
 * Tests the table of built-in English texts and the translations laid over it. Constants such as
 * sMother serve as indexes into the table, so names, constants and rows must agree in number and
 * order. The tests write to one shared UIStringTable, which the fixture clears after each of them.
 */
#include "common/strings/LocResTable.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Every test leaves the table without translations.
class StringsTest : public testing::Test {
protected:
    // Runs even when a test ended early at a failed ASSERT, so its translations don't leak into
    // the next one.
    void TearDown() override { UIStringTable::instance().clearTranslations(); }
};

} // namespace

TEST_F(StringsTest, BuiltInTextsKeepTheirExactWording)
{
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
    EXPECT_EQ(GetUIString(sWarnPers2),
              QStringLiteral("Check the entered date of father's birth (%s) for %s (%s)\r\n"
                             "In the setting of min.age %s, max. %s"));
    // The two spaces before the quote belong to the text, as do the trailing space and the leading
    // "?" in the next two checks. Tidying them in the table fails this test.
    EXPECT_EQ(GetUIString(sWarnDelTemp), QStringLiteral("Do you really want to delete the template  \"%s\" ?"));
    EXPECT_EQ(GetUIString(sTempFileWarn), QStringLiteral("Template file not found: %s "));
    EXPECT_EQ(GetUIString(sWarnDelPersTxt1), QStringLiteral("? number of related families - %d"));
    EXPECT_EQ(GetUIString(sFileKLFilter), QStringLiteral("Kinloom Files (*.kldb)|*.kldb"));
    EXPECT_EQ(GetUIString(sCheckVersion),
              QStringLiteral("A new version %s of the program \"Kinloom\" is available for download. "
                             "Do you want to download the new version?"));
}

TEST_F(StringsTest, KeysAreCompleteAndUniqueIgnoringCase)
{
    // The 2,015 keys of the table and those added since for messages it lacked.
    EXPECT_GE(locres::count(), 2015);
    EXPECT_EQ(kLocResCount, locres::count());
    // Holds the keys in upper case, so two keys differing in case alone count as duplicates.
    QSet<QString> seen;
    for (int i = 0; i < locres::count(); ++i) {
        const QString key = QString::fromLatin1(locres::keyName(i));
        EXPECT_FALSE(seen.contains(key.toUpper())) << key.toStdString();
        seen.insert(key.toUpper());
        // Looks each key up in lower case and expects its own index back, which covers both the
        // case-blind search and the order of the rows.
        EXPECT_EQ(UIStringTable::instance().indexOfKey(key.toLower()), i);
    }
    // The constant is used as an index and must land on the row of its own name; a shifted row
    // would give other texts to the constants after it.
    EXPECT_EQ(QString::fromLatin1(locres::keyName(sSerialNo)), QStringLiteral("sSerialNo"));
    EXPECT_EQ(QString::fromLatin1(locres::keyName(sDirectory)), QStringLiteral("sDirectory"));
    EXPECT_EQ(UIStringTable::instance().indexOfKey(u"sNoSuchKey"), -1);
}

TEST_F(StringsTest, TranslationReplacesTextUntilCleared)
{
    auto& table = UIStringTable::instance();
    table.setTranslation(sMother, QStringLiteral("Мать"));
    // Even a null string counts as a translation that was set.
    table.setTranslation(sFather, QString());
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Мать"));
    // An empty translation reads empty, not English.
    EXPECT_EQ(GetUIString(sFather), QString());
    table.clearTranslations();
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Mother"));
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Father"));
}

TEST_F(StringsTest, ByTextFindsFirstTranslatedEntryWithThatEnglish)
{
    auto& table = UIStringTable::instance();
    // sWife1 and sWife share the English "Wife"; the first one set wins.
    table.setTranslation(sWife1, QStringLiteral("Жена (1)"));
    table.setTranslation(sWife, QStringLiteral("Жена"));
    EXPECT_EQ(GetUIStringByText(QStringLiteral("Wife")), QStringLiteral("Жена (1)"));
    // Letter case counts; untranslated or unknown texts come back unchanged.
    EXPECT_EQ(GetUIStringByText(QStringLiteral("wife")), QStringLiteral("wife"));
    // sMother has no translation in this test, so its English text comes back as it went in.
    EXPECT_EQ(GetUIStringByText(QStringLiteral("Mother")), QStringLiteral("Mother"));
    table.clearTranslations();
    EXPECT_EQ(GetUIStringByText(QStringLiteral("Wife")), QStringLiteral("Wife"));
}
