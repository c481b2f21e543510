#include "common/utils/PageText.h"
#include "platform/core/Error.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kl::test {

namespace {

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Every written page starts with the byte-order mark and ends every line, the
// last one too, in CR LF, whatever breaks the text had; the in-place writer and
// the new-file writer give the same bytes.
TEST(PageFiles, LineBreaksAndMarkTable)
{
    struct Case {
        const char* text;
        const char* expected; // after the byte-order mark
    };
    const Case cases[] = {
        {"", "\r\n"},
        {"\n", "\r\n"},
        {"a", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"a\r\r\n", "a\r\n\r\n"},
        {"\r\n\r\nx", "\r\n\r\nx\r\n"},
        {"Жук \t<b>\n", "Жук \t<b>\r\n"},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QByteArray expected = QByteArray("\xEF\xBB\xBF") + c.expected;
        const QString saved = dir.file(QStringLiteral("saved_%1.html").arg(n));
        const QString fresh = dir.file(QStringLiteral("fresh_%1.html").arg(n));
        ++n;
        page::savePage(saved, text);
        page::writeNewPage(fresh, text);
        EXPECT_EQ(readAll(saved), expected) << c.text;
        EXPECT_EQ(readAll(fresh), expected) << c.text;
    }
}

// A new file takes the place of whatever had its name: a planted link to a
// file outside is replaced, never written through; a folder that is missing
// is an error naming the file.
TEST(PageFiles, NewFileNeverWritesThroughWhatHadItsName)
{
    TempDir dir;
    const QString outside = dir.file(QStringLiteral("outside.txt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QDir().mkpath(dir.file(QStringLiteral("site")));
    enum class Before { Nothing, File, LinkOutside, DanglingLink };
    const Before befores[] = {Before::Nothing, Before::File, Before::LinkOutside, Before::DanglingLink};
    int n = 0;
    for (Before before : befores) {
        const QString target = dir.file(QStringLiteral("site/page_%1.html").arg(n++));
        if (before == Before::File) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("an older and longer page");
        } else if (before == Before::LinkOutside) {
            ASSERT_TRUE(QFile::link(outside, target));
        } else if (before == Before::DanglingLink) {
            ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("gone.txt")), target));
        }
        page::writeNewFile(target, "new");
        EXPECT_FALSE(QFileInfo(target).isSymLink()) << n;
        EXPECT_EQ(readAll(target), QByteArray("new")) << n;
        EXPECT_EQ(readAll(outside), QByteArray("keep")) << n;
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("gone.txt")))) << n;
    }

    const QString lost = dir.file(QStringLiteral("no-folder/page.html"));
    try {
        page::writeNewPage(lost, QStringLiteral("x"));
        ADD_FAILURE() << "a page written into a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(lost)) << e.what();
    }
}

} // namespace kl::test
