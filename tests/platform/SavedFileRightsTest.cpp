// Every file a list is saved as is made as any new file of the user's: the
// rights the user's umask gives, whatever the format and whichever library
// writes it (the project files alone are the user's only).
#include "platform/ui/GridView.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kl::test {

TEST(SavedFileRights, EveryFormatHasTheRightsOfANewFileOfTheUsers)
{
    const mode_t before = ::umask(022);
    QTableView view;
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Age")});
    auto* age = new QStandardItem;
    age->setData(91, Qt::DisplayRole);
    model.appendRow({new QStandardItem(QStringLiteral("Anna Koval")), age});
    view.setModel(&model);
    TempDir dir;
    const QString plain = dir.file(QStringLiteral("plain.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }
    const QFile::Permissions usual = QFileInfo(plain).permissions();
    for (const char* format : {"csv", "txt", "xml", "html", "xlsx"}) {
        SCOPED_TRACE(format);
        const QString path = dir.file(QStringLiteral("list.") + QLatin1String(format));
        ui::exportGrid(&view, QString::fromLatin1(format), path);
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QFileInfo(path).permissions(), usual);
    }
    ::umask(before);
}

} // namespace kl::test
