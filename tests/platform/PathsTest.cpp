#include "platform/core/Paths.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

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
