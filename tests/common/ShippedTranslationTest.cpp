#include "common/strings/CountedText.h"
#include "common/strings/FormatText.h"
#include "common/strings/Localizer.h"
#include "common/strings/TranslationFile.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Format.h"

#include <QCoreApplication>
#include <QFile>

#include <QSet>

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

QByteArray readShipped()
{
    QFile f(shippedFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

TEST(ShippedTranslationTest, IsUtf16WithBom)
{
    const QByteArray bytes = readShipped();
    ASSERT_GE(bytes.size(), 2) << shippedFile().toStdString();
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
}

// The placeholders of each "|"-separated form of a text (plural forms, whose
// number differs between languages; file filters).
static QSet<QStringList> placeholdersOfForms(const QString& text)
{
    QSet<QStringList> forms;
    for (const QString& form : text.split(u'|'))
        forms.insert(text::formatPlaceholders(form));
    return forms;
}

// Every line names a key of the table and keeps the English placeholders, in
// order, in each of its forms.
TEST(ShippedTranslationTest, LinesNameKnownKeysAndKeepPlaceholders)
{
    const ini::IniFile file = ini::IniFile::decode(readShipped(), {});
    const auto& table = UIStringTable::instance();
    int lines = 0;
    for (const auto& section : file.sections()) {
        if (section.name.isEmpty())
            continue;
        for (const auto& [key, value] : ini::IniFile::entries(section)) {
            ++lines;
            SCOPED_TRACE(QString(section.name + u' ' + key).toStdString());
            const int index = table.indexOfKey(key);
            ASSERT_GE(index, 0) << "unknown key";
            EXPECT_TRUE(value.startsWith(u'"') && value.endsWith(u'"') && value.size() >= 2)
                << "value not in quotes";
            EXPECT_EQ(placeholdersOfForms(TranslationFile::decodeValue(value)),
                      placeholdersOfForms(table.englishText(index)));
        }
    }
    EXPECT_GT(lines, 0);
}

TEST(ShippedTranslationTest, RussianAndUkrainianNameTheProgramAlike)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    loc.setLanguageByLocale(1049);
    ASSERT_EQ(loc.localeId(), 1049);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Кинлум"));
    EXPECT_EQ(GetUIString(sTraceSend), QStringLiteral("Отправить отчет"));
    loc.setLanguageByLocale(1058);
    ASSERT_EQ(loc.localeId(), 1058);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Кинлум"));
    loc.clear();
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
}

// Texts the program shows as they stand, in each shipped language.
TEST(ShippedTranslationTest, FixedTextsInEveryLanguage)
{
    struct Case {
        LocRes key;
        const char* en;
        const char* ru;
        const char* uk;
    };
    const Case cases[] = {
        {sWarnSour1, "This source can not be deleted because it is already used in the documents.",
         "Источник нельзя удалить, так как он уже используется в документах.",
         "Джерело не можна видалити, оскільки воно вже використовується в документах."},
        {sWarnSour3, "This source can not be deleted because it is already used in the family.",
         "Источник нельзя удалить, так как он уже используется в семье.",
         "Джерело не можна видалити, оскільки воно вже використовується в родині."},
        {sWarnSour4, "This source can not be deleted because it is already used in the person events.",
         "Источник нельзя удалить, так как он уже используется в событиях персон.",
         "Джерело не можна видалити, оскільки воно вже використовується в подіях персон."},
        {sWarnSour5, "This source can not be deleted because it is already used in the person facts.",
         "Источник нельзя удалить, так как он уже используется в фактах персон.",
         "Джерело не можна видалити, оскільки воно вже використовується у фактах персон."},
        {sWarnSour6, "This source can not be deleted because it is already used in the persons.",
         "Источник нельзя удалить, так как он уже используется в персонах.",
         "Джерело не можна видалити, оскільки воно вже використовується у персонах."},
        {sWarnSour7, "This source can not be deleted because it is already used in the places.",
         "Источник нельзя удалить, так как он уже используется в местах.",
         "Джерело не можна видалити, оскільки воно вже використовується у місцях."},
        {sWarnLinkSelf, "A person cannot be their own parent, child or partner.",
         "Персона не может быть своим собственным родителем, ребенком или партнером.",
         "Особа не може бути своїм власним батьком, дитиною чи партнером."},
        {sWarnLinkNoPerson, "The person to link is not in the project.", "Связываемой персоны нет в проекте.",
         "Особи, яку треба зв'язати, немає в проєкті."},
    };
    auto& loc = Localizer::instance();
    for (const auto& [locale, column] : {std::pair{0, 0}, std::pair{1049, 1}, std::pair{1058, 2}}) {
        loc.clear();
        if (locale != 0) {
            ASSERT_TRUE(loc.loadFile(shippedFile()));
            loc.setLanguageByLocale(locale);
            ASSERT_EQ(loc.localeId(), locale);
        }
        for (const Case& c : cases) {
            const char* expected = column == 0 ? c.en : column == 1 ? c.ru : c.uk;
            EXPECT_EQ(GetUIString(c.key), QString::fromUtf8(expected)) << locale << ' ' << expected;
        }
    }
    loc.clear();
}

// The report's progress line counts persons in the plural form each language
// asks for.
TEST(ShippedTranslationTest, PersonsWrittenTakeTheirPluralForm)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    struct Case {
        int localeId; // 0: no translation (English)
        const char* lang;
        qint64 count;
        const char* expected;
    } cases[] = {
        {0, "EN", 0, "Building the report: 0 persons written"},
        {0, "EN", 1, "Building the report: 1 person written"},
        {0, "EN", 21, "Building the report: 21 persons written"},
        {1049, "RU", 1, "Построение отчёта: записана 1 персона"},
        {1049, "RU", 3, "Построение отчёта: записаны 3 персоны"},
        {1049, "RU", 12, "Построение отчёта: записано 12 персон"},
        {1049, "RU", 21, "Построение отчёта: записана 21 персона"},
        {1049, "RU", 104, "Построение отчёта: записаны 104 персоны"},
        {1049, "RU", 111, "Построение отчёта: записано 111 персон"},
        {1058, "UA", 1, "Побудова звіту: записано 1 особу"},
        {1058, "UA", 22, "Побудова звіту: записано 22 особи"},
        {1058, "UA", 0, "Побудова звіту: записано 0 осіб"},
        {1058, "UA", 14, "Побудова звіту: записано 14 осіб"},
    };
    for (const Case& c : cases) {
        if (c.localeId)
            loc.setLanguageByLocale(c.localeId);
        else
            loc.setNoLanguage();
        EXPECT_EQ(formatText(pluralForm(GetUIString(sReportBuilding), c.count, QString::fromLatin1(c.lang)),
                             {QString::number(c.count)}),
                  QString::fromUtf8(c.expected))
            << c.count << ' ' << c.lang;
    }
    loc.clear();
}

// Counts in the import's list take the form each language asks for: "2 раза",
// never "2 раз".
TEST(ShippedTranslationTest, ImportCountsTakeTheirPluralForm)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    struct Case {
        int localeId; // 0: no translation (English)
        qint64 count;
        const char* tag;  // sImportUnknownTag
        const char* date; // the count's words in sImportDateKeptAsTextMany
    } cases[] = {
        {0, 2, "Tag _X (line 7, 2 times) was not imported", "(2 times)"},
        {0, 21, "Tag _X (line 7, 21 times) was not imported", "(21 times)"},
        {1049, 2, "Тег _X (строка 7, 2 раза) не загружен", "(2 раза)"},
        {1049, 5, "Тег _X (строка 7, 5 раз) не загружен", "(5 раз)"},
        {1049, 12, "Тег _X (строка 7, 12 раз) не загружен", "(12 раз)"},
        {1049, 21, "Тег _X (строка 7, 21 раз) не загружен", "(21 раз)"},
        {1049, 24, "Тег _X (строка 7, 24 раза) не загружен", "(24 раза)"},
        {1058, 3, "Тег _X (рядок 7, 3 рази) не завантажено", "(3 рази)"},
        {1058, 11, "Тег _X (рядок 7, 11 разів) не завантажено", "(11 разів)"},
        {1058, 101, "Тег _X (рядок 7, 101 раз) не завантажено", "(101 раз)"},
    };
    for (const Case& c : cases) {
        if (c.localeId)
            loc.setLanguageByLocale(c.localeId);
        else
            loc.setNoLanguage();
        EXPECT_EQ(text::Format(countedText(sImportUnknownTag, c.count), {QStringLiteral("_X"), 7, c.count}),
                  QString::fromUtf8(c.tag));
        const QString date = text::Format(countedText(sImportDateKeptAsTextMany, c.count), {7, QStringLiteral("1890s"), c.count});
        EXPECT_TRUE(date.contains(QString::fromUtf8(c.date))) << date.toStdString();
        EXPECT_FALSE(date.contains(QLatin1Char('|'))) << date.toStdString();
    }
    loc.clear();
}
