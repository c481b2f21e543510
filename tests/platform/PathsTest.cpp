#include "platform/core/Paths.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kl;

// New files and folders of a project are the owner's only, and never take the
// place of something another program made.
TEST(PathsTest, OwnerOnlyFilesAndFoldersAreCreatedExclusively)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("p.kldb"));
    ASSERT_TRUE(createOwnerOnlyFile(file));
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString other = dir.file(QStringLiteral("theirs.kldb"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("their data");
    }
    QString why;
    EXPECT_FALSE(createOwnerOnlyFile(other, &why));
    EXPECT_FALSE(why.isEmpty());
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("their data"));

    const QString folder = dir.file(QStringLiteral("docs"));
    ASSERT_TRUE(createOwnerOnlyFolder(folder));
    EXPECT_EQ(QFile::permissions(folder) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(createOwnerOnlyFolder(folder));
    EXPECT_FALSE(createOwnerOnlyFolder(dir.file(QStringLiteral("missing/parent"))));
}

// The projects folder is the user's alone whatever the umask, also when it was
// there already; the folders above it keep the umask's rights.
TEST(PathsTest, TheProjectsFolderIsTheOwnersAlone)
{
    test::TempDir dir;
    const mode_t before = ::umask(022);
    const QString fresh = dir.file(QStringLiteral("Documents/KLProjects"));
    const bool made = makeOwnerOnlyPath(fresh);
    const QString old = dir.file(QStringLiteral("old"));
    QDir().mkdir(old);
    const bool tightened = makeOwnerOnlyPath(old);
    ::umask(before);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(made);
    ASSERT_TRUE(tightened);
    EXPECT_EQ(QFile::permissions(fresh) & 0x7077, ownerOnly);
    EXPECT_EQ(QFile::permissions(old) & 0x7077, ownerOnly);
    EXPECT_TRUE(QFile::permissions(dir.file(QStringLiteral("Documents"))).testFlag(QFileDevice::ReadOther));
    // A file in the way is no folder.
    QFile blocker(dir.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(makeOwnerOnlyPath(blocker.fileName()));
}
