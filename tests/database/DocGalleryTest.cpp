/*
 * Checks how a document dataset is turned into an icon gallery and how the ids of nested albums
 * are collected. The gallery tests fill a memory table by hand, pass it to FillDocTypeGallery()
 * and look at groups, items and pictures; its first argument chooses between one group per
 * document type and a single group without a caption. The album test walks a small item tree whose
 * item texts are the ids.
 */
#include "support/DmTestProject.h"

#include "database/datasets/DocGallery.h"
#include "platform/db/MemTable.h"
#include "platform/ui/IconGallery.h"

#include <QApplication>
#include <QBuffer>
#include <QListView>
#include <QStandardItemModel>

namespace kl::test {

namespace {

// The 8 by 8 size is a marker: a gallery picture of that size must be the decoded thumbnail and
// not a substitute icon.
QByteArray jpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class DocGallery : public DmTestProject {
protected:
};

} // namespace

TEST_F(DocGallery, GroupsFollowTheFirstAppearanceOfTypes)
{
    db::MemTable docs;
    docs.addField(QStringLiteral("DOC_ID"), db::FieldType::Integer);
    docs.addField(QStringLiteral("DOC_NAME"), db::FieldType::WideText);
    docs.addField(QStringLiteral("IMAGE_FOTO"), db::FieldType::Blob);
    docs.addField(QStringLiteral("FILE_EXT"), db::FieldType::WideText);
    docs.addField(QStringLiteral("DOC_TYPE_ID"), db::FieldType::Integer);
    docs.addField(QStringLiteral("DOC_TYPE_NAME"), db::FieldType::WideText);
    docs.open();
    // Type 3 comes first and again in third place, so documents 1 and 3 share group 0, document 2
    // forms group 1 and document 4 group 2. Sorted by type the groups would come out as 1, 2, 3.
    const int types[] = {3, 1, 3, 2};
    const QByteArray pictures[] = {jpeg(), QByteArray(), QByteArray("not a picture"), jpeg()};
    for (int i = 0; i < 4; ++i)
        docs.appendRecord({i + 1, QStringLiteral("doc%1").arg(i + 1), pictures[i].isEmpty() ? QVariant() : QVariant(pictures[i]),
                           QStringLiteral("pdf"), types[i], QStringLiteral("type%1").arg(types[i])});
    ui::IconGallery gallery;
    FillDocTypeGallery(true, gallery, docs);
    ASSERT_EQ(gallery.groupCount(), 3);
    EXPECT_EQ(gallery.group(0).caption, QStringLiteral("type3"));
    EXPECT_EQ(gallery.group(1).caption, QStringLiteral("type1"));
    EXPECT_EQ(gallery.group(2).caption, QStringLiteral("type2"));
    ASSERT_EQ(gallery.group(0).items.size(), 2u);
    // The tag carries DOC_ID, so the second item of the first group is document 3.
    EXPECT_EQ(gallery.group(0).items[1].tag, 3);
    // Filling runs the dataset to its end and leaves it there; a caller that needs its current
    // record must go back to it.
    EXPECT_TRUE(docs.eof());
    // A missing or unreadable thumbnail shows a picture all the same.
    EXPECT_FALSE(gallery.picture(1, 0).isNull());
    EXPECT_FALSE(gallery.picture(0, 1).isNull());
    EXPECT_EQ(gallery.picture(0, 0).size(), QSize(8, 8));

    // The dataset still stands at its end, so the fill has to rewind it by itself. It also
    // replaces the three old groups rather than adding to them.
    FillDocTypeGallery(false, gallery, docs);
    ASSERT_EQ(gallery.groupCount(), 1);
    EXPECT_EQ(gallery.group(0).items.size(), 4u);
    EXPECT_TRUE(gallery.group(0).caption.isEmpty());
}

TEST_F(DocGallery, ALargeGalleryDecodesOnlyWhatIsShown)
{
    // The type columns are left out, since a gallery without grouping does not need them.
    db::MemTable docs;
    docs.addField(QStringLiteral("DOC_ID"), db::FieldType::Integer);
    docs.addField(QStringLiteral("DOC_NAME"), db::FieldType::WideText);
    docs.addField(QStringLiteral("IMAGE_FOTO"), db::FieldType::Blob);
    docs.addField(QStringLiteral("FILE_EXT"), db::FieldType::WideText);
    docs.open();
    const QByteArray picture = jpeg();
    for (int i = 0; i < 2000; ++i)
        docs.appendRecord({i + 1, QStringLiteral("doc%1").arg(i), picture, QStringLiteral("jpg")});
    ui::IconGallery gallery;
    // The small window leaves room for only a fraction of the 2000 items.
    gallery.resize(400, 300);
    FillDocTypeGallery(false, gallery, docs);
    gallery.show();
    QApplication::processEvents();
    // Painting is what triggers decoding, so a repaint is forced before the counter is read.
    gallery.view()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_GT(gallery.decodedCount(), 0);
    // The limit is generous, as the number of visible items depends on style and font, yet far
    // below 2000.
    EXPECT_LT(gallery.decodedCount(), 200);
}

TEST_F(DocGallery, ChildAlbumIdsDepthFirst)
{
    QStandardItemModel tree;
    auto* root = new QStandardItem(QStringLiteral("1"));
    auto* a = new QStandardItem(QStringLiteral("2"));
    auto* a1 = new QStandardItem(QStringLiteral("4"));
    auto* b = new QStandardItem(QStringLiteral("3"));
    a->appendRow(a1);
    root->appendRow(a);
    root->appendRow(b);
    // The items need a model before index() returns a valid index, so the tree is completed before
    // the walk.
    tree.appendRow(root);
    // The caller puts in the starting album itself; the function appends only what lies below it,
    // each id followed by a comma.
    QString list = QStringLiteral("1,");
    AppendChildAlbumIds(tree, root->index(), list);
    EXPECT_EQ(list, QStringLiteral("1,2,4,3,"));
    // Album 3 has no children, so the text stays empty and does not even get a comma.
    QString leaf;
    AppendChildAlbumIds(tree, b->index(), leaf);
    EXPECT_TRUE(leaf.isEmpty());
}

} // namespace kl::test
