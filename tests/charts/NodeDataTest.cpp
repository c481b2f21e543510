/*
 * Checks what the chart engine stores in its person nodes and writes to disk when it loads node
 * data. One test fills the node tables by hand and calls the loader directly, so the expected
 * positions follow from a few coordinates. The other puts a small family into the database, runs a
 * whole build and then reads the cards, the image folder and the statistics. In both, the database
 * rows and the settings in ctx and tab have to be in place before the load or build, because the
 * results are derived from them.
 */
#include "ChartFixture.h"

#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

TEST_F(ChartTest, PagePositionsAndDragOverflow)
{
    // The margin enters each expected value below: the leftmost card lands at -300 + 300 + 20 =
    // 20, the other at 0 + 300 + 20 = 320.
    ctx.templ.CARD_OFFSET = 20;
    PedigreeChart c(ctx);
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "F");
    PersNode& na = c.tables().appendPers(a);
    na.X = -300;
    na.Y = -240;
    na.LEVEL = 2;
    PersNode& nb = c.tables().appendPers(b);
    nb.X = 0;
    nb.Y = 0;
    exec(QStringLiteral("INSERT INTO DRAG_SESSION (PERS_ID, TREE_TYPE_ID) VALUES (?, 0)"), {{{}, a}});
    // Has to be read before the next insert, which would replace the last row id.
    tab.SessionID = static_cast<int>(conn().lastInsertId());
    // The second row names a person who has no node. His 900s must not count, which is why
    // ShiftRight and ShiftBottom are expected to stay 0.
    exec(QStringLiteral("INSERT INTO DRAG_INFO (SESSION_ID, PERS_ID, OFFSET_X, OFFSET_Y) VALUES (?, ?, -50, 0), "
                        "(?, 424242, 900, 900)"),
         {{{}, tab.SessionID}, {{}, a}, {{}, tab.SessionID}});
    c.LoadNodeData(false);
    EXPECT_EQ(c.tables().pers(a)->X2, 20);
    EXPECT_EQ(c.tables().pers(a)->Y2, 20);
    EXPECT_EQ(c.tables().pers(b)->X2, 320);
    EXPECT_EQ(c.tables().pers(a)->OFFSET_X, -50);
    EXPECT_EQ(tab.ShiftLeft, -50);
    EXPECT_EQ(tab.ShiftRight, 0);
    EXPECT_EQ(tab.ShiftBottom, 0);
    EXPECT_EQ(c.HighLevel, 2);
    EXPECT_EQ(c.LevelCount, 3);
    // Left edge of the rightmost card, plus its width, plus the margin once more on the right.
    EXPECT_EQ(tab.CanvasWidth, 320 + ctx.templ.CARD_WIDTH + 20);
}

TEST_F(ChartTest, PersonDataPhotosAndTexts)
{
    QImage img(30, 40, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QByteArray photo = encodedPicture(img, "JPG");
    const int r = person(QStringLiteral("R"), "M", 1950);
    const int w = person(QStringLiteral("W"), "F", 1952, false);
    const int k = person(QStringLiteral("K"), "M", 0, false);
    const int t = person(QStringLiteral("T"), "F", 0, false);
    // Gets the same photo as the root but joins no family, so he shows that files are written for
    // drawn persons only.
    const int off = person(QStringLiteral("OFF"), "M");
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID IN (?, ?)"), {{{}, photo}, {{}, r}, {{}, off}});
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, QByteArray("not a picture")}, {{}, w}});
    exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = 0.05 WHERE PERS_ID = ?"), {{{}, w}});
    exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = 0.0012 WHERE PERS_ID = ?"), {{{}, k}});
    exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = 72, LIFE_TIME_TYPE = -2 WHERE PERS_ID = ?"), {{{}, t}});
    // A death date without a year.
    exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (0, 1, 1, 3, 4, -1, '3 Apr')"));
    exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, conn().lastInsertId()}, {{}, w}});
    const int f = family(r, w);
    addChild(f, k);
    addChild(f, t);
    // Leaves exactly the four tags below, which are also the keys under which the card texts are
    // looked up in F.
    ctx.cardFields.clear();
    for (const int tag : {12, 15, 20, 24}) {
        TField fld;
        fld.TagId = tag;
        ctx.cardFields.push_back(fld);
    }
    tab.Folder = tempDir->file(QStringLiteral("tab1"));
    build(r, 0);
    const QString images = tab.Folder + QStringLiteral("/images/");
    QFile own(images + QStringLiteral("pers_%1.jpg").arg(r));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // Comparing bytes, not pixels, proves the stored photo is copied out without being encoded
    // again.
    EXPECT_EQ(own.readAll(), photo);
    EXPECT_FALSE(QFile::exists(images + QStringLiteral("pers_%1.jpg").arg(off))) << "only drawn persons";
    EXPECT_FALSE(QFile::exists(images + QStringLiteral("pers_%1.jpg").arg(w))) << "a text is no photo";
    // QFileInfo gives size 0 for a missing file too, so this one check covers both absent and
    // empty pictures.
    for (const char* stock : {"men.png", "miss.png", "boy.png", "girl.png", "oldmen.png", "oldmiss.png", "favorite.png"})
        EXPECT_GT(QFileInfo(images + QString::fromLatin1(stock)).size(), 0) << stock;

    const PersNode* nw = card(QStringLiteral("W"));
    ASSERT_TRUE(nw);
    EXPECT_TRUE(nw->LIFE_TIME_STR.contains(QLatin1Char('5'))) << nw->LIFE_TIME_STR.toStdString();
    EXPECT_TRUE(card(QStringLiteral("K"))->LIFE_TIME_STR.contains(QStringLiteral("12"))) << card(QStringLiteral("K"))->LIFE_TIME_STR.toStdString();
    EXPECT_EQ(card(QStringLiteral("T"))->LIFE_TIME_STR, QStringLiteral("~ 72"));
    EXPECT_EQ(card(QStringLiteral("T"))->LIFE_TIME.value_or(-1), 72);
    EXPECT_EQ(nw->F.value(12), QStringLiteral("1952 - ?"));
    EXPECT_EQ(nw->F.value(15), QStringLiteral("1952"));
    // value() returns an empty string for a missing key as well, so contains() is needed to show
    // the field was filled in and left blank.
    EXPECT_TRUE(nw->F.contains(20));
    EXPECT_TRUE(nw->F.value(20).isEmpty()) << "a year-less date shows no year";
    EXPECT_EQ(card(QStringLiteral("K"))->F.value(12), QStringLiteral("? - ?"));
    EXPECT_TRUE(card(QStringLiteral("R"))->LIFE_TIME_STR.isEmpty()) << "the living get no life span";
    EXPECT_TRUE(card(QStringLiteral("R"))->AGE.has_value());

    // Statistics count the chart's persons.
    const TreeStatistics all = chart->CalcTreeStatistics(-250);
    // R, W, K and T; the unrelated OFF is left out, and of the four only R is living.
    EXPECT_EQ(all.total, 4);
    EXPECT_EQ(all.living, 1);
    EXPECT_EQ(all.childrenPerFamily, 2);
    const TreeStatistics empty = chart->CalcTreeStatistics(5);
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.ageAll, -1);
}

} // namespace kl::test
