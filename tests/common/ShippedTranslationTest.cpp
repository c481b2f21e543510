/*
 * Checks the shipped translation file twice over: as raw bytes and key/value lines, and through
 * the localizer that the program's texts come from. The localizer tests share one Localizer
 * instance. Each loads the file, picks a language by locale id, compares the texts it reads with
 * wording written out in the test, and ends with clear() so that the next test starts in English.
 * The later tests add plural forms, where a count chooses one of the "|"-separated variants before
 * the placeholders are filled.
 */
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

// KL_BIN_DIR wins when it is set and not empty. Otherwise the file is looked for in a bin
// directory next to the one holding the test program: a program in /build/tests gives
// /build/tests/../bin/KLLang.ini. That fallback needs a living QCoreApplication, since
// applicationDirPath() depends on it.
QString shippedFile()
{
    QString bin = qEnvironmentVariable("KL_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return bin + QStringLiteral("/KLLang.ini");
}

// Returns the bytes undecoded, so the byte order mark is still there to be tested. A file that
// can't be opened gives an empty array and no error of its own; callers notice it by the size or
// by finding no lines.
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
    // Has to be an ASSERT: it ends the test before bytes[0] and bytes[1] are read from an array
    // that may be empty. The path is printed because a wrong directory is the likeliest cause.
    ASSERT_GE(bytes.size(), 2) << shippedFile().toStdString();
    // FF FE is the mark of little-endian UTF-16. The cast matters where char is signed: there the
    // byte 0xFF would read as -1 and not equal 255.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
}

// The placeholders of each "|"-separated form of a text (plural forms, whose
// number differs between languages; file filters).
static QSet<QStringList> placeholdersOfForms(const QString& text)
{
    // A set forgets how many forms there were and in which order, which lets an English text with
    // two forms equal a Russian one with three when they hold the same placeholders. Inside a form
    // the list keeps its order, so swapped placeholders still differ. A text without "|" counts as
    // a single form.
    QSet<QStringList> forms;
    // The parameter named text does not hide the namespace text in the call below, because a name
    // before "::" is looked up among namespaces and types, not variables.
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
        // Entries under a section without a name are neither checked nor counted.
        if (section.name.isEmpty())
            continue;
        for (const auto& [key, value] : ini::IniFile::entries(section)) {
            ++lines;
            // Adds the section and key to each failure reported in this round of the loop; the
            // checks below would otherwise not say which line they were about.
            SCOPED_TRACE(QString(section.name + u' ' + key).toStdString());
            const int index = table.indexOfKey(key);
            // An unknown key gives -1, which must not reach englishText() below, so the test stops
            // here.
            ASSERT_GE(index, 0) << "unknown key";
            // The size check is for a value that is one lone quote: it both starts and ends with a
            // quote, yet encloses nothing.
            EXPECT_TRUE(value.startsWith(u'"') && value.endsWith(u'"') && value.size() >= 2)
                << "value not in quotes";
            // Both sides go through the same splitting, the file's value after decodeValue() and
            // the English text as the table holds it.
            EXPECT_EQ(placeholdersOfForms(TranslationFile::decodeValue(value)),
                      placeholdersOfForms(table.englishText(index)));
        }
    }
    // Without this, a file that yielded no entries would pass, as no check in the loop would ever
    // run.
    EXPECT_GT(lines, 0);
}

// Each language spells the program's name its own way, the same in every
// text of that language.
TEST(ShippedTranslationTest, RussianAndUkrainianNameTheProgramInTheirOwnSpelling)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    const auto& table = UIStringTable::instance();
    // 1049 and 1058 are the Windows locale ids of Russian and Ukrainian. The id is read back after
    // each switch, so a language that was not taken up stops the test here instead of showing as
    // many wrong texts.
    loc.setLanguageByLocale(1049);
    ASSERT_EQ(loc.localeId(), 1049);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Кинлум"));
    EXPECT_EQ(GetUIString(sTraceSend), QStringLiteral("Отправить отчет"));
    loc.setLanguageByLocale(1058);
    ASSERT_EQ(loc.localeId(), 1058);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Кінлум"));
    // Walks the whole table while Ukrainian is active and searches for the Russian spelling. The
    // two names differ in one letter, "и" against "і", which is easily overlooked when a text is
    // copied from one language to the other.
    for (int i = 0; i < table.count(); ++i)
        EXPECT_FALSE(table.text(i).contains(QStringLiteral("Кинлум"))) << table.keyName(i).toStdString();
    loc.clear();
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
}

// Texts the program shows as they stand, in each shipped language.
TEST(ShippedTranslationTest, FixedTextsInEveryLanguage)
{
    // One key with its expected text in three languages. The Cyrillic literals are UTF-8 bytes,
    // hence the fromUtf8() where they are compared.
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
    // Pairs a locale id with the column of Case to compare: 0 is English, 1 Russian, 2 Ukrainian.
    for (const auto& [locale, column] : {std::pair{0, 0}, std::pair{1049, 1}, std::pair{1058, 2}}) {
        // Clearing first makes the English round run with no file loaded, so it tests the built-in
        // texts. The other rounds load the file again before choosing their language.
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
    // The file is loaded once for all rows. setNoLanguage() is used for English rather than
    // clear(), because the later rows switch to Russian and Ukrainian without loading again.
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    struct Case {
        int localeId; // 0: no translation (English)
        // Handed to pluralForm(), which is told the language by this code and not by locale id.
        // The two fields of a row must therefore name the same language: localeId decides the
        // text, lang decides the form.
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
        // GetUIString() returns all forms in one string, pluralForm() cuts out the one for the
        // count, and formatText() then puts the number in.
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
    // Each row holds a whole expected tag message but just a fragment of the date message, so the
    // rest of the date message can be reworded freely.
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
        // countedText() gets no language code, so the form has to follow the language set just
        // above. The count is passed twice: once to choose the form and once as the number to
        // print. The 7 is the line number.
        EXPECT_EQ(text::Format(countedText(sImportUnknownTag, c.count), {QStringLiteral("_X"), 7, c.count}),
                  QString::fromUtf8(c.tag));
        // A tag kept for the export is counted alike.
        const QString kept = text::Format(countedText(sImportKeptTag, c.count), {QStringLiteral("_X"), 7, c.count});
        EXPECT_TRUE(kept.startsWith(QString::fromUtf8(c.tag).section(QLatin1Char(')'), 0, 0) + QLatin1Char(')'))) << kept.toStdString();
        // A "|" left over would mean that the forms reached the user unsplit.
        EXPECT_FALSE(kept.contains(QLatin1Char('|'))) << kept.toStdString();
        // The arguments follow this text's own order: line, kept date text, count, reason.
        const QString date = text::Format(countedText(sImportDateKeptAsTextMany, c.count), {7, QStringLiteral("1890s"), c.count, QStringLiteral("why")});
        EXPECT_TRUE(date.contains(QString::fromUtf8(c.date))) << date.toStdString();
        EXPECT_FALSE(date.contains(QLatin1Char('|'))) << date.toStdString();
    }
    loc.clear();
}

// Every count text of the program, in each shipped language, over counts of
// every plural form: the words beside the number agree with it ("21 день",
// "22 дня", "25 дней"; "1 day", "2 days"), or the number stands after a
// colon where the noun takes no form of its own. The form a count takes is
// written out here, not asked of the code.
TEST(ShippedTranslationTest, EveryCountTextTakesTheFormOfItsNumber)
{
    // Loaded once; the language loop further down only switches between no language and the two
    // loaded ones.
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    // The counts and the two strings of form letters below are read by the same index, so a new
    // count needs a letter in both. Index 4 is 11, 'm' in the Slavic string; index 5 is 21, 'o'.
    const qint64 counts[] = {0, 1, 2, 5, 11, 21, 22, 25, 101};
    // The form of each count above: 'o' one, 'f' few, 'm' many.
    const char* const slavicForms = "mofmmofmo";
    // English uses 'o' for 1 alone: 21 and 101, singular in the Slavic string, are 'm' here. No
    // 'f' occurs, so the few column of the English words is never read.
    const char* const englishForms = "mommmmmmm";
    // Fragments, not whole texts: they are searched for in the finished message. They hold just
    // enough words around the number to show its agreement.
    struct Words {
        const char* one;
        const char* few;
        const char* many;
    };
    struct Case {
        // Rows with three keys test countedKey(), which picks among separate texts. Rows that
        // repeat one key leave the choice to the "|" forms inside that text.
        LocRes one, few, many; // one key for all counts, or the three keys of a count's forms
        // The letters stand in the order in which the text takes its arguments: "sn" fills a name
        // first and then the count, "ns" the other way round. With "nn" or "nnnn" the same count
        // goes into each place.
        const char* args;      // the placeholders: 'n' the count, 's' a text
        Words en, ru, uk;      // what the text holds for each form, %1 the count
    };
    // Where a language has the same words in all three columns, the noun doesn't follow the
    // number: it stands before a colon, or is an abbreviation such as "с" for seconds.
    const Case cases[] = {
        {sInDays2, sInDays, sInDays3, "n",
         {"After %1 day", "After %1 days", "After %1 days"},
         {"Через %1 день", "Через %1 дня", "Через %1 дней"},
         {"Через %1 день", "Через %1 дні", "Через %1 днів"}},
        {sWarnPers14, sWarnPers15, sWarnPers16, "ns",
         {"already has %1 person with", "already %1 people in", "already %1 people in"},
         {"именем: %1.", "именем: %1.", "именем: %1."},
         {"ім'ям: %1.", "ім'ям: %1.", "ім'ям: %1."}},
        {sLivingNotLiving, sLivingNotLiving, sLivingNotLiving, "n",
         {"%1 person is marked", "%1 persons are marked", "%1 persons are marked"},
         {"%1 персона отмечена как живущая", "%1 персоны отмечены как живущие", "%1 персон отмечены как живущие"},
         {"%1 особу позначено як живу", "%1 особи позначено як живих", "%1 осіб позначено як живих"}},
        {sSaveAsCellsCut, sSaveAsCellsCut, sSaveAsCellsCut, "n",
         {"%1 cell was longer", "%1 cells were longer", "%1 cells were longer"},
         {"%1 ячейка длиннее", "%1 ячейки длиннее", "%1 ячеек длиннее"},
         {"%1 клітинка довша", "%1 клітинки довші", "%1 клітинок довші"}},
        {sImportBadLinesMore, sImportBadLinesMore, sImportBadLinesMore, "n",
         {"%1 more line that is not a GEDCOM line was", "%1 more lines that are not GEDCOM lines were",
          "%1 more lines that are not GEDCOM lines were"},
         {"%1 строка не в формате GEDCOM пропущена", "%1 строки не в формате GEDCOM пропущены",
          "%1 строк не в формате GEDCOM пропущено"},
         {"%1 рядок не у форматі", "%1 рядки не у форматі", "%1 рядків не у форматі"}},
        {sYearsLater, sYearsLater, sYearsLater, "n",
         {"%1 year later", "%1 years later", "%1 years later"},
         {"Прошло лет: %1", "Прошло лет: %1", "Прошло лет: %1"},
         {"Минуло років: %1", "Минуло років: %1", "Минуло років: %1"}},
        {sWarnDyna14, sWarnDyna14, sWarnDyna14, "ns",
         {"is already %1 genus with", "are already %1 genera with", "are already %1 genera with"},
         {"названием: %1.", "названием: %1.", "названием: %1."},
         {"назвою: %1.", "назвою: %1.", "назвою: %1."}},
        {sWarnFam2, sWarnFam2, sWarnFam2, "n",
         {"has %1 family with", "has %1 families with", "has %1 families with"},
         {"супругами: %1.", "супругами: %1.", "супругами: %1."},
         {"подружжям: %1.", "подружжям: %1.", "подружжям: %1."}},
        {sWarnEvenType5, sWarnEvenType5, sWarnEvenType5, "n",
         {"in %1 event.", "in %1 events.", "in %1 events."},
         {"событиях: %1.", "событиях: %1.", "событиях: %1."},
         {"подіях: %1.", "подіях: %1.", "подіях: %1."}},
        {sImportMediaMissingCount, sImportMediaMissingCount, sImportMediaMissingCount, "n",
         {"%1 media file not found; the document is", "%1 media files not found; the documents are",
          "%1 media files not found; the documents are"},
         {"медиафайлов: %1;", "медиафайлов: %1;", "медиафайлов: %1;"},
         {"медіафайлів: %1;", "медіафайлів: %1;", "медіафайлів: %1;"}},
        {sEmptyPagesLeftOut, sEmptyPagesLeftOut, sEmptyPagesLeftOut, "n",
         {"%1 empty page left out", "%1 empty pages left out", "%1 empty pages left out"},
         {"страниц: %1", "страниц: %1", "страниц: %1"},
         {"сторінок: %1", "сторінок: %1", "сторінок: %1"}},
        {sOfficeStalled, sOfficeStalled, sOfficeStalled, "ns",
         {"for %1 second while", "for %1 seconds while", "for %1 seconds while"},
         {"дольше %1 с при", "дольше %1 с при", "дольше %1 с при"},
         {"понад %1 с під", "понад %1 с під", "понад %1 с під"}},
        {sWarnDelProject2, sWarnDelProject2, sWarnDelProject2, "sn",
         {"contains %1 file.", "contains %1 files.", "contains %1 files."},
         {"файлов: %1.", "файлов: %1.", "файлов: %1."},
         {"файлів: %1.", "файлів: %1.", "файлів: %1."}},
        {sSiteBuilt, sSiteBuilt, sSiteBuilt, "nnnn",
         {"Persons: %1, families: %1, events: %1, documents: %1.", "Persons: %1, families: %1, events: %1, documents: %1.",
          "Persons: %1, families: %1, events: %1, documents: %1."},
         {"Персон: %1, семей: %1, событий: %1, документов: %1.", "Персон: %1, семей: %1, событий: %1, документов: %1.",
          "Персон: %1, семей: %1, событий: %1, документов: %1."},
         {"Осіб: %1, родин: %1, подій: %1, документів: %1.", "Осіб: %1, родин: %1, подій: %1, документів: %1.",
          "Осіб: %1, родин: %1, подій: %1, документів: %1."}},
        {sTableGroupTooLarge, sTableGroupTooLarge, sTableGroupTooLarge, "nn",
         {"Rows in the list: %1;", "Rows in the list: %1;", "Rows in the list: %1;"},
         {"Строк в списке: %1;", "Строк в списке: %1;", "Строк в списке: %1;"},
         {"Рядків у списку: %1;", "Рядків у списку: %1;", "Рядків у списку: %1;"}},
    };
    const struct {
        int localeId; // 0: no translation (English)
        const char* forms;
        // A pointer to a member of Case: it names the column to read, so one loop serves the three
        // languages. c.*language.words then yields that language's Words for the row.
        const Words Case::*words;
    } languages[] = {{0, englishForms, &Case::en}, {1049, slavicForms, &Case::ru}, {1058, slavicForms, &Case::uk}};
    for (const auto& language : languages) {
        if (language.localeId)
            loc.setLanguageByLocale(language.localeId);
        else
            loc.setNoLanguage();
        for (const Case& c : cases) {
            for (size_t i = 0; i < std::size(counts); ++i) {
                const qint64 n = counts[i];
                const char form = language.forms[i];
                const Words& words = c.*language.words;
                // For 22 in Russian the letter is 'f', so the first row gives "Через %1 дня" and,
                // after arg(), "Через 22 дня". arg() replaces each %1 in the string, which is why
                // the four numbers of sSiteBuilt can share one marker.
                const QString expected =
                    QString::fromUtf8(form == 'o' ? words.one : form == 'f' ? words.few : words.many).arg(n);
                QStringList args;
                for (const char* a = c.args; *a; ++a)
                    args << (*a == 'n' ? QString::number(n) : QStringLiteral("X"));
                // Three steps: countedKey() picks one of the row's keys for n, countedText() the
                // form inside that key's text, and formatText() fills in the arguments. An error
                // in any of them shows as a missing fragment below.
                const QString text = formatText(countedText(countedKey(n, c.one, c.few, c.many), n), args);
                EXPECT_TRUE(text.contains(expected)) << language.localeId << ' ' << n << ": " << text.toStdString()
                                                     << "\n  wanted: " << expected.toStdString();
                EXPECT_FALSE(text.contains(QLatin1Char('|'))) << text.toStdString();
            }
        }
    }
    loc.clear();
}
