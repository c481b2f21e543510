// An 8-bit file is read in the code page it is written in: the one it names,
// that of its language, or the one whose letters its bytes spell; never the
// machine's. What was chosen is said, and another may be chosen.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "exchange/import/CodePageChoice.h"
#include "exchange/import/GedcomReader.h"
#include "platform/text/CodePage.h"

#include <QBuffer>

namespace kl::test {

namespace {

using gedcom::CharsetReason;

// A small file in the style of a desktop program's export, `%CHAR%` and
// `%LANG%` standing for its header lines and `%NAMES%` for its persons.
QString westernFile(const QString& charLines, const QString& langLine)
{
    // The letters outside ASCII here (é, ñ, £, ë, ü, ö) exist in CP1252, CP437 and Macintosh Roman
    // alike, so one text can be written in any of the three without losing a letter. Both
    // arguments bring their own line ends and may be empty.
    return QStringLiteral("0 HEAD\n1 SOUR FAMILYTOOL\n2 VERS 14.0\n2 NAME Family Tool for Windows\n1 DEST GED55\n"
                          "1 DATE 5 MAR 2024\n%1%21 GEDC\n2 VERS 5.5\n2 FORM LINEAGE-LINKED\n"
                          "0 @I1@ INDI\n1 NAME John C. /Frémont/\n1 BIRT\n2 DATE 21 JAN 1813\n"
                          "2 PLAC La Coruña, Galicia, España\n1 NOTE Paid £5.99 for the certificate\n"
                          "0 @I2@ INDI\n1 NAME Zoë /Müller-Lüdenscheidt/\n1 RESI\n2 PLAC Göteborg, Sverige\n0 TRLR\n")
        .arg(charLines, langLine);
}

QString cyrillicFile(const QString& charLines, const QString& langLine)
{
    return QStringLiteral("0 HEAD\n1 SOUR FAMILYTOOL\n%1%2"
                          "0 @I1@ INDI\n1 NAME Иван Петрович /Сидоров/\n1 BIRT\n2 PLAC Москва, Россия\n"
                          "1 NOTE Записано в метрической книге\n"
                          "0 @I2@ INDI\n1 NAME Ольга /Щербакова/\n1 RESI\n2 PLAC Тверь\n0 TRLR\n")
        .arg(charLines, langLine);
}

QString centralFile(const QString& charLines, const QString& langLine)
{
    // The NOTE holds the nine Polish letters with marks (ż, ó, ł, ć, ę, ś, ą, ź, ń). CP1250 has
    // them, while CP1252 has ó but neither ł nor ę, which is what lets the letters alone point to
    // CP1250.
    return QStringLiteral("0 HEAD\n1 SOUR FAMILYTOOL\n%1%2"
                          "0 @I1@ INDI\n1 NAME Wojciech /Wróblewski/\n1 BIRT\n2 PLAC Łódź, Polska\n"
                          "1 NOTE Zażółć gęślą jaźń\n0 @I2@ INDI\n1 NAME Grzegorz /Brzęczyszczykiewicz/\n0 TRLR\n")
        .arg(charLines, langLine);
}

QString nordicFile(const QString& charLines)
{
    // ø and Ø exist in CP850 but not in CP437, so a reader that took IBMPC for CP437 and passed
    // over the VERS line would get other letters here and fail.
    return QStringLiteral("0 HEAD\n1 SOUR FAMILYTOOL\n%1"
                          "0 @I1@ INDI\n1 NAME Bjørn /Østergaard/\n1 BIRT\n2 PLAC Århus, Danmark\n0 TRLR\n")
        .arg(charLines);
}

QByteArray in(const QString& text, const char* codePage)
{
    return text::encodeCodePage(text, codePage);
}

// The values of the NAME, PLAC and NOTE rows of decoded bytes.
QStringList valuesRead(const QString& text)
{
    // Goes through the same row reader for decoded and for original text, so a difference between
    // two lists comes from the decoding. The level is not looked at: the header's 2 NAME row is
    // taken along with the persons' names.
    QStringList out;
    for (const gedcom::GedcomRow& r : gedcom::readGedcomRows(text).rows)
        if (r.tag == QLatin1String("NAME") || r.tag == QLatin1String("PLAC") || r.tag == QLatin1String("NOTE"))
            out << r.value.toString();
    return out;
}

QStringList valuesOfText(const QString& text)
{
    return valuesRead(text);
}

} // namespace

// Each text is encoded as written[i] says and then read twice, once from bytes in memory and once
// through an open device; both must come to the same code page. The in-memory run also checks the
// reason and the decoded values.
TEST(CodePage, EachFileIsReadInItsOwnCodePage)
{
    const QString lang = QStringLiteral("1 LANG %1\n");
    struct Case {
        const char* name;
        QString text;      // the file as its program meant it
        QByteArray bytes;  // as it was written
        // The name the choice must report, which need not be the name the bytes were made with:
        // the last case is written in CP1251 and reported as WINDOWS-1251, as its CHAR line spells
        // it.
        const char* codePage;
        CharsetReason reason;
    };
    const QString en = lang.arg(QStringLiteral("English"));
    // The first two cases have the same letters, and the added LANG English moves the reason from
    // Letters to Language. The two Western ASCII cases have the same text and are told apart by
    // their bytes, CP1252 against CP437. IBM WINDOWS stays CP437 although LANG English stands
    // beside it. This array and written share their index, so a case put in the middle needs its
    // page at the same place there.
    const Case cases[] = {
        {"ANSI, Western, no LANG", westernFile(QStringLiteral("1 CHAR ANSI\n"), {}), {}, "CP1252", CharsetReason::Letters},
        {"ANSI, Western, LANG English", westernFile(QStringLiteral("1 CHAR ANSI\n"), en), {}, "CP1252", CharsetReason::Language},
        {"ANSI, Cyrillic, no LANG", cyrillicFile(QStringLiteral("1 CHAR ANSI\n"), {}), {}, "CP1251", CharsetReason::Letters},
        {"ANSI, Cyrillic, LANG Russian", cyrillicFile(QStringLiteral("1 CHAR ANSI\n"), lang.arg(QStringLiteral("Russian"))), {},
         "CP1251", CharsetReason::Language},
        {"ANSI, Cyrillic, header 2 LANG", cyrillicFile(QStringLiteral("1 CHAR ANSI\n"), QStringLiteral("1 SUBM @U1@\n2 LANG Ukrainian\n")),
         {}, "CP1251", CharsetReason::Language},
        {"ANSI, Central European, no LANG", centralFile(QStringLiteral("1 CHAR ANSI\n"), {}), {}, "CP1250", CharsetReason::Letters},
        {"ANSI, Central European, LANG Polish", centralFile(QStringLiteral("1 CHAR ANSI\n"), lang.arg(QStringLiteral("Polish"))), {},
         "CP1250", CharsetReason::Language},
        {"IBMPC, Western", westernFile(QStringLiteral("1 CHAR IBMPC\n"), {}), {}, "CP437", CharsetReason::Declared},
        {"IBM WINDOWS, Western", westernFile(QStringLiteral("1 CHAR IBM WINDOWS\n"), en), {}, "CP437", CharsetReason::Declared},
        {"IBM DOS, Western", westernFile(QStringLiteral("1 CHAR IBM DOS\n"), {}), {}, "CP437", CharsetReason::Declared},
        {"IBMPC, version 850", nordicFile(QStringLiteral("1 CHAR IBMPC\n2 VERS 850\n")), {}, "CP850", CharsetReason::Declared},
        {"MACINTOSH, Western", westernFile(QStringLiteral("1 CHAR MACINTOSH\n"), {}), {}, "MACINTOSH", CharsetReason::Declared},
        {"ASCII with 8-bit bytes of Windows", westernFile(QStringLiteral("1 CHAR ASCII\n"), {}), {}, "CP1252", CharsetReason::Letters},
        {"ASCII with 8-bit bytes of DOS", westernFile(QStringLiteral("1 CHAR ASCII\n"), {}), {}, "CP437", CharsetReason::Letters},
        {"ASCII with 8-bit Cyrillic, LANG Russian", cyrillicFile(QStringLiteral("1 CHAR ASCII\n"), lang.arg(QStringLiteral("Russian"))),
         {}, "CP1251", CharsetReason::Language},
        {"says UTF-8, is Western", westernFile(QStringLiteral("1 CHAR UTF-8\n"), {}), {}, "CP1252", CharsetReason::NotUtf8},
        {"says UTF-8, is Cyrillic", cyrillicFile(QStringLiteral("1 CHAR UTF-8\n"), {}), {}, "CP1251", CharsetReason::NotUtf8},
        {"says nothing, is Western", westernFile({}, {}), {}, "CP1252", CharsetReason::NotUtf8},
        {"says UTF-8 and is", westernFile(QStringLiteral("1 CHAR UTF-8\n"), en), {}, "UTF-8", CharsetReason::Declared},
        {"a code page by its name", cyrillicFile(QStringLiteral("1 CHAR WINDOWS-1251\n"), {}), {}, "WINDOWS-1251",
         CharsetReason::Declared},
    };
    // How each file was written.
    const char* const written[] = {"CP1252", "CP1252", "CP1251", "CP1251", "CP1251", "CP1250", "CP1250", "CP437", "CP437", "CP437",
                                   "CP850",  "MACINTOSH", "CP1252", "CP437", "CP1251", "CP1252", "CP1251", "CP1252", "UTF-8",
                                   "CP1251"};
    // Catches a case without a page or a page without a case, but not two entries swapped.
    static_assert(std::size(written) == std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QByteArray bytes = std::strcmp(written[i], "UTF-8") == 0 ? c.text.toUtf8() : in(c.text, written[i]);
        // The empty second argument means that the user chose nothing; TheUsersChoiceWins passes a
        // code page there.
        const gedcom::DecodedText d = gedcom::decodeGedcom(bytes, {});
        EXPECT_EQ(d.choice.codePage, QString::fromLatin1(c.codePage)) << c.name;
        EXPECT_EQ(d.choice.reason, c.reason) << c.name;
        EXPECT_EQ(valuesRead(d.text), valuesOfText(c.text)) << c.name;
        // Read from an open file, as the import reads it, the same.
        QByteArray copy = bytes;
        // QBuffer works on the array it is given and does not own it, so it gets a copy that can
        // be changed and that outlives it.
        QBuffer file(&copy);
        file.open(QIODevice::ReadOnly);
        gedcom::GedcomRowReader reader(file, {}, {}, 64);
        EXPECT_EQ(reader.charset().codePage, QString::fromLatin1(c.codePage)) << c.name;
    }
}

TEST(CodePage, LanguagesNameTheirWindowsCodePage)
{
    // Covers English names with a large or small first letter, two-letter codes and a code with a
    // region. An unknown or empty language must give an empty name rather than a default page.
    const std::pair<const char*, const char*> cases[] = {
        {"English", "CP1252"}, {"french", "CP1252"}, {"de", "CP1252"},      {"en-US", "CP1252"},
        {"Russian", "CP1251"}, {"Ukrainian", "CP1251"}, {"ru", "CP1251"}, {"Polish", "CP1250"},
        {"Czech", "CP1250"},   {"Greek", "CP1253"},   {"Klingon", ""},     {"", ""},
    };
    for (const auto& [language, page] : cases)
        EXPECT_EQ(gedcom::windowsCodePageOfLanguage(QString::fromUtf8(language)), QString::fromLatin1(page)) << language;
}

// A UTF-8 file read piece by piece whose bytes stop being UTF-8 far after
// its beginning is read whole in the code page its letters spell; one with
// a single broken byte among many letters stays UTF-8.
TEST(CodePage, ALargeFileIsCheckedToItsEnd)
{
    // Plain ASCII, the same bytes in UTF-8 and CP1252, so nothing in these records decides between
    // the two.
    QString body;
    // Numbers start at 10 so that no record takes the tail's @I1@. A record has at least 37 bytes
    // (13 for the INDI line of @I10@, 24 for its NAME line), so 3000 of them come to more than
    // 111000.
    for (int i = 0; i < 3000; ++i)
        body += QStringLiteral("0 @I%1@ INDI\n1 NAME Person%1 /Smith/\n").arg(i + 10);
    const QString tail = QStringLiteral("0 @I1@ INDI\n1 NAME John C. /Frémont/\n2 PLAC La Coruña\n0 TRLR\n");
    const QString head = QStringLiteral("0 HEAD\n1 CHAR UTF-8\n");
    // é becomes the byte E9, which in UTF-8 would open a sequence of three bytes; the m after it
    // cannot continue one, so the file stops being UTF-8 here and not before.
    const QByteArray western = head.toUtf8() + body.toUtf8() + in(tail, "CP1252");
    ASSERT_GT(western.size(), 70000);
    QByteArray copy = western;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    gedcom::GedcomRowReader reader(file, {}, {}, 4096);
    // No record has been asked for yet, so the bytes at the end must already have been looked at
    // when the choice is given.
    EXPECT_EQ(reader.charset().codePage, QStringLiteral("CP1252"));
    EXPECT_EQ(reader.charset().reason, CharsetReason::NotUtf8);
    std::vector<gedcom::GedcomRow> record;
    QStringList names;
    while (reader.next(record))
        for (const gedcom::GedcomRow& r : record)
            if (r.tag == QLatin1String("NAME") && r.value.contains(QLatin1String("John")))
                names << r.value.toString();
    EXPECT_EQ(names, QStringList{QStringLiteral("John C. /Frémont/")});

    // ë, ü, ö and Å are four well-formed two-byte sequences against the single byte FF, which
    // UTF-8 does not use. The space after \xff also ends the escape; a hexadecimal digit there
    // would be taken into it.
    QByteArray damaged = head.toUtf8() + QStringLiteral("0 @I1@ INDI\n1 NAME Zoë /Müller/\n2 PLAC Göteborg, Århus\n").toUtf8()
                         + "0 @I2@ INDI\n1 NAME Bad\xff /Byte/\n0 TRLR\n";
    const gedcom::DecodedText d = gedcom::decodeGedcom(damaged, {});
    EXPECT_EQ(d.choice.codePage, QStringLiteral("UTF-8"));
    EXPECT_TRUE(valuesRead(d.text).contains(QStringLiteral("Zoë /Müller/")));
}

// The user's choice wins over the file's words, but not over a file that is
// the UTF-8 it says it is.
TEST(CodePage, TheUsersChoiceWins)
{
    // Left to itself this file is read in CP1252 because of LANG English, as the table in the
    // first test shows, so CP1251 can come only from the choice.
    const QByteArray ansi = in(westernFile(QStringLiteral("1 CHAR ANSI\n"), QStringLiteral("1 LANG English\n")), "CP1252");
    const gedcom::DecodedText chosen = gedcom::decodeGedcom(ansi, QStringLiteral("CP1251"));
    EXPECT_EQ(chosen.choice.reason, CharsetReason::Chosen);
    // The byte E9 is é in CP1252 and й in CP1251, hence Frйmont.
    EXPECT_TRUE(valuesRead(chosen.text).contains(QStringLiteral("John C. /Frйmont/")));
    const QByteArray utf8 = westernFile(QStringLiteral("1 CHAR UTF-8\n"), {}).toUtf8();
    const gedcom::DecodedText kept = gedcom::decodeGedcom(utf8, QStringLiteral("CP1251"));
    EXPECT_EQ(kept.choice.codePage, QStringLiteral("UTF-8"));
    EXPECT_TRUE(valuesRead(kept.text).contains(QStringLiteral("John C. /Frémont/")));
}

// Gives these tests a suite name of their own: googletest does not let TEST and TEST_F share one,
// and CodePage is already used with TEST.
class CodePageImport : public ImportFixture {};

// The whole way: a US program's ANSI export without LANG is imported with
// its letters, the finish list says how it was read, the names show it, the
// export writes the same letters; read again in another code page, as the
// user may choose, it says so.
TEST_F(CodePageImport, AnAnsiFileComesThroughWithItsLetters)
{
    const QByteArray bytes = in(westernFile(QStringLiteral("1 CHAR ANSI\n"), {}), "CP1252");
    const gedcom::ImportResult r = import(bytes);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.charset.codePage, QStringLiteral("CP1252"));
    // rows joins the columns with a bar. The given name is expected as John alone; the C. is
    // looked for in r.names and in the exported NAME line below.
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN FROM PERS ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("John|Frémont"), QStringLiteral("Zoë|Müller-Lüdenscheidt")}));
    EXPECT_TRUE(r.lines.contains(QStringLiteral(
        "The file says CHAR ANSI; it was read in code page 1252 (Western), whose letters its text spells best")))
        << r.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.names.mid(0, 2), (QStringList{QStringLiteral("John C. Frémont"), QStringLiteral("Zoë Müller-Lüdenscheidt")}));

    exchange::ExportOptions eo;
    eo.target = dir->file(QStringLiteral("again.ged"));
    ASSERT_TRUE(exchange::ExportGedcom(target, eo));
    QFile f(eo.target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export is read back as UTF-8, so the letters match only if it writes UTF-8, whatever
    // page the import came from.
    const QString out = QString::fromUtf8(f.readAll());
    for (const char* line : {"1 NAME John C. /Frémont/", "La Coruña", "£5.99", "1 NAME Zoë /Müller-Lüdenscheidt/", "Göteborg"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line;

    gedcom::ImportOptions again;
    again.codePage = QStringLiteral("CP1251");
    const gedcom::ImportResult other = import(bytes, &again, QStringLiteral("Other"));
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SURN FROM PERS ORDER BY PERS_ID")).toString(), QStringLiteral("Frйmont"));
    EXPECT_TRUE(other.lines.contains(QStringLiteral("The file was read in code page 1251 (Cyrillic), as chosen")));
}

// A file that names its code page or is UTF-8 lists nothing about it.
TEST_F(CodePageImport, ADeclaredCodePageListsNothing)
{
    const gedcom::ImportResult r = import(in(westernFile(QStringLiteral("1 CHAR IBMPC\n"), {}), "CP437"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.charset.codePage, QStringLiteral("CP437"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SURN FROM PERS ORDER BY PERS_ID")).toString(), QStringLiteral("Frémont"));
    EXPECT_EQ(r.lines.filter(QStringLiteral("code page")), QStringList());
}

} // namespace kl::test
