// The marked areas of a document as the viewer and the documents page read them.
#include "database/documents/PhotoFrames.h"
#include "support/DmTestProject.h"

using namespace kl;

namespace {

class PhotoFramesTest : public test::DmTestProject {
public:
    int addDoc()
    {
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_EXT) VALUES (1, 'Photo', 'JPG')"));
        return static_cast<int>(conn().lastInsertId());
    }
    // The three link tables differ in their name and key column, which are spliced into the SQL
    // since neither can be bound. The edges are variants so that a link can be stored with null
    // ones.
    void link(const char* table, const char* column, int id, int doc, QVariant sel, QVariant l, QVariant t,
              QVariant r, QVariant b)
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)")
                 .arg(QString::fromLatin1(table), QString::fromLatin1(column)),
             {{{}, id}, {{}, doc}, {{}, sel}, {{}, l}, {{}, t}, {{}, r}, {{}, b}});
    }
};

} // namespace

TEST_F(PhotoFramesTest, readsTheFourKindsInOrderAndKeepsOnlyMarkedOnesWhenAsked)
{
    const int doc = addDoc();
    const int other = addDoc();
    const int anna = addPerson(QStringLiteral("Anna Ivanova"), QStringLiteral("F"));
    const int ivan = addPerson(QStringLiteral("Ivan Ivanov"));
    const int fam = addFamily(ivan, anna);
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (67, ?)"), {{{}, anna}});
    const int even = static_cast<int>(conn().lastInsertId());
    // The type name is read from the table, so the expected caption does not depend on its
    // wording.
    const QString typeName = scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 67")).toString();

    link("PERS_DOC", "PERS_ID", anna, doc, -1, 10, 20, 110, 220); // a stored -1 reads marked
    link("PERS_DOC", "PERS_ID", ivan, doc, 0, QVariant(), QVariant(), QVariant(), QVariant());
    link("FAM_DOC", "FAM_ID", fam, doc, 1, 5, 6, 7, 8);
    link("PERS_EVEN_DOC", "PERS_EVEN_ID", even, doc, 1, 1, 2, 3, 4);
    // The same person is marked on a second document. This frame must not appear among those of
    // the first.
    link("PERS_DOC", "PERS_ID", ivan, other, 1, 1, 1, 9, 9);
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                        "VALUES (?, 'A#note', 1, 30, 40, 50, 60)"),
         {{{}, doc}});
    const QString txtId = QString::number(conn().lastInsertId());

    const QList<TFotoRect> all = loadPhotoFrames(conn(), doc, false);
    // Two person links, one family, one event and one text note, returned in that order of kinds.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0].kind, 1);
    EXPECT_EQ(all[0].objectId, anna);
    EXPECT_EQ(all[0].caption, QStringLiteral("Anna Ivanova"));
    // Building a rectangle from two corners compares all four edges in one check.
    EXPECT_EQ(QRect(QPoint(all[0].left, all[0].top), QPoint(all[0].right, all[0].bottom)),
              QRect(QPoint(10, 20), QPoint(110, 220)));
    EXPECT_EQ(all[0].key, QString::number(anna));
    // Null edges of a link never marked read as 0.
    EXPECT_EQ(all[1].objectId, ivan);
    EXPECT_EQ(all[1].left + all[1].top + all[1].right + all[1].bottom, 0);
    EXPECT_EQ(all[2].kind, 2);
    // A family's caption joins the husband's and the wife's names with a blank.
    EXPECT_EQ(all[2].caption, QStringLiteral("Ivan Ivanov Anna Ivanova"));
    EXPECT_EQ(all[3].kind, 3);
    EXPECT_EQ(all[3].objectId, even);
    EXPECT_EQ(all[3].caption, typeName + QStringLiteral(" Anna Ivanova"));
    EXPECT_EQ(all[4].kind, 4);
    // A text note belongs to no object, so its objectId is -1 and its key is the id of its own
    // DOC_TXT row. A person's frame uses the person's id as its key.
    EXPECT_EQ(all[4].objectId, -1);
    EXPECT_EQ(all[4].caption, QStringLiteral("A#note"));
    EXPECT_EQ(all[4].key, txtId);

    // Five frames less the one with SEL_DOC 0 leaves four. The frame stored with -1 stays, so the
    // filter has to test for non-zero rather than for 1.
    const QList<TFotoRect> marked = loadPhotoFrames(conn(), doc, true);
    ASSERT_EQ(marked.size(), 4);
    for (const TFotoRect& f : marked)
        EXPECT_NE(f.objectId, ivan);
    // A document id without rows gives an empty list, not an error.
    EXPECT_TRUE(loadPhotoFrames(conn(), 9999, false).isEmpty());
}
