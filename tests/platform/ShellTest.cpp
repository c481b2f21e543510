#include "platform/shell/Folders.h"
#include "platform/shell/WebLinks.h"

#include <QDir>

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

TEST(ShellTest, Folders)
{
    EXPECT_TRUE(tempDir().endsWith(u'/'));
    EXPECT_TRUE(QDir(tempDir()).exists());
    EXPECT_FALSE(documentsDir().endsWith(u'/'));
}
