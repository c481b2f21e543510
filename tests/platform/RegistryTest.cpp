/*
 * Exercises a settings store addressed by registry-style key paths but kept in an ini file,
 * covering key layout, typed values, file permissions and window placement. The file name is
 * static state shared by every Registry object, so the fixture points it into a fresh folder
 * before each test and puts it back afterwards. Values are written by an object in an inner block
 * and checked after that block has ended, through a second Registry or plain QSettings, so the
 * checks don't lean on the state of the object that wrote them.
 */
#include "platform/settings/Registry.h"
#include "support/TempDir.h"

#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Each test writes its own settings file and gives the shared one back afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old name has to be taken before the new one is set. The other way round, TearDown
        // would restore the temporary path and later tests would use a folder that belonged to
        // this one.
        previous = Registry::fileName();
        Registry::setFileName(dir.file(QStringLiteral("registry.ini")));
    }
    // Runs also after a failed ASSERT, and before the fixture's members are destroyed, so the
    // shared name stops pointing into dir while dir still exists.
    void TearDown() override { Registry::setFileName(previous); }

    test::TempDir dir;
    QString previous;
};

TEST_F(RegistryTest, KeyPathsMapToTheirOwnGroups)
{
    {
        // One value name under three keys shows that a value belongs to the key open at the time.
        // Each openKey takes a full path: opening the Layout key while fmMain is open doesn't nest
        // a second SOFTWARE below it.
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain")));
        reg.writeInteger(QStringLiteral("Top"), 10);
        ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain\\Layout")));
        reg.writeInteger(QStringLiteral("Top"), 20);
        ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmPersV7")));
        reg.writeInteger(QStringLiteral("Top"), 30);
    }
    // QSettings separates groups with a slash, so the backslashes of a key path must have become
    // group levels: Top under fmMain\Layout is read as fmMain/Layout/Top.
    QSettings file(Registry::fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("SOFTWARE/KL/fmMain/Top")).toInt(), 10);
    EXPECT_EQ(file.value(QStringLiteral("SOFTWARE/KL/fmMain/Layout/Top")).toInt(), 20);
    EXPECT_EQ(file.value(QStringLiteral("SOFTWARE/KL/fmPersV7/Top")).toInt(), 30);

    Registry reg;
    // With false as second argument a missing key is not created and the call fails, whereas the
    // calls above, without it, succeeded on an empty file.
    EXPECT_FALSE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmNever"), false));
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), false));
    // Both lists cover one level. Layout is reported as a key, and its own Top doesn't appear as a
    // second value of fmMain.
    EXPECT_EQ(reg.getKeyNames(), QStringList{QStringLiteral("Layout")});
    EXPECT_EQ(reg.getValueNames(), QStringList{QStringLiteral("Top")});
}

TEST_F(RegistryTest, ValuesReadBackAsWritten)
{
    QByteArray layout;
    for (int i = 0; i < 256; ++i)
        layout.append(static_cast<char>(i)); // every byte, zeros and line ends included
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"));
        reg.writeInteger(QStringLiteral("JpegQuality"), 80);
        reg.writeInteger(QStringLiteral("Negative"), -5);
        reg.writeString(QStringLiteral("mFontMain_Name"), QStringLiteral("Tahoma"));
        // Backslash, semicolon, quotes and the equals sign all have a meaning in ini files, so
        // this text survives only if it is escaped on writing and unescaped on reading.
        reg.writeString(QStringLiteral("Path"), QStringLiteral("C:\\Проекты\\семья; \"quoted\" = x"));
        reg.writeString(QStringLiteral("Empty"), QString());
        reg.writeBool(QStringLiteral("AutoSepar"), true);
        reg.writeBool(QStringLiteral("WordWrap"), false);
        reg.writeBinary(QStringLiteral("grdPers"), layout);
        reg.writeFloat(QStringLiteral("Zoom"), 1.25);
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("JpegQuality")), 80);
    EXPECT_EQ(reg.readInteger(QStringLiteral("Negative")), -5);
    EXPECT_EQ(reg.readString(QStringLiteral("mFontMain_Name")), QStringLiteral("Tahoma"));
    EXPECT_EQ(reg.readString(QStringLiteral("Path")), QStringLiteral("C:\\Проекты\\семья; \"quoted\" = x"));
    EXPECT_TRUE(reg.valueExists(QStringLiteral("Empty")));
    // An empty text that was stored counts as a value, so the caller's default must not take its
    // place.
    EXPECT_EQ(reg.readString(QStringLiteral("Empty"), QStringLiteral("default")), QString());
    EXPECT_TRUE(reg.readBool(QStringLiteral("AutoSepar")));
    // The default is the opposite of what was stored; a lost value would come back as true and
    // fail here.
    EXPECT_FALSE(reg.readBool(QStringLiteral("WordWrap"), true));
    EXPECT_EQ(reg.readBinary(QStringLiteral("grdPers")), layout);
    EXPECT_DOUBLE_EQ(reg.readFloat(QStringLiteral("Zoom")), 1.25);

    // Missing values give the caller's default.
    EXPECT_EQ(reg.readInteger(QStringLiteral("Missing"), 42), 42);
    EXPECT_EQ(reg.readString(QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(reg.readBool(QStringLiteral("Missing"), true));
    EXPECT_TRUE(reg.readBinary(QStringLiteral("Missing")).isEmpty());

    EXPECT_TRUE(reg.deleteValue(QStringLiteral("JpegQuality")));
    EXPECT_FALSE(reg.valueExists(QStringLiteral("JpegQuality")));
}

TEST_F(RegistryTest, TheSettingsFileIsReadableByItsOwnerOnly)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"));
        reg.writeString(QStringLiteral("x"), QStringLiteral("y"));
    }
    const QFile::Permissions p = QFile::permissions(Registry::fileName());
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST_F(RegistryTest, PlacementIsStoredUnderTheWindowsKey)
{
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmCalendar");
    QWidget window;
    // Nothing is stored under the key yet, which restorePlacement reports by returning false.
    EXPECT_FALSE(Registry::restorePlacement(&window, key));

    window.setGeometry(40, 30, 320, 200);
    Registry::savePlacement(&window, key);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(key, false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("Left")), 40);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Top")), 30);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 320);
        EXPECT_EQ(reg.readInteger(QStringLiteral("Height")), 200);
        // The default of -1 tells a stored 0 from a missing value.
        EXPECT_EQ(reg.readInteger(QStringLiteral("WindowState"), -1), 0);
        // Changes only the state, so the restore below has to combine maximised with the size
        // saved from the normal window.
        reg.writeInteger(QStringLiteral("WindowState"), 1);
    }
    QWidget other;
    ASSERT_TRUE(Registry::restorePlacement(&other, key));
    // A widget that was never shown may have no valid normal geometry; its plain size is compared
    // in that case.
    EXPECT_EQ(other.normalGeometry().isValid() ? other.normalGeometry().size() : other.size(), QSize(320, 200));
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);

    // A maximised window stores its normal size and the state 1.
    Registry::savePlacement(&other, key);
    Registry reg;
    reg.openKey(key, false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("WindowState")), 1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 320);
}

} // namespace
