/*
 * Checks how a person's display name is built from its parts and when a stored name must survive a
 * write. Each test runs once per project language against a project database opened in SetUp(), so
 * the expected texts fork on english(). The first test hands name parts straight to the builder
 * and to its import counterpart. The second stores rows first and then asks which name a later
 * write of the same person would get.
 */
#include "database/persons/DisplayNames.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// English projects put the given name first, Russian ones the surname.
class DisplayNamesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { c.open(makeProject(dir.path(), QString::fromLatin1(GetParam()))); }
    qint64 person(const QString& sex, const QString& surn, const QString& givn, const QString& display,
                  const QString& marSurn = {})
    {
        // DISPLAY_NAME is written as given, without going through the builder, so a test can store
        // a word order that the template would not produce.
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, MIDN, MAR_SURN, DISPLAY_NAME, IS_LIFE) VALUES (?, ?, ?, '', ?, ?, 1)"),
               {{{}, sex}, {{}, surn}, {{}, givn}, {{}, marSurn}, {{}, display}});
        return c.lastInsertId();
    }
    bool english() const { return QLatin1String(GetParam()) == QLatin1String("en"); }
    // Declared before the connection on purpose: members are destroyed in reverse order, so the
    // connection goes away before the folder that holds its project.
    TempDir dir;
    db::Connection c;
};

TEST_P(DisplayNamesTest, BuiltByTheTemplateOfTheSex)
{
    const QString kedzior = english() ? QStringLiteral("Mathias Kedzior") : QStringLiteral("Kedzior Mathias");
    EXPECT_EQ(buildPersonDisplayName(c, QStringLiteral("M"), personNameParts(QStringLiteral("Kedzior"), QStringLiteral("Mathias"),
                                                                            {}, {}, {}, {}, {}, {})),
              kedzior);
    // A woman's birth surname stands in brackets unless it is her surname.
    const PersonNameParts anna = personNameParts(QStringLiteral("Kowal"), QStringLiteral("Anna"), {}, QStringLiteral("Nowak"), {},
                                                 {}, {}, {});
    // The fourth argument of personNameParts() is the birth surname. Nowak differs from Kowal, so
    // it is added in brackets at the end in both languages.
    EXPECT_EQ(buildPersonDisplayName(c, QStringLiteral("F"), anna),
              english() ? QStringLiteral("Anna Kowal (Nowak)") : QStringLiteral("Kowal Anna (Nowak)"));
    const PersonNameParts same = personNameParts(QStringLiteral("Kowal"), QStringLiteral("Anna"), {}, QStringLiteral("Kowal"), {},
                                                 {}, {}, {});
    EXPECT_EQ(buildPersonDisplayName(c, QStringLiteral("F"), same),
              english() ? QStringLiteral("Anna Kowal") : QStringLiteral("Kowal Anna"));
    // The file's own display text wins at an import.
    EXPECT_EQ(importedDisplayName(c, QStringLiteral("M"), anna, QStringLiteral("As Written")), QStringLiteral("As Written"));
    // With no display text from the file, the import falls back to the same name the builder
    // gives.
    EXPECT_EQ(importedDisplayName(c, QStringLiteral("M"), personNameParts(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), {}, {},
                                                                          {}, {}, {}, {}),
                                  {}),
              kedzior);
}

TEST_P(DisplayNamesTest, AWriteWithoutANameChangeKeepsTheStoredName)
{
    // Stored surname first, as older imports wrote it, whatever the template says.
    const qint64 warren = person(QStringLiteral("M"), QStringLiteral("Warner"), QStringLiteral("Warren W."),
                                 QStringLiteral("Warner Warren W."));
    // An empty stored name is not worth keeping, so this person gets a built one even though no
    // part changes.
    const qint64 nameless = person(QStringLiteral("M"), QStringLiteral("Warner"), QStringLiteral("Ann"), QString());
    const qint64 unknown = person(QStringLiteral("N"), QStringLiteral("Warner"), QStringLiteral("Kit"), QStringLiteral("Warner Kit"));
    // In a Russian project this equals the name stored for Warren, so only the English run can
    // tell a rebuilt name from a kept one.
    const QString built = english() ? QStringLiteral("Warren W. Warner") : QStringLiteral("Warner Warren W.");
    struct Case {
        const char* what;
        qint64 persId;
        const char* sex;
        const char* surn;
        const char* givn;
        bool withMarSurn;
        QString expected;
    };
    // The stored name is kept only while sex and name parts match the row. For example, "Warren
    // W." to "Warren" rebuilds it, and so does "Warner" to "WARNER", since the comparison is
    // case-sensitive.
    const Case cases[] = {
        {"unchanged", warren, "M", "Warner", "Warren W.", true, QStringLiteral("Warner Warren W.")},
        {"parts not given stay as stored", warren, "M", "Warner", "Warren W.", false, QStringLiteral("Warner Warren W.")},
        {"no sex and N share a template", unknown, "", "Warner", "Kit", true, QStringLiteral("Warner Kit")},
        {"given name changed", warren, "M", "Warner", "Warren", true,
         english() ? QStringLiteral("Warren Warner") : QStringLiteral("Warner Warren")},
        {"surname changed only in case", warren, "M", "WARNER", "Warren W.", true,
         english() ? QStringLiteral("Warren W. WARNER") : QStringLiteral("WARNER Warren W.")},
        {"sex changed", warren, "N", "Warner", "Warren W.", true, built},
        {"a new person", 0, "M", "Warner", "Warren W.", true, built},
        {"a person not stored", 999, "M", "Warner", "Warren W.", true, built},
        {"stored without a name", nameless, "M", "Warner", "Ann", true,
         english() ? QStringLiteral("Ann Warner") : QStringLiteral("Warner Ann")},
    };
    for (const Case& k : cases) {
        PersonNameParts parts{{QStringLiteral("SURN"), QString::fromUtf8(k.surn)}, {QStringLiteral("GIVN"), QString::fromUtf8(k.givn)},
                              {QStringLiteral("MIDN"), QString()}};
        // Leaving the key out is not the same as passing an empty part: a missing key says nothing
        // about the birth surname and must not count as a change.
        if (k.withMarSurn)
            parts.insert(QStringLiteral("MAR_SURN"), QString());
        EXPECT_EQ(keptOrBuiltDisplayName(c, k.persId, QString::fromLatin1(k.sex), parts), k.expected) << k.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DisplayNamesTest, ::testing::Values("en", "ru"));

} // namespace
} // namespace kl::test
