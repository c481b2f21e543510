/*
 * Checks which links, files and phone numbers are handed to the desktop and how the default
 * browser's kind is reported. Text typed into a record is first turned into a URL, where an empty
 * URL means refusal, and what is accepted goes on to one replaceable opener. That opener is shared
 * by the whole process, so a test that replaces it must put the default back before its own
 * variables go.
 */
#include "platform/shell/BrowserKind.h"
#include "platform/shell/Folders.h"
#include "platform/shell/OpenUrl.h"
#include "platform/shell/WebLinks.h"

#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl::shell;

TEST(ShellTest, OnlyWebAndMailLinksAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/a?b=1", true},
        {"HTTPS://example.org", true},
        {"mailto:someone@example.org", true},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"C:/Windows/system32/cmd.exe", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& [url, openable] : cases)
        EXPECT_EQ(isOpenableWebLink(QUrl(QString::fromLatin1(url))), openable) << url;
    // Refused schemes never reach the desktop.
    EXPECT_FALSE(openWebLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(openLocalFile(QStringLiteral("/no/such/file.pdf")));
}

TEST(ShellTest, LinksAndFilesGoThroughTheOneOpener)
{
    QStringList opened;
    // The opener keeps a reference to the local list, so it may not outlive this test; the empty
    // opener set further down ends its use.
    setUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    const QString file = QDir(tempDir()).filePath(QStringLiteral("kl-shell-test.txt"));
    QFile f(file);
    // The file has to exist before it is opened, because openLocalFile refuses a path with no file
    // behind it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(openLocalFile(file));
    EXPECT_TRUE(openWebLink(QStringLiteral("https://example.org/")));
    EXPECT_FALSE(openWebLink(QStringLiteral("javascript:alert(1)")));
    // Three calls leave two entries: the javascript link was turned down before the opener was
    // reached.
    EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(file).toString(), QStringLiteral("https://example.org/")}));
    // Without a replaced opener the desktop is asked once (the offscreen
    // platform has no handler and says no) instead of the helpers calling
    // each other without end.
    setUrlOpener({});
    EXPECT_FALSE(openWebLink(QStringLiteral("https://example.org/")));
    EXPECT_FALSE(openLocalFile(file));
    QFile::remove(file);
}

TEST(ShellTest, AddressesTypedIntoRecords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"www.example.org/metrika", "http://www.example.org/metrika"},
        {"  WWW.example.org ", "http://www.example.org"},
        {"https://example.org/a\"b", "https://example.org/a%22b"},
        {"http://example.org", "http://example.org"},
        {"mailto:someone@example.org", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"л. 12 об.", ""},
        {"", ""},
    };
    for (const auto& [text, link] : cases)
        EXPECT_EQ(dataLinkUrl(QString::fromUtf8(text)).toString(), QString::fromLatin1(link)) << text;
    EXPECT_FALSE(openDataLink(QStringLiteral("javascript:alert(1)")));
}

TEST(ShellTest, PhoneNumbersTypedIntoRecords)
{
    // The last case holds nothing but digits, 65 of them, and is still refused: length counts as
    // well as the characters used.
    const std::pair<const char*, const char*> cases[] = {
        {"+7 (495) 123-45-67", "callto:+7%20(495)%20123-45-67"},
        {" 8.800.555 ", "callto:8.800.555"},
        {"(01632) 960 001", "callto:(01632)%20960%20001"},
        {"", ""},
        {"javascript:alert(1)", ""},
        {"123; rm -rf /", ""},
        {"file:///etc/passwd", ""},
        {"12345678901234567890123456789012345678901234567890123456789012345", ""},
    };
    // Fully encoded output keeps a space visible as %20; the default form of toString would show
    // it decoded.
    for (const auto& [text, link] : cases)
        EXPECT_EQ(phoneLinkUrl(QString::fromUtf8(text)).toString(QUrl::FullyEncoded), QString::fromLatin1(link)) << text;
    EXPECT_FALSE(openPhoneLink(QStringLiteral("not a number")));
    // The opener takes a phone link only in the form built here.
    EXPECT_FALSE(openUrl(QUrl(QStringLiteral("callto:evil;rm"))));
}

TEST(ShellTest, Folders)
{
    // The two folders differ in their ending: a name can be appended directly to tempDir(), while
    // documentsDir() needs a separator first.
    EXPECT_TRUE(tempDir().endsWith(u'/'));
    EXPECT_TRUE(QDir(tempDir()).exists());
    EXPECT_FALSE(documentsDir().endsWith(u'/'));
}

// The desktop is asked off the window's thread; every window that asked
// meanwhile is told once, and a window opened later is told at once.
TEST(ShellTest, DefaultBrowserKindIsAskedOnceAndToldToEveryWindow)
{
    QObject first, second;
    std::vector<int> toldFirst, toldSecond;
    whenDefaultBrowserKindKnown(&first, [&](int kind) { toldFirst.push_back(kind); });
    whenDefaultBrowserKindKnown(&second, [&](int kind) { toldSecond.push_back(kind); });
    ASSERT_TRUE(kl::test::pumpUntil([&] { return !toldFirst.empty() && !toldSecond.empty(); }));
    // Delivers whatever is still queued, so that a second notice to the same window would be
    // counted by the size check below.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(toldFirst.size(), 1u);
    ASSERT_EQ(toldSecond, toldFirst);
    EXPECT_GE(toldFirst[0], 0);
    EXPECT_LE(toldFirst[0], 5);
    QObject later;
    std::vector<int> toldLater;
    whenDefaultBrowserKindKnown(&later, [&](int kind) { toldLater.push_back(kind); });
    // No events are processed between the call and this check, so the callback must have run
    // inside the call itself.
    EXPECT_EQ(toldLater, toldFirst);
}
