/*
 * Checks the INI reader and writer: lookups that ignore case, edits that leave the rest of the
 * text alone, and the choice of encoding. Text is parsed directly, while bytes go through decode
 * or load, which take a function naming the code page of a section. The encoding tests compare
 * decoded values, so a wrong choice shows as changed letters.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/CodePage.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::ini;

namespace {

// The tests rely on its oddities: a key repeated in another case, spaces around a name and a
// value, and a line without an equals sign.
const QString kSample = QStringLiteral(
    "; settings of the site packages\r\n"
    "[Templates]\r\n"
    "Name=Classic\r\n"
    "\r\n"
    "; second package\r\n"
    "  path = C:\\KL\\TEMPLATES\\a.zip  \r\n"
    "PATH=second wins never\r\n"
    "no equals sign\r\n"
    "[Other]\r\n"
    "Key= spaced value\r\n");

} // namespace

TEST(IniTest, ReadsSectionsAndKeysIgnoringCase)
{
    const IniFile ini = IniFile::parse(kSample);
    EXPECT_EQ(ini.sectionNames(), (QStringList{QStringLiteral("Templates"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.value(u"templates", u"NAME"), QStringLiteral("Classic"));
    // The name loses its spaces on both sides, the value only those at its end. Of the two keys
    // that differ in case the first one counts.
    EXPECT_EQ(ini.value(u"Templates", u"Path"), QStringLiteral(" C:\\KL\\TEMPLATES\\a.zip"));
    EXPECT_EQ(ini.value(u"Other", u"key"), QStringLiteral(" spaced value"));
    EXPECT_EQ(ini.value(u"Other", u"missing", QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.value(u"Missing", u"Name"), QString());
    const auto entries = ini.entries(u"Templates");
    // The repeated key is listed too, while comments, blank lines and the line without an equals
    // sign are not.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].first, QStringLiteral("path"));
}

TEST(IniTest, RewriteKeepsCommentsAndOrder)
{
    IniFile ini = IniFile::parse(kSample);
    ini.setValue(QStringLiteral("TEMPLATES"), QStringLiteral("Name"), QStringLiteral("Modern"));
    // A new key goes to the end of its section, and a new section to the end of the text.
    ini.setValue(QStringLiteral("Other"), QStringLiteral("Added"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v"));
    // Both path and PATH go; with only the first removed, the second would become the value.
    EXPECT_TRUE(ini.removeValue(u"templates", u"PATH"));
    EXPECT_EQ(ini.toText(), QStringLiteral(
        "; settings of the site packages\r\n"
        "[Templates]\r\n"
        "Name=Modern\r\n"
        "\r\n"
        "; second package\r\n"
        "no equals sign\r\n"
        "[Other]\r\n"
        "Key= spaced value\r\n"
        "Added=1\r\n"
        "[New]\r\n"
        "K=v\r\n"));
}

TEST(IniTest, SaveAndLoadInBothEncodings)
{
    test::TempDir dir;
    IniFile ini = IniFile::parse(QStringLiteral("[1049]\r\nsMother=\"Мать\"\r\n"));
    for (auto encoding : {IniFile::Encoding::Utf8, IniFile::Encoding::Utf16LE}) {
        const QString path = dir.file(QStringLiteral("t.ini"));
        ASSERT_TRUE(ini.save(path, encoding));
        // Both rounds use the same path, so the second save also has to replace the first file.
        auto loaded = IniFile::load(path, [](const QString&) { return QByteArray("UTF-8"); });
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->value(u"1049", u"smother"), QStringLiteral("\"Мать\""));
    }
    EXPECT_FALSE(IniFile::load(dir.file(QStringLiteral("none.ini")), {}).has_value());
}

TEST(IniTest, DecodesEachSectionInItsCodePage)
{
    // The byte 0x98 has no character in CP1251. The ß is 0xDF in CP1252 but Я in CP1251, so one
    // code page for the whole file would spoil a section.
    const QByteArray bytes = "[ru]\r\nk=" + text::encodeCodePage(QStringLiteral("Дом"), "CP1251")
        + "\r\nbad=\x98\r\nafter=1\r\n[de]\r\nk=" + text::encodeCodePage(QStringLiteral("Straße"), "CP1252") + "\r\n";
    const IniFile ini = IniFile::decode(bytes, [](const QString& section) {
        return section == QStringLiteral("ru") ? QByteArray("CP1251") : QByteArray("CP1252");
    });
    EXPECT_EQ(ini.value(u"ru", u"k"), QStringLiteral("Дом"));
    // A line the code page rejects is skipped; the lines after it still count.
    EXPECT_FALSE(ini.contains(u"ru", u"bad"));
    EXPECT_EQ(ini.value(u"ru", u"after"), QStringLiteral("1"));
    EXPECT_EQ(ini.value(u"de", u"k"), QStringLiteral("Straße"));
}

TEST(IniTest, Utf16WithBomIgnoresADanglingByte)
{
    const QString text = QStringLiteral("[s]\r\nk=Ж\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Half a UTF-16 unit at the end must neither spoil the text before it nor be read as a
    // character.
    bytes.append('\x41');
    const IniFile ini = IniFile::decode(bytes, {});
    EXPECT_EQ(ini.value(u"s", u"k"), QStringLiteral("Ж"));
}

TEST(IniTest, Utf8IsReadWithAndWithoutSignature)
{
    const QByteArray body = QStringLiteral("[1049]\r\nk=Дом «Ёлка»\r\n").toUtf8();
    // The function names CP1251 although the bytes are UTF-8, so the test passes only if valid
    // UTF-8 goes before the code page.
    auto cp1251 = [](const QString&) { return QByteArray("CP1251"); };
    for (const QByteArray& bytes : {body, QByteArray(QByteArray("\xEF\xBB\xBF") + body)}) {
        const IniFile ini = IniFile::decode(bytes, cp1251);
        EXPECT_EQ(ini.value(u"1049", u"k"), QStringLiteral("Дом «Ёлка»"));
    }
    // A Windows-1251 file is not valid UTF-8 and still reads by its code page.
    const IniFile old = IniFile::decode("[1049]\r\nk=" + text::encodeCodePage(QStringLiteral("Дом"), "CP1251") + "\r\n",
                                        cp1251);
    // In CP1251 the word is C4 EE EC; C4 opens a two-byte UTF-8 sequence that EE cannot continue,
    // which is how the two are told apart.
    EXPECT_EQ(old.value(u"1049", u"k"), QStringLiteral("Дом"));
}
