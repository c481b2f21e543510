// The data module's side of the documents page: the preview of the current
// document, the linked objects, the album id lists and the type filter.
#include "support/DmTestProject.h"

#include "common/MainState.h"
#include "database/MainView.h"
#include "database/panels/DocPanel.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/image/ImageFile.h"
#include "platform/ui/IconGallery.h"
#include "database/datasets/DocGallery.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace kl::test {

namespace {

// Records what the handlers write into the main window.
class RecordingView : public MainView {
public:
    // Keeps the captions in the order they arrive and drops the group they were meant for.
    void setNavGroupCaption(NavGroup, const QString& caption) override { captions << caption; }
    int persEvenColumnSet() const override { return 0; }
    void setRewardImage(const QByteArray&) override {}
    QString docTypeFilter() const override { return filter; }
    bool docPageShown() const override { return true; }
    void setDocHeader(const QString& text) override { header = text; }
    // The counter is needed beside the copy: a repeated preview of the same document would leave
    // the copy looking unchanged.
    void showDocPreview(const DocPreview& p) override
    {
        last = p;
        ++previews;
    }
    void docListReloaded() override { ++reloads; }

    // The filter text for photos alone. Rows from addDoc() name no type and still pass it, while
    // they fail the filter "1".
    QString filter = QStringLiteral("2");
    QStringList captions;
    QString header;
    DocPreview last;
    int previews = 0;
    int reloads = 0;
};

class DocPanel : public DmTestProject {
protected:
    void SetUp() override
    {
        DmTestProject::SetUp();
        // The base class sets up first, and only then is the view registered for the handlers to
        // write to.
        setMainView(&view);
    }
    void TearDown() override
    {
        // The view is a member of this fixture, so its pointer is withdrawn before it dies and
        // cannot dangle into the next test.
        setMainView(nullptr);
        DmTestProject::TearDown();
    }
    // Returns the new DOC_ID. The file need not exist, and an empty thumbnail is stored as NULL
    // rather than as an empty blob.
    int addDoc(const QString& name, const QString& ext, const QString& path, const QByteArray& thumb = {},
               int rotate = 0, int album = 1)
    {
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, DOC_NAME, IMAGE_FOTO, ROTATE) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {{{}, album},
              {{}, QString(name + QLatin1Char('.') + ext)},
              {{}, path},
              {{}, ext},
              {{}, name},
              {{}, thumb.isEmpty() ? QVariant() : QVariant(thumb)},
              {{}, rotate}});
        return static_cast<int>(conn().lastInsertId());
    }
    // Makes one document current whatever its album or type. An assertion that fails in here
    // leaves only this helper, and the calling test goes on.
    void showAll(int docId)
    {
        dm->qryDoc->close();
        // Replaces one line of the query's SQL with a condition that is true for each row. The
        // query is closed before the change and opened again after it.
        dm->qryDoc->replaceLine(31, QStringLiteral("(0 = 0)"));
        dm->qryDoc->open();
        ASSERT_TRUE(dm->qryDoc->locate(QStringLiteral("DOC_ID"), docId));
        // dsDocDataChange() skips a document that it has already shown. Clearing this parameter
        // makes it treat the current one as new.
        dm->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    }
    RecordingView view;
};

QImage wide(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is returned.
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::blue);
    return image;
}

} // namespace

TEST_F(DocPanel, TypeFilterOfTheKindButtons)
{
    struct Case {
        bool photos, video, docs;
        const char* text;
    };
    // Each button contributes its own type numbers: photos 2, video 3 and 4, documents 5 to 9.
    // With no button down the text is "1" and not empty.
    const Case cases[] = {{true, false, false, "2"},
                          {true, false, true, "2, 5, 6, 7, 8, 9"},
                          {false, true, false, "3, 4"},
                          {false, false, false, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(docTypeFilterText(c.photos, c.video, c.docs), QString::fromLatin1(c.text));
}

TEST_F(DocPanel, AlbumIdListsFollowTheLoadedTreeAndSurviveACycle)
{
    db::MemTable albums;
    albums.addField(QStringLiteral("ALBUM_ID"), db::FieldType::Integer);
    albums.addField(QStringLiteral("PARENT_ID"), db::FieldType::Integer);
    albums.open();
    // 1 > (2 > 4, 3); 5 and 6 name each other as parent (a damaged file).
    const int rows[][2] = {{1, -1}, {2, 1}, {3, 1}, {4, 2}, {5, 6}, {6, 5}, {7, 7}};
    for (const auto& r : rows)
        albums.appendRecord({r[0], r[1]});
    // Depth first: 4 follows its parent 2 and comes before 3. There is no comma at the end, unlike
    // in the text that AppendChildAlbumIds() builds.
    EXPECT_EQ(albumIdList(albums, 1), QStringLiteral("1,2,4,3"));
    EXPECT_EQ(albumIdList(albums, 3), QStringLiteral("3"));
    // From 5 the walk reaches its child 6, whose child is 5 again. An album already listed is not
    // entered twice, so the walk ends.
    EXPECT_EQ(albumIdList(albums, 5), QStringLiteral("5,6"));
    EXPECT_EQ(albumIdList(albums, 7), QStringLiteral("7"));
}

TEST_F(DocPanel, ATurnedPhotoShowsTurnedAndItsThumbnailUnturnedWhenTheFileIsGone)
{
    const QString path = tempDir->path() + QStringLiteral("/turned.png");
    ASSERT_TRUE(wide(300, 100).save(path));
    // The thumbnail has another size than the file, so the size of the preview tells which of the
    // two was shown.
    const QByteArray thumb = image::encodeJpeg(wide(120, 40), 80);
    const int id = addDoc(QStringLiteral("turned"), QStringLiteral("png"), path, thumb, 90);
    showAll(id);
    ASSERT_TRUE(dsDocDataChange(*dm));
    // A turn of 90 degrees swaps the sides of the 300 by 100 file.
    EXPECT_EQ(view.last.image.size(), QSize(100, 300));
    EXPECT_TRUE(view.last.fileExists);
    EXPECT_TRUE(view.last.picture);
    EXPECT_EQ(view.header, view.last.header);
    QFile::remove(path);
    // The document is still the current one, so without this the second call would do nothing and
    // the old preview would remain.
    dm->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    ASSERT_TRUE(dsDocDataChange(*dm));
    EXPECT_FALSE(view.last.fileExists);
    // The turn is not applied to the thumbnail, which keeps its stored 120 by 40.
    EXPECT_EQ(view.last.image.size(), QSize(120, 40));
}

TEST_F(DocPanel, LinkedObjectsAndFramesOfADocument)
{
    const int anna = addPerson(QStringLiteral("Anna"), QStringLiteral("F"));
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int fam = addFamily(ivan, QVariant());
    const int id = addDoc(QStringLiteral("group"), QStringLiteral("jpg"), QStringLiteral("/nowhere/group.jpg"));
    // Anna's link has a real frame, Ivan's has zeros only.
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) VALUES "
                        "(?, ?, 1, 10, 20, 30, 40), (?, ?, 0, 0, 0, 0, 0)"),
         {{{}, anna}, {{}, id}, {{}, ivan}, {{}, id}});
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID, SEL_DOC) VALUES (?, ?, -1)"), {{{}, fam}, {{}, id}});
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC) VALUES (?, 'A note', 1)"), {{{}, id}});
    showAll(id);
    ASSERT_TRUE(dsDocDataChange(*dm));
    db::MemTable& obj = dm->dxDocObj;
    // Two persons, one family and one note, in that order.
    ASSERT_EQ(obj.recordCount(), 4);
    obj.first();
    EXPECT_EQ(obj.fieldByName(QStringLiteral("TYPE_ID")).asInteger(), 1);
    // Positions count from 0, so this is the family. It has no second partner, and its name ends
    // after the husband's.
    obj.moveTo(2);
    EXPECT_EQ(obj.fieldByName(QStringLiteral("OBJ_NAME")).asString(), QStringLiteral("Ivan "));
    // A stored -1 reads as marked.
    EXPECT_TRUE(obj.fieldByName(QStringLiteral("SELECT")).asBoolean());
    obj.moveTo(3);
    // A note is plain text with no object behind it, which the list marks with the id -1.
    EXPECT_EQ(obj.fieldByName(QStringLiteral("OBJ_ID")).asInteger(), -1);
    // One frame fewer than there are listed objects, so positions in the two lists do not have to
    // match.
    ASSERT_EQ(view.last.frames.size(), 3);
    EXPECT_EQ(view.last.frames[0].objectId, anna);
    // The same document again rebuilds nothing.
    const int previews = view.previews;
    EXPECT_FALSE(dsDocDataChange(*dm));
    EXPECT_EQ(view.previews, previews);
}

TEST_F(DocPanel, AnAlbumShowsItsSubtreeWithTheViewsFilterOnce)
{
    // Album 5 lies under 1 and has the children 6 and 7. With one document in each of the four
    // albums, the counts below show which albums were included.
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (5, 1, 'A', 2), "
                        "(6, 5, 'B', 3), (7, 5, 'C', 4)"));
    for (int album : {1, 5, 6, 7})
        addDoc(QStringLiteral("d%1").arg(album), QStringLiteral("jpg"), QString(), {}, 0, album);
    dm->qryAlbum->open();
    // The last shown album is kept in shared state, so it is cleared before the test and again at
    // its end.
    mainState().fShownAlbumID.clear();
    ASSERT_TRUE(dsAlbumDataChange(*dm, 5));
    // Albums 5, 6 and 7 give one document each; the one in album 1 lies above and stays out.
    EXPECT_EQ(dm->qryDoc->recordCount(), 3);
    EXPECT_EQ(dm->qryDoc->line(30), QStringLiteral("(D.ALBUM_ID IN (5,6,7)) AND"));
    EXPECT_EQ(view.reloads, 1);
    // The album is already shown, so the list is not loaded a second time.
    EXPECT_FALSE(dsAlbumDataChange(*dm, 5));
    EXPECT_EQ(view.reloads, 1);
    view.filter = QStringLiteral("1");
    // Album 1 spans all four documents, yet none passes the new filter: the view is asked for it
    // at each change of album.
    ASSERT_TRUE(dsAlbumDataChange(*dm, 1));
    EXPECT_EQ(dm->qryDoc->recordCount(), 0);
    mainState().fShownAlbumID.clear();
}

TEST_F(DocPanel, TheGalleryReadsThumbnailsByIdWhenShownIntoABoundedCache)
{
    const QByteArray thumb = image::encodeJpeg(wide(60, 40), 80);
    // Document 7, counted from 0, is the only one without a thumbnail.
    for (int i = 0; i < 50; ++i)
        addDoc(QStringLiteral("p%1").arg(i), QStringLiteral("jpg"), QString(), i == 7 ? QByteArray() : thumb);
    dm->qryDoc->close();
    dm->qryDoc->replaceLine(31, QStringLiteral("(0 = 0)"));
    dm->qryDoc->open();
    ui::IconGallery gallery;
    // Far below the 50 items, so pictures have to be dropped while the list is read through.
    gallery.setCacheLimit(10);
    FillDocTypeGallery(false, gallery, *dm->qryDoc);
    ASSERT_EQ(gallery.group(0).items.size(), 50u);
    // The items hold a loader instead of the bytes, so filling the gallery reads no thumbnails.
    for (const auto& item : gallery.group(0).items)
        EXPECT_TRUE(item.encoded.isEmpty() && item.load);
    EXPECT_EQ(gallery.decodedCount(), 0);
    EXPECT_EQ(gallery.picture(0, 0).size(), QSize(60, 40));
    // Item 0 was decoded just above and comes from the cache now, so it is counted once. With 50
    // items and one lacking a thumbnail, the total below is 49.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(gallery.picture(0, i).isNull());
    // No thumbnail: the type's icon, nothing decoded.
    EXPECT_EQ(gallery.decodedCount(), 49);
    EXPECT_LE(gallery.cachedCount(), 10);
    // An edited document is read again; the others stay cached.
    const int tag = gallery.group(0).items[49].tag;
    // The row changes behind the gallery's back; updateItem() is what makes it forget the old
    // picture and take the new caption.
    exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ? WHERE DOC_ID = ?"),
         {{{}, image::encodeJpeg(wide(30, 30), 80)}, {{}, tag}});
    gallery.updateItem(tag, QStringLiteral("renamed"));
    EXPECT_EQ(gallery.picture(0, 49).size(), QSize(30, 30));
    EXPECT_EQ(gallery.group(0).items[49].caption, QStringLiteral("renamed"));
    gallery.removeItem(tag);
    EXPECT_EQ(gallery.group(0).items.size(), 49u);
    // A removal keeps the pictures of the items that stay.
    const int decoded = gallery.decodedCount();
    // The removed item was the last, so position 47 still means the same document. It was read
    // recently enough to be among the ten cached pictures, and the counter must not move.
    EXPECT_FALSE(gallery.picture(0, 47).isNull());
    EXPECT_EQ(gallery.decodedCount(), decoded);
}

} // namespace kl::test

namespace kl::test {

// Rows of a damaged or hostile project: the preview never fails, and shows
// what it can.
TEST_F(DocPanel, DamagedDocumentRowsGiveAPreviewAllTheSame)
{
    const QString dir = tempDir->path();
    const QString textAsJpeg = dir + QStringLiteral("/text.jpg");
    {
        // The block closes the file, so the text is on disk before a preview tries to read it.
        QFile f(textAsJpeg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    const QByteArray goodThumb = image::encodeJpeg(wide(40, 20), 80);
    struct Case {
        const char* what;
        QString path;
        QString ext;
        QByteArray thumb;
        int rotate;
        bool iconOnly;
        QSize size; // of the shown picture; empty: none
    };
    // With an unreadable file a good thumbnail is shown as it is, whatever the turn says. With
    // neither, a 48 by 48 icon stands in. A thumbnail that is present but broken gives neither
    // picture nor icon mark.
    const Case cases[] = {
        {"a folder as the file", dir, QStringLiteral("jpg"), goodThumb, 0, false, QSize(40, 20)},
        {"text named .jpg", textAsJpeg, QStringLiteral("jpg"), {}, 0, true, QSize(48, 48)},
        {"damaged thumbnail, no file", QString(), QStringLiteral("png"), QByteArray("\xff\xd8garbage"), 0, false, QSize()},
        {"odd turn", dir + QStringLiteral("/none.jpg"), QStringLiteral("jpg"), goodThumb, 45, false, QSize(40, 20)},
        {"no extension", QString(), QString(), {}, 0, true, QSize(48, 48)},
        {"path with ..", dir + QStringLiteral("/../x.jpg"), QStringLiteral("JPG"), goodThumb, 0, false, QSize(40, 20)},
    };
    for (const Case& k : cases) {
        // Rows of earlier cases stay in the table, so each case finds its own document by the id
        // returned here.
        const int id = addDoc(QString::fromLatin1(k.what), k.ext, k.path, k.thumb, k.rotate);
        showAll(id);
        ASSERT_TRUE(dsDocDataChange(*dm)) << k.what;
        EXPECT_EQ(view.last.iconOnly, k.iconOnly) << k.what;
        // An empty size in the table stands for no picture at all, which is checked on the image
        // itself.
        if (k.size.isEmpty()) {
            EXPECT_TRUE(view.last.image.isNull()) << k.what;
        } else {
            EXPECT_EQ(view.last.image.size(), k.size) << k.what;
        }
    }
}

} // namespace kl::test
