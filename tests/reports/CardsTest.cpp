// The record cards, each built on a small project.
#include "ReportFixture.h"

#include "platform/core/Error.h"
#include "platform/image/ImageFile.h"
#include "reports/builders/cards/Cards.h"
#include "support/ExampleTreeFiles.h"

#include <QFileInfo>
#include <QImage>

#include <cstdlib>
#include <future>

using namespace kl;
using namespace kl::test;

namespace {

// Builds single cards on a small project and looks for exact HTML fragments and picture files. A
// test inserts its records, calls build with a section list, and then searches the returned text
// or reads the pictures the builder left in the out folder. Picture names carry a fixed time stamp
// or a record id, so a second build with the same name overwrites the first; tests delete the old
// picture where a stale one could pass. The project, the context and the out folder come from
// ReportFixture.
class CardsTest : public ReportFixture {
protected:
    // Builds a card of `code` and returns its text.
    QString build(const QString& code, int id, const QString& sections = QString())
    {
        ReportRequest r;
        r.code = code;
        // Only a null list selects the default sections; an empty but non-null string goes to the
        // builder as it is.
        r.sections = sections.isNull() ? defaultReportSections(code) : sections;
        r.recordId = id;
        path = findReportKind(code)->builder(ctx, r, loaded);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // A missing file gives empty bytes. The name is simply appended, so out has to end in a slash.
    QByteArray file(const QString& name)
    {
        QFile f(out + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) { return QFile::exists(out + name); }
    QSize pictureSize(const QString& name) { return image::storedSize(file(name)); }
    // Table and column names cannot be bound as SQL parameters, so they are put into the text; the
    // id, source and page are bound. The default page "p" is what a footnote check looks for.
    int cite(const char* table, const char* key, int id, int sourId, const QString& page = QStringLiteral("p"))
    {
        return exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE) VALUES (?, ?, ?)")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                    {{{}, id}, {{}, sourId}, {{}, page}});
    }
    int insert(const QString& sql, const db::Params& params = {})
    {
        exec(sql, params);
        return static_cast<int>(conn().lastInsertId());
    }
    // The seeded event type 74 under a name of the test's own.
    int census()
    {
        exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = 'Census' WHERE EVEN_TYPE_ID = 74"));
        return 74;
    }
    static const QString stamp;
};

// The part of the picture names that comes from the clock. It has to agree with the time set in
// the fixture, or file() finds nothing.
const QString CardsTest::stamp = QStringLiteral("240203-140509");

} // namespace

// ---- family card

TEST_F(CardsTest, FamilyWithoutWifeShowsTheWomanSilhouetteAndUnknownDates)
{
    const int ivan = addPerson(QStringLiteral("Ivan"), QStringLiteral("M"), false);
    // The husband has a picture of his own, so his is written as .jpg, while the wife's place is
    // filled with the built-in .png.
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, jpeg(30, 40)}, {{}, ivan}});
    // No wife is stored as null. The card then has neither name nor years for her, which gives the
    // empty bold text and ( ? - ? ) checked below.
    const int fam = addFamily(ivan, QVariant());
    const QString text = build(QStringLiteral("FAM"), fam, QStringLiteral("HEAD_1"));
    EXPECT_EQ(file(QStringLiteral("WIFE") + stamp + QStringLiteral(".png")), ctx.picture(BuiltInPicture::Miss));
    EXPECT_TRUE(text.contains(QStringLiteral("<img src='HUSB%1.jpg' border=\"0\" alt=\"Photo Ivan\"").arg(stamp)));
    EXPECT_TRUE(text.contains(QStringLiteral("width=50%><b></b><br> ( ? - ? )</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<!-- FamID = %1 -->").arg(fam)));
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><td class=\"st2\" width=\"30%\">Family Id:</td><td class=\"st2\" "
                                             "width=\"70%\">%1</td></tr>").arg(fam)));
}

TEST_F(CardsTest, FamilySilhouetteFollowsTheHusbandsAge)
{
    struct Case {
        QVariant lifeTime;
        BuiltInPicture expected;
    };
    // A recorded life of 60.5 still counts as a man and 61.5 as an old man, so the step lies
    // between them. 15 gives a boy, and so does a life time that is not known.
    const Case cases[] = {
        {60.0, BuiltInPicture::Men}, {60.5, BuiltInPicture::Men}, {61.5, BuiltInPicture::GrandMen},
        {75.0, BuiltInPicture::GrandMen}, {QVariant(), BuiltInPicture::Boy}, {15.0, BuiltInPicture::Boy},
    };
    for (const Case& c : cases) {
        const int man = addPerson(QStringLiteral("Man"), QStringLiteral("M"), false);
        exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = ? WHERE PERS_ID = ?"), {{{}, c.lifeTime}, {{}, man}});
        build(QStringLiteral("FAM"), addFamily(man, QVariant()), QStringLiteral("HEAD_2"));
        EXPECT_EQ(file(QStringLiteral("HUSB") + stamp + QStringLiteral(".png")), ctx.picture(c.expected))
            << c.lifeTime.toString().toStdString();
    }
    // A living husband born ten years ago is a boy; without a known year an adult.
    const int boy = addPerson(QStringLiteral("Boy"), QStringLiteral("M"), true, date(2014, 1, 1, QStringLiteral("2014")));
    build(QStringLiteral("FAM"), addFamily(boy, QVariant()), QStringLiteral("HEAD_1"));
    EXPECT_EQ(file(QStringLiteral("HUSB") + stamp + QStringLiteral(".png")), ctx.picture(BuiltInPicture::Boy));
}

TEST_F(CardsTest, FamilyChildrenInBothForms)
{
    const int fam = addFamily(addPerson(QStringLiteral("Ivan")), addPerson(QStringLiteral("Anna"), QStringLiteral("F")));
    // The last argument is the tie shown on the card: 1 natural, 2 adopted, 3 foster, 5 step, 6
    // not known.
    addChild(fam, addPerson(QStringLiteral("Petr"), QStringLiteral("M"), true, date(1901, 1, 1, QStringLiteral("1901"))), 1);
    addChild(fam, addPerson(QStringLiteral("Olga"), QStringLiteral("F")), 2);
    // Sex U has neither son nor daughter as its word: the table form shows a non-breaking space in
    // that cell, the list form leaves the word out.
    addChild(fam, addPerson(QStringLiteral("X"), QStringLiteral("U")), 5);
    const QString table = build(QStringLiteral("FAM"), fam, QStringLiteral("CHILDS_1"));
    EXPECT_TRUE(table.contains(QStringLiteral("<tr><td class=\"st2\">son</td>\r\n    <td class=\"st2\">Petr</td>\r\n    "
                                              "<td class=\"st2\">1901</td>\r\n<td class=\"st2\">Natural child</td>")));
    // A step child's tie has its name too.
    EXPECT_TRUE(table.contains(QStringLiteral("<tr><td class=\"st2\">&nbsp;</td>\r\n    <td class=\"st2\">X</td>\r\n    "
                                              "<td class=\"st2\"></td>\r\n<td class=\"st2\">Stepchild</td>")));
    addChild(fam, addPerson(QStringLiteral("Fostered"), QStringLiteral("M")), 3);
    addChild(fam, addPerson(QStringLiteral("Unknown"), QStringLiteral("F")), 6);
    const QString ties = build(QStringLiteral("FAM"), fam, QStringLiteral("CHILDS_1"));
    EXPECT_TRUE(ties.contains(QStringLiteral("<td class=\"st2\">Fostered</td>\r\n    <td class=\"st2\"></td>\r\n<td class=\"st2\">Foster child</td>")));
    EXPECT_TRUE(ties.contains(QStringLiteral("<td class=\"st2\">Unknown</td>\r\n    <td class=\"st2\"></td>\r\n<td class=\"st2\">Child (tie not known)</td>")));
    const QString list = build(QStringLiteral("FAM"), fam, QStringLiteral("CHILDS_2"));
    // An unknown birth date leaves only the comma and line breaks around it in the list form; the
    // fragment has to keep them exactly.
    EXPECT_TRUE(list.contains(QStringLiteral("<strong>daughter: </strong><em>Olga \r\n, \r\n</em>\r\n<strong>Kinship type: "
                                             "</strong><em>Adopted child </em>")));
    EXPECT_TRUE(list.contains(QStringLiteral("<p>\r\n<em>X \r\n, \r\n</em>\r\n<strong>Kinship type: </strong>"
                                             "<em>Stepchild </em>\r\n</p>")));
}

// ---- event and event type cards

TEST_F(CardsTest, EventFieldsShowEmptyValuesAsTheirKindWants)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int type = insert(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME) VALUES (1, 'Custom')"));
    // Adds a field to the event type and returns its id; dict is null for fields that do not point
    // to a reference book.
    auto field = [&](const char* kind, const char* name, int sort, QVariant dict = {}) {
        return insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {{{}, type}, {{}, QString::fromLatin1(kind)}, {{}, QString::fromLatin1(name)}, {{}, sort}, {{}, dict}});
    };
    // Dictionary 9 and the date number 987654 are expected to lead to no text. Both cells then
    // hold a non-breaking space, whereas the text field without a value gives an empty cell.
    const int dict9 = field("DICT", "Dict9", 1, 9);
    const int missingDate = field("DATE", "WhenGone", 2);
    field("TEXT", "Plain", 3);
    // Dictionary 1 is the rewards: the stored number is the id of a REWARD row, whose name is
    // shown with its & escaped.
    const int reward = field("DICT", "Order", 4, 1);
    const int rewardId = insert(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Star & Garter')"));
    const int ev = event(ivan, type);
    auto value = [&](int fieldId, QVariant number) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
             {{{}, ev}, {{}, fieldId}, {{}, number}});
    };
    value(dict9, 1);
    value(missingDate, 987654);
    value(reward, rewardId);
    const QString text = build(QStringLiteral("EVEN"), ev, QStringLiteral("HEAD_3"));
    // arg replaces a percent sign only when a digit follows, so 30% and 70% before a quote mark
    // stay as they are.
    auto row = [](const QString& label, const QString& value) {
        return QStringLiteral("<tr><td class=\"st2\" width=\"30%\">%1</td><td class=\"st2\" width=\"70%\">%2</td></tr>")
            .arg(label, value);
    };
    EXPECT_TRUE(text.contains(row(QStringLiteral("Dict9:"), QStringLiteral("&nbsp;"))));
    EXPECT_TRUE(text.contains(row(QStringLiteral("WhenGone:"), QStringLiteral("&nbsp;"))));
    EXPECT_TRUE(text.contains(row(QStringLiteral("Plain:"), QString())));
    EXPECT_TRUE(text.contains(row(QStringLiteral("Order:"), QStringLiteral("Star &amp; Garter"))));
    EXPECT_TRUE(text.contains(row(QStringLiteral("Member events2:"), QString())));
    EXPECT_TRUE(text.contains(QStringLiteral("<H1 ALIGN=\"CENTER\">Event card</H1>")));
    // The fields-only layout writes no picture.
    EXPECT_FALSE(exists(QStringLiteral("EVENT_%1.png").arg(ev)));
    // HEAD_1 is built last because it writes the picture that the check above wants absent after
    // HEAD_3.
    const QString pictured = build(QStringLiteral("EVEN"), ev, QStringLiteral("HEAD_1"));
    EXPECT_TRUE(pictured.contains(QStringLiteral("\t<img height=\"150\" width=\"150\" src='EVENT_%1.png'").arg(ev)));
}

TEST_F(CardsTest, EventTypeRolesListMainOnesFirst)
{
    const int type = insert(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME, GED_CODE) VALUES (1, 'T', 'X')"));
    auto role = [&](const char* name, int isMain, int count) {
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, IS_MAIN, MEM_COUNT) VALUES (?, ?, ?, ?)"),
             {{{}, type}, {{}, QString::fromLatin1(name)}, {{}, isMain}, {{}, count}});
    };
    // The roles go in with the minor one first. IS_MAIN may be 1 or -1 for true: a plain
    // descending sort would give 1, 0, -1 and put the witness before the groom, so -1 has to count
    // as main as well.
    role("witness", 0, 1);
    role("groom", -1, 2);
    role("priest", 1, 1);
    const QString text = build(QStringLiteral("EVENT_TYPE"), type, QStringLiteral("MEMBER_1;MEMBER_2"));
    const qsizetype priest = text.indexOf(QStringLiteral(">priest<"));
    const qsizetype groom = text.indexOf(QStringLiteral(">groom<"));
    const qsizetype witness = text.indexOf(QStringLiteral(">witness<"));
    EXPECT_TRUE(priest > 0 && priest < groom && groom < witness);
    // No name for women was stored, so the list form prints a dash.
    EXPECT_TRUE(text.contains(QStringLiteral("<strong>Name for women: </strong><em> - , </em>")));
    // Three roles in two forms give three labels, so only one of the forms uses this wording.
    EXPECT_EQ(count(text, QStringLiteral("<strong>Name for men:")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("<!-- EventTypeID=%1 -->").arg(type)));
}

// ---- document card

TEST_F(CardsTest, DocumentPreviewIsTurnedUprightAndScaled)
{
    struct Case {
        QByteArray bytes;
        const char* ext;
        QSize expected;
    };
    // Landscape pictures come out 625 wide, others 530 high, with the other side cut to a whole
    // number. 4000 by 3000 with EXIF orientation 6 stands upright as 3000 by 4000, so 3000 * 530 /
    // 4000 = 397.5 gives 397; without the turn it would be 625 by 468. 100 by 50 is enlarged to
    // 625 by 312.5, kept as 312.
    const Case cases[] = {
        {jpegWithOrientation(QImage(4000, 3000, QImage::Format_RGB32), 6), "jpg", {397, 530}},
        {jpeg(100, 50), "jpeg", {625, 312}},
        {encodedPicture(QImage(40, 40, QImage::Format_ARGB32), "png"), "PNG", {530, 530}},
    };
    for (const Case& c : cases) {
        // The file lies in the documents folder, since the card does not read documents from
        // elsewhere.
        const QString filePath = docs + QStringLiteral("source.") + QString::fromLatin1(c.ext);
        ASSERT_TRUE(writeBytes(filePath, c.bytes));
        const int doc = document(QStringLiteral("Scan"));
        // The extension is taken as stored, so jpeg and upper-case PNG have to be known as
        // pictures too.
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_EXT = ? WHERE DOC_ID = ?"),
             {{{}, filePath}, {{}, QString::fromLatin1(c.ext)}, {{}, doc}});
        const QString text = build(QStringLiteral("DOC"), doc, QStringLiteral("IMAGE_1"));
        const QString name = QStringLiteral("DOC_IMG_SML") + stamp + QStringLiteral(".jpg");
        EXPECT_EQ(pictureSize(name), c.expected) << c.ext;
        EXPECT_TRUE(text.contains(QStringLiteral("<img src=\"%1\" width=100% alt=\"Scan\">").arg(name)));
    }
}

TEST_F(CardsTest, DocumentWithoutUsableFileUsesItsThumbnailOrNoImage)
{
    struct Case {
        const char* ext;
        bool thumbnail;
        bool image;
    };
    // The file is missing in each row, so the stored extension and thumbnail decide: a picture
    // type falls back to the thumbnail, and a pdf shows no image even with one.
    const Case cases[] = {{"jpg", true, true}, {"EMF", true, true}, {"emf", false, false}, {"pdf", true, false}};
    for (const Case& c : cases) {
        const int doc = document(QStringLiteral("Gone"), c.thumbnail ? jpeg(120, 90) : QByteArray());
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_EXT = ? WHERE DOC_ID = ?"),
             {{{}, QString(docs + QStringLiteral("missing.") + QString::fromLatin1(c.ext))}, {{}, QString::fromLatin1(c.ext)}, {{}, doc}});
        // The name is the same in each round, so a picture left by the round before could pass for
        // a new one.
        QFile::remove(out + QStringLiteral("DOC_IMG_SML") + stamp + QStringLiteral(".jpg"));
        const QString text = build(QStringLiteral("DOC"), doc, QStringLiteral("IMAGE_1"));
        EXPECT_EQ(text.contains(QStringLiteral("<img src=\"DOC_IMG_SML")), c.image) << c.ext;
        if (c.image) {
            // The 120 by 90 thumbnail is enlarged like a document: 90 * 625 / 120 = 468.75, cut to
            // 468.
            EXPECT_EQ(pictureSize(QStringLiteral("DOC_IMG_SML") + stamp + QStringLiteral(".jpg")), QSize(625, 468));
            EXPECT_TRUE(exists(QStringLiteral("DOC_IMG") + stamp + QStringLiteral(".jpg")));
        }
    }
}

// Metafile documents: the card shows the file's drawing; a file the decoder
// refuses (too many records to draw in time) shows the stored thumbnail, or
// no picture, without an error.
TEST_F(CardsTest, MetafileDocumentShowsItsDrawing)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* ext;
        QByteArray thumbnail;
        bool image;
        QColor middle; // the preview's middle pixel
    };
    // The red box covers x 100 to 300 and y 75 to 225 of a 400 by 300 drawing, so the middle pixel
    // is red. The EMF rows give no colour to check; 400 lines are drawn, 400000 are refused, and
    // the thumbnail then decides whether there is a picture.
    const Case cases[] = {
        {"WMF drawing", placeableWmf(400, 300, {{QRect(100, 75, 200, 150), Qt::red}}), "WMF", jpeg(120, 90), true, Qt::red},
        {"EMF drawing", emfLines(400), "EMF", QByteArray(), true, QColor()},
        {"EMF refused, thumbnail", emfLines(400000), "EMF", jpeg(120, 90), true, QColor()},
        {"EMF refused, no thumbnail", emfLines(400000), "EMF", QByteArray(), false, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString filePath = docs + QStringLiteral("drawing.") + QString::fromLatin1(c.ext).toLower();
        ASSERT_TRUE(writeBytes(filePath, c.bytes));
        const int doc = document(QStringLiteral("Arms"), c.thumbnail);
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_EXT = ? WHERE DOC_ID = ?"),
             {{{}, filePath}, {{}, QString::fromLatin1(c.ext)}, {{}, doc}});
        const QString name = QStringLiteral("DOC_IMG_SML") + stamp + QStringLiteral(".jpg");
        QFile::remove(out + name);
        // Built away from the window's thread, as the preview builds reports:
        // a metafile is never drawn on the window's thread.
        const QString text = std::async(std::launch::async, [&] { return build(QStringLiteral("DOC"), doc, QStringLiteral("IMAGE_1")); }).get();
        EXPECT_EQ(text.contains(QStringLiteral("<img src=\"DOC_IMG_SML")), c.image);
        if (!c.image)
            continue;
        const QImage preview = image::decode(file(name));
        ASSERT_FALSE(preview.isNull());
        // Only one side has to meet its limit, since the drawing's shape decides which: 400 by 300
        // becomes 625 wide.
        EXPECT_TRUE(preview.width() == 625 || preview.height() == 530) << preview.width() << "x" << preview.height();
        if (c.middle.isValid()) {
            // JPEG changes colours slightly, so the pixel has to be clearly red, not exactly 255,
            // 0, 0.
            const QColor m = preview.pixelColor(preview.width() / 2, preview.height() / 2);
            EXPECT_GT(m.red(), 200);
            EXPECT_LT(m.green(), 60);
        }
    }
}

// A document whose file is a link, or lies outside the documents folder, is
// never read: the card shows its stored thumbnail (or no picture), without an
// error, as for a missing file. Each row is one way out of the folder.
TEST_F(CardsTest, DocumentFileIsNeverReadThroughALinkOrOutsideItsFolder)
{
    // A folder next to the documents folder; the row with .. needs that, as docs/../home has to
    // lead here.
    const QString outside = tempDir->path() + QStringLiteral("/home/");
    // The colour tells which picture the card used: red lies outside and must never show, green is
    // the document's own file, blue the thumbnail.
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(writeBytes(outside + QStringLiteral("secret.png"), encodedPicture(red, "png")));
    ASSERT_TRUE(writeBytes(outside + QStringLiteral("keys/secret.png"), encodedPicture(red, "png")));
    ASSERT_TRUE(writeBytes(outside + QStringLiteral("secret.wmf"), placeableWmf(400, 300, {{QRect(0, 0, 400, 300), Qt::red}})));
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("own.png"), encodedPicture(green, "png")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("secret.png"), docs + QStringLiteral("letter.png")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("secret.wmf"), docs + QStringLiteral("arms.wmf")));
    // Here the folder is the link and the file inside it is an ordinary one, so checking the last
    // part of the path alone would miss it.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("keys"), docs + QStringLiteral("keys")));
    QImage blue(120, 90, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QByteArray thumbnail = encodedPicture(blue, "jpeg", 95);
    struct Row {
        const char* name;
        QString path;
        const char* ext;
        QByteArray thumbnail;
        QColor shown; // the preview's middle pixel; invalid: no picture
    };
    const Row rows[] = {
        {"its own file", docs + QStringLiteral("own.png"), "PNG", thumbnail, Qt::green},
        {"a link to a picture outside", docs + QStringLiteral("letter.png"), "PNG", thumbnail, Qt::blue},
        {"a link to a metafile outside", docs + QStringLiteral("arms.wmf"), "WMF", thumbnail, Qt::blue},
        {"a file outside the folder", outside + QStringLiteral("secret.png"), "PNG", thumbnail, Qt::blue},
        {"a way out through ..", docs + QStringLiteral("../home/secret.png"), "PNG", thumbnail, Qt::blue},
        {"a file in a linked folder", docs + QStringLiteral("keys/secret.png"), "PNG", thumbnail, Qt::blue},
        {"a link and no thumbnail", docs + QStringLiteral("letter.png"), "PNG", QByteArray(), QColor()},
    };
    const QString name = QStringLiteral("DOC_IMG_SML") + stamp + QStringLiteral(".jpg");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int doc = document(QStringLiteral("Letter"), r.thumbnail);
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_EXT = ? WHERE DOC_ID = ?"),
             {{{}, r.path}, {{}, QString::fromLatin1(r.ext)}, {{}, doc}});
        QFile::remove(out + name);
        QString text;
        // text is declared before the macro, since a variable declared inside its statement would
        // not outlive it.
        ASSERT_NO_THROW(text = build(QStringLiteral("DOC"), doc, QStringLiteral("IMAGE_1")));
        EXPECT_EQ(text.contains(QStringLiteral("<img src=\"DOC_IMG_SML")), r.shown.isValid());
        if (!r.shown.isValid())
            continue;
        const QImage preview = image::decode(file(name));
        ASSERT_FALSE(preview.isNull());
        const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
        // The three channel differences are added up. Pure red, green and blue are 510 apart from
        // each other, so 60 leaves room for JPEG losses and still cannot mix them up.
        EXPECT_LT(std::abs(middle.red() - r.shown.red()) + std::abs(middle.green() - r.shown.green())
                      + std::abs(middle.blue() - r.shown.blue()),
                  60)
            << middle.name().toStdString();
    }
    // A photograph of Gramps' example tree, in the folder and through a link.
    const QString pictures = exampleTreePictures();
    // Without the example pictures the test fails and is not skipped, so it cannot pass with this
    // part left out.
    if (pictures.isEmpty())
        FAIL() << kNoExamplePictures;
    const QString photo = QDir(pictures).filePath(QStringLiteral("654px-Aksel_Andersson.jpg"));
    ASSERT_TRUE(QFile::copy(photo, docs + QStringLiteral("aksel.jpg")));
    ASSERT_TRUE(QFile::link(photo, docs + QStringLiteral("aksel-link.jpg")));
    QFile original(photo);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QImage source = image::decode(original.readAll());
    ASSERT_FALSE(source.isNull());
    // The same photograph is reached as a copied file and as a link; only the copy may be read.
    for (const auto& [path, own] : {std::pair{QStringLiteral("aksel.jpg"), true}, std::pair{QStringLiteral("aksel-link.jpg"), false}}) {
        SCOPED_TRACE(path.toStdString());
        const int doc = document(QStringLiteral("Aksel"), thumbnail);
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ?, FILE_EXT = 'JPG' WHERE DOC_ID = ?"), {{{}, QString(docs + path)}, {{}, doc}});
        QFile::remove(out + name);
        build(QStringLiteral("DOC"), doc, QStringLiteral("IMAGE_1"));
        const QImage preview = image::decode(file(name));
        ASSERT_FALSE(preview.isNull());
        if (own) {
            // The size expected follows from the photograph's own shape in whole-number division:
            // 800 by 600 would give 600 * 625 / 800 = 468. A square picture takes the second
            // branch and becomes 530 by 530.
            EXPECT_EQ(preview.size(), source.height() < source.width()
                                          ? QSize(625, source.height() * 625 / source.width())
                                          : QSize(source.width() * 530 / source.height(), 530));
            const QColor a = preview.pixelColor(preview.width() / 2, preview.height() / 2);
            const QColor b = source.pixelColor(source.width() / 2, source.height() / 2);
            EXPECT_LT(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 60);
        } else {
            EXPECT_EQ(preview.size(), QSize(625, 468)); // the thumbnail's shape
        }
    }
}

TEST_F(CardsTest, DocumentListsItsRecordsWithTheirCitations)
{
    const int ivan = addPerson(QStringLiteral("Ivan"), QStringLiteral("M"), false);
    const int doc = document(QStringLiteral("Letter"));
    const int s1 = source(QStringLiteral("Census"));
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, ivan}, {{}, doc}});
    // The citation belongs to the person, not to the document; the card prints it as a footnote
    // under the person's line.
    cite("PERS_SOUR", "PERS_ID", ivan, s1);
    // A family without a husband shows a question mark in his place.
    const int fam = addFamily(QVariant(), addPerson(QStringLiteral("Anna"), QStringLiteral("F")));
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {{{}, fam}, {{}, doc}});
    const QString text = build(QStringLiteral("DOC"), doc, QStringLiteral("PERS_2;FAM_2;SOUR_1"));
    EXPECT_TRUE(text.contains(QStringLiteral("<em>Ivan (? -? ), </em> \r\n<p><small>[1]. Page or position: p</small></p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<em>? - Anna </em> ")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p><b>Sources:</b></p>")));
}

// ---- cards with a picture

TEST_F(CardsTest, PictureHeightsRoundHalfToEven)
{
    struct Case {
        const char* code;
        const char* table;
        const char* key;
        const char* column;
        QSize size;
        int height;
    };
    // The width is fixed at 150, so 300 by 201 gives a height of 100.5 and 300 by 203 gives 101.5.
    // Rounding to the even number makes 100 and 102; rounding halves up would give 101 and 102,
    // and cutting off 100 and 101, so only the two sizes together tell the rules apart.
    const Case cases[] = {
        {"SOUR", "SOUR", "SOUR_ID", "IMAGE_FOTO", {300, 201}, 100},
        {"SOUR", "SOUR", "SOUR_ID", "IMAGE_FOTO", {300, 203}, 102},
        {"DYNA", "DYNASTY", "DYNASTY_ID", "GERB_IMAGE", {300, 201}, 100},
        {"DYNA", "DYNASTY", "DYNASTY_ID", "GERB_IMAGE", {300, 203}, 102},
        {"REWARD", "REWARD", "REWARD_ID", "FOTO_REWARD", {300, 201}, 100},
    };
    for (const Case& c : cases) {
        const int id = insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)),
                              {{{}, jpeg(c.size.width(), c.size.height())}});
        const QString text = build(QString::fromLatin1(c.code), id, QStringLiteral("HEAD_1"));
        EXPECT_TRUE(text.contains(QStringLiteral("\t<img height=\"%1\" width=\"150\" src='").arg(c.height))) << c.code;
    }
}

TEST_F(CardsTest, DefaultPicturesAndTheFieldsOnlyLayout)
{
    const int reward = insert(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Medal')"));
    const QString text = build(QStringLiteral("REWARD"), reward, QStringLiteral("HEAD_2"));
    const QString name = QStringLiteral("REWARD_%1.png").arg(reward);
    // No picture is stored, so the built-in one is written unchanged under the record's id.
    EXPECT_EQ(file(name), ctx.picture(BuiltInPicture::Reward));
    EXPECT_TRUE(text.contains(QStringLiteral("\t<img height=\"266\" width=\"150\" src='%1' border=\"0\" alt=\"Medal\" "
                                             "vspace=\"0\" hspace=\"20\">").arg(name)));
    // Deleted first, or the file from the HEAD_2 build would still be there and the next check
    // would fail.
    QFile::remove(out + name);
    const QString plain = build(QStringLiteral("REWARD"), reward, QStringLiteral("HEAD_3"));
    EXPECT_FALSE(exists(name));
    EXPECT_FALSE(plain.contains(QStringLiteral("<img")));
    // An unknown id: an empty card with the default picture saved under 0.
    const QString unknown = build(QStringLiteral("CHURCH"), 4242, QStringLiteral("HEAD_1;EVEN_1;NOTE_1"));
    EXPECT_EQ(file(QStringLiteral("CHURCH_0.png")), ctx.picture(BuiltInPicture::Church));
    EXPECT_TRUE(unknown.contains(QStringLiteral("<h2 align=\"center\"></h2>")));
    // Sections without rows leave out their heading as well.
    EXPECT_FALSE(unknown.contains(QStringLiteral("Events:")));
}

TEST_F(CardsTest, SourceAndRepositoryRows)
{
    const int web = source(QStringLiteral("Site"), QStringLiteral("1"));
    exec(QStringLiteral("UPDATE SOUR SET LINK = 'https://x.org/?a=1&b=2' WHERE SOUR_ID = ?"), {{{}, web}});
    const QString text = build(QStringLiteral("SOUR"), web, QStringLiteral("HEAD_3"));
    // Counts the rows by their opening cells, two leading spaces included, so a change of layout
    // shows up here as well.
    EXPECT_EQ(count(text, QStringLiteral("  <tr><td class=\"st2\" width=\"30%\">")), 4);
    // The & is escaped both in the address and in the visible text.
    EXPECT_TRUE(text.contains(QStringLiteral("Link (URL):</td><td class=\"st2\" width=\"70%\"><a href=\"https://x.org/?a=1&amp;b=2\" "
                                             "target=\"_blank\" title=\"Open link\">https://x.org/?a=1&amp;b=2</a>")));
    const int repo = insert(QStringLiteral("INSERT INTO REPO (REPO_NAME, CITY, PHONE1) VALUES ('Archive', 'Тула', '123')"));
    const int kept = source(QStringLiteral("Kept"));
    // char(13) and char(10) put a Windows line break into the notes through SQL; the card turns
    // the pair into a single br tag.
    exec(QStringLiteral("UPDATE SOUR SET REPO_ID = ?, NOTES = 'a' || char(13) || char(10) || 'b' WHERE SOUR_ID = ?"),
         {{{}, repo}, {{}, kept}});
    const QString card = build(QStringLiteral("REPO"), repo, QStringLiteral("HEAD_1;SOURC_1"));
    // Parts of the address that are not stored keep their commas, so a city alone is surrounded by
    // them.
    EXPECT_TRUE(card.contains(QStringLiteral(">Address:</td><td class=\"st2\" width=\"70%\">, , , Тула, </td></tr>")));
    EXPECT_TRUE(card.contains(QStringLiteral(">Phone:</td><td class=\"st2\" width=\"70%\">123; </td></tr>")));
    EXPECT_TRUE(card.contains(QStringLiteral("  <table class=\"st1\" border=\"0\" width=\"100%\">")));
    EXPECT_TRUE(card.contains(QStringLiteral("<tr><td colspan=\"5\" class=\"st2\">a<br>b</td></tr>")));
    EXPECT_TRUE(card.contains(QStringLiteral("<!-- RepoID = ")));
}

// Another program's source has no kind of ours: the card shows the fields it
// has, and names no kind.
TEST_F(CardsTest, SourceOfNoKindShowsTheFieldsItHas)
{
    const int repo = insert(QStringLiteral("INSERT INTO REPO (REPO_NAME) VALUES ('Hamilton County Archive')"));
    // The null kind is the point here: the rows then follow from the fields that are filled in,
    // not from a kind's fixed list.
    const int s = source(QStringLiteral("1850 census"), QVariant());
    exec(QStringLiteral("UPDATE SOUR SET AUTH = 'US Census Bureau', PUBL = 'NARA, 1850', REPO_ID = ? WHERE SOUR_ID = ?"),
         {{{}, repo}, {{}, s}});
    const QString text = build(QStringLiteral("SOUR"), s, QStringLiteral("HEAD_1"));
    EXPECT_FALSE(text.contains(QStringLiteral("Electronic resource")));
    for (const char* row : {">Author:</td><td class=\"st2\" width=\"70%\">US Census Bureau</td>",
                            ">Publication:</td><td class=\"st2\" width=\"70%\">NARA, 1850</td>",
                            ">Archive:</td><td class=\"st2\" width=\"70%\">Hamilton County Archive</td>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(row))) << row << '\n' << text.toStdString();
    // Fields it does not have are not listed.
    EXPECT_FALSE(text.contains(QStringLiteral("Call Number")));
    EXPECT_FALSE(text.contains(QStringLiteral("Electronic resource")));
}

TEST_F(CardsTest, SourceCitationListCoversEveryRecordKind)
{
    const int s = source(QStringLiteral("Book"));
    const int ivan = addPerson(QStringLiteral("Ivan"));
    // A citation of the person, of the family and of an event: each has its own table, and the
    // card gathers them into one list.
    cite("PERS_SOUR", "PERS_ID", ivan, s, QStringLiteral("12"));
    cite("FAM_SOUR", "FAM_ID", addFamily(ivan, QVariant()), s);
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", event(ivan, census()), s);
    const QString text = build(QStringLiteral("SOUR"), s, QStringLiteral("CITAT_1"));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Person</td><td class=\"st2\">Ivan</td><td class=\"st2\">12</td>")));
    // The missing wife is shown as a question mark, and an event is named by its type and person.
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Family</td><td class=\"st2\">Ivan - ?</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("</td><td class=\"st2\">Census: Ivan</td>")));
}

TEST_F(CardsTest, SourceCardListsEveryCitationOfAnImportedSourceByDefault)
{
    // Imported sources are of kind "3"; their citations sit on names and facts too.
    const int s = source(QStringLiteral("Parish register"), QStringLiteral("3"));
    const int ivan = addPerson(QStringLiteral("Ivan"));
    cite("PERS_SOUR", "PERS_ID", ivan, s, QStringLiteral("f. 3"));
    // A citation on a name is listed under the person it belongs to, so only the page, f. 4, tells
    // it from the person's own.
    const int name = insert(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, GIVN) VALUES (?, 1, 'Vanya')"), {{{}, ivan}});
    cite("PERS_NAME_SOUR", "PERS_NAME_ID", name, s, QStringLiteral("f. 4"));
    // The seeded fact type gets a known name, so that the row can be checked as "Religion: Ivan".
    exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_NAME = 'Religion' WHERE FACT_TYPE_ID = 2"));
    const int fact = insert(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 2, 'Old')"),
                            {{{}, ivan}});
    cite("PERS_FACT_SOUR", "PERS_FACT_ID", fact, s, QStringLiteral("f. 5"));
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", event(ivan, census()), s, QStringLiteral("f. 6"));
    // No section list is passed, so the citations have to come with the default sections.
    const QString text = build(QStringLiteral("SOUR"), s);
    for (const char* row : {"<td class=\"st2\">Person</td><td class=\"st2\">Ivan</td><td class=\"st2\">f. 3</td>",
                            "<td class=\"st2\">Person</td><td class=\"st2\">Ivan</td><td class=\"st2\">f. 4</td>",
                            "<td class=\"st2\">Person</td><td class=\"st2\">Religion: Ivan</td><td class=\"st2\">f. 5</td>",
                            "<td class=\"st2\">Census: Ivan</td><td class=\"st2\">f. 6</td>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(row))) << row << '\n' << text.toStdString();
}

TEST_F(CardsTest, ReferenceCardsRowsAndEventLists)
{
    // An empty address gives a non-breaking space and no link.
    const int church = insert(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, WEB) VALUES ('St. Nick', '')"));
    EXPECT_TRUE(build(QStringLiteral("CHURCH"), church, QStringLiteral("HEAD_3"))
                    .contains(QStringLiteral(">Web site:</td><td class=\"st2\" width=\"70%\">&nbsp;</td>")));
    const int cem = insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, IS_COLUMB, SQUARE) VALUES ('Old', -1, 2.5)"));
    // The value is the word True in both languages; it is not translated.
    for (const char* lang : {"EN", "RU"}) {
        ctx.langCode = QString::fromLatin1(lang);
        EXPECT_TRUE(build(QStringLiteral("CEMETERY"), cem, QStringLiteral("HEAD_3"))
                        .contains(QStringLiteral("width=\"70%\">True</td></tr>")));
    }
    // Each card lists the events of its own reference book only.
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int type = insert(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME) VALUES (1, 'Burial')"));
    // Dictionary 4 is the cemeteries, so the number stored below is read as a cemetery's id.
    const int cemField = insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, DICT_ID) "
                                               "VALUES (?, 'DICT', 'Where', 4)"), {{{}, type}});
    const int ev = event(ivan, type);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
         {{{}, ev}, {{}, cemField}, {{}, cem}});
    // A church gets the same id as the cemetery, unless one already has it. The stored number
    // alone would fit both, so only the field's dictionary keeps the burial off the church's card.
    exec(QStringLiteral("INSERT OR IGNORE INTO CHURCH (CHURCH_ID, CHURCH_NAME) VALUES (?, 'Twin')"), {{{}, cem}});
    EXPECT_TRUE(build(QStringLiteral("CEMETERY"), cem, QStringLiteral("EVEN_1")).contains(QStringLiteral(">Burial</td>")));
    EXPECT_FALSE(build(QStringLiteral("CHURCH"), cem, QStringLiteral("EVEN_1")).contains(QStringLiteral("Burial")));
}

TEST_F(CardsTest, TaskCardKeepsItsDescriptionAndNoScript)
{
    // The description is an empty string, and the note's heading and paragraph still appear.
    const int task = insert(QStringLiteral("INSERT INTO TASK (SUBJECT, DESCRIPTION, CREATE_DATE, PRIORITY) VALUES "
                                           "('Find', '', '2024-01-02T10:30:00', 2)"));
    // The locale gives the date its form, 1/2/24 for 2 January 2024.
    ctx.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QString text = build(QStringLiteral("TASK"), task, QStringLiteral("HEAD_0;NOTE_1"));
    EXPECT_FALSE(text.contains(QStringLiteral("<script")));
    EXPECT_TRUE(text.contains(QStringLiteral("  <p>Note:</p><p></p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<H1 ALIGN=\"CENTER\">Task Card</H1>")));
    EXPECT_TRUE(text.contains(QStringLiteral(">Create Date:</td><td class=\"st2\" width=\"70%\">1/2/24 10:30:00")))
       ;
}

// ---- place card

TEST_F(CardsTest, PlaceSubtreeIsDepthFirstAndEndsOnLoops)
{
    // The id also makes the names, so as text P12 comes before P9; the order checked below
    // therefore shows sorting by id.
    auto place = [&](int id, QVariant parent) {
        exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, LONG_NAME, GOOGLE_NAME) VALUES (?, ?, ?, ?)"),
             {{{}, id}, {{}, parent}, {{}, QStringLiteral("P%1").arg(id)}, {{}, QStringLiteral("P%1").arg(id)}});
    };
    place(7, QVariant());
    place(12, 7);
    place(9, 7);
    place(20, 9);
    // Depth first, siblings by id: 7, then 9 with its child 20, and only then 12, although 12 was
    // inserted before 9.
    EXPECT_EQ(GetPlaceSubtreeIds(conn(), 7), (QList<int>{7, 9, 20, 12}));
    // An id with no place row still gives a list with that id alone.
    EXPECT_EQ(GetPlaceSubtreeIds(conn(), 3), (QList<int>{3}));
    exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID = 12"));
    // This closes a loop, 7 to 9 to 20 and back to 7. The walk has to stop at a place it has
    // already listed, or it would not end.
    exec(QStringLiteral("UPDATE PLACE SET PARENT_ID = 20 WHERE PLACE_ID = 7"));
    EXPECT_EQ(GetPlaceSubtreeIds(conn(), 7), (QList<int>{7, 9, 20}));
    const int ivan = addPerson(QStringLiteral("Ivan"));
    for (int p : {7, 9, 20})
        exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, p}, {{}, event(ivan, census())}});
    const QString text = build(QStringLiteral("PLACE"), 7);
    // One event was put at each place of the loop; three rows mean that none is missed and none
    // listed twice.
    EXPECT_EQ(count(text, QStringLiteral("<tr><td class=\"st2\">Census</td>")), 3);
    EXPECT_TRUE(text.endsWith(QStringLiteral("</body></html>\r\n")));
}

TEST_F(CardsTest, PlaceNamesCoordinatesAndFootnotes)
{
    // Latitude 0 is a real value and has to print as degrees, while a null longitude leaves its
    // cell empty.
    exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE) VALUES (5, 'Tula', NULL, 0, NULL)"));
    // The second name has no start date and an empty short name: the card prints a dash for the
    // date and leaves out the brackets.
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME) VALUES "
                        "(5, '1900-01-01', '1917-12-31', 'Short', 'Long'), (5, NULL, '1920-01-01', '', 'Only')"));
    // The locale changes only how the dates look; the words around them stay English.
    ctx.locale = QLocale(QLocale::Russian, QLocale::Russia);
    const QString names = build(QStringLiteral("PLACE"), 5, QStringLiteral("NAME_2"));
    EXPECT_TRUE(names.contains(QStringLiteral("<p><strong>From 01.01.1900 to 31.12.1917</strong>: <em>Long (Short)</em></p>")));
    EXPECT_TRUE(names.contains(QStringLiteral("<p><strong>From - to 01.01.1920</strong>: <em>Only</em></p>")));
    // A null full name falls back to the long name.
    EXPECT_TRUE(names.contains(QStringLiteral("<h2 align=\"center\">Tula</h2>")));
    ctx.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QString head = build(QStringLiteral("PLACE"), 5, QStringLiteral("HEAD_3"));
    EXPECT_TRUE(head.contains(QStringLiteral(">Latitude:</td><td class=\"st2\" width=\"70%\">0° 0' 0.00'' N</td>")));
    EXPECT_TRUE(head.contains(QStringLiteral(">Longitude:</td><td class=\"st2\" width=\"70%\"></td>")));

    // Footnotes run across events, documents and the place's own references.
    const int s1 = source(QStringLiteral("One")), s2 = source(QStringLiteral("Two")), s3 = source(QStringLiteral("Three"));
    const int ev = event(addPerson(QStringLiteral("Ivan")), 74);
    exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = 5 WHERE PERS_EVEN_ID = ?"), {{{}, ev}});
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", ev, s1);
    const int doc = document(QStringLiteral("Map"));
    exec(QStringLiteral("UPDATE DOC SET PLACE_ID = 5 WHERE DOC_ID = ?"), {{{}, doc}});
    cite("DOC_SOUR", "DOC_ID", doc, s2);
    cite("PLACE_SOUR", "PLACE_ID", 5, s3);
    // One was already cited by the event, so it keeps number 1 here and does not get a fourth.
    cite("PLACE_SOUR", "PLACE_ID", 5, s1);
    // Numbers are given at first use, in the order of the sections: the event's source gets 1, the
    // document's 2, and among the place's own Three gets 3.
    const QString all = build(QStringLiteral("PLACE"), 5, QStringLiteral("EVEN_1;DOCS_2;SOUR_1"));
    EXPECT_TRUE(all.contains(QStringLiteral("<p><small>[1]. ")));
    EXPECT_TRUE(all.contains(QStringLiteral("<p><small>[2]. ")));
    EXPECT_TRUE(all.contains(QStringLiteral("<tr><td valign=\"top\"><small>[3].</small>")));
    EXPECT_TRUE(all.contains(QStringLiteral("<tr><td valign=\"top\"><small>[1].</small>")));
    EXPECT_TRUE(all.contains(QStringLiteral("<td valign=\"top\">3.</td>\r\n<td valign=\"top\" align=\"left\">Three")));
}

// ---- bad input

TEST_F(CardsTest, StoredTextNeverBecomesMarkup)
{
    // The text serves as the name of a person, a church, a dynasty and a task; once escaped, it no
    // longer contains the raw tag that the loop searches for.
    const QString evil = QStringLiteral("<img src=x onerror=alert(1)>");
    const int ivan = addPerson(evil);
    const int fam = addFamily(ivan, QVariant());
    exec(QStringLiteral("UPDATE FAM SET NOTES = '</p><script>' WHERE FAM_ID = ?"), {{{}, fam}});
    const int church = insert(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, WEB) VALUES (?, 'javascript:alert(1)')"), {{{}, evil}});
    const int web = source(QStringLiteral("S"), QStringLiteral("1"));
    exec(QStringLiteral("UPDATE SOUR SET LINK = 'javascript:alert(1)' WHERE SOUR_ID = ?"), {{{}, web}});
    cite("PERS_SOUR", "PERS_ID", ivan, web, QStringLiteral("javascript:alert(1)"));
    const int dyn = insert(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, NOTES) VALUES (?, ?)"), {{{}, evil}, {{}, evil}});
    const int task = insert(QStringLiteral("INSERT INTO TASK (SUBJECT, DESCRIPTION) VALUES (?, '</p><script>')"), {{{}, evil}});
    const std::pair<QString, int> cards[] = {
        {QStringLiteral("FAM"), fam},      {QStringLiteral("CHURCH"), church}, {QStringLiteral("SOUR"), web},
        {QStringLiteral("DYNA"), dyn},     {QStringLiteral("TASK"), task},
    };
    for (const auto& [code, id] : cards) {
        // The citation list is added because the person's name and the javascript page text belong
        // there.
        const QString text = build(code, id, defaultReportSections(code) + QStringLiteral(";CHILDS_1;CITAT_1"));
        EXPECT_FALSE(text.contains(QStringLiteral("<img src=x"))) << code.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("</p><script>"))) << code.toStdString();
        // A stored address with the javascript scheme must not become a link; the check after the
        // loop wants it still shown as plain text.
        EXPECT_FALSE(text.contains(QStringLiteral("href=\"javascript"))) << code.toStdString();
    }
    EXPECT_TRUE(build(QStringLiteral("CHURCH"), church, QStringLiteral("HEAD_3")).contains(QStringLiteral(">javascript:alert(1)</td>")));
}

TEST_F(CardsTest, UnreadableStoredPictureEndsTheCardNamingTheRecord)
{
    const QByteArray junk("not a picture at all");
    struct Case {
        const char* code;
        QString sql;
    };
    // The name is stored in a different column in each table, GOOGLE_NAME for the place, and the
    // message has to contain it in quotes.
    const Case cases[] = {
        {"SOUR", QStringLiteral("INSERT INTO SOUR (SOUR_NAME, IMAGE_FOTO) VALUES ('Broken', ?)")},
        {"DYNA", QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, GERB_IMAGE) VALUES ('Broken', ?)")},
        {"PLACE", QStringLiteral("INSERT INTO PLACE (GOOGLE_NAME, IMAGE_FOTO) VALUES ('Broken', ?)")},
    };
    for (const Case& c : cases) {
        const int id = insert(c.sql, {{{}, junk}});
        // A plain try block instead of EXPECT_THROW, because the message is examined. An exception
        // that is not an Error goes past the catch and fails the test.
        try {
            build(QString::fromLatin1(c.code), id, QStringLiteral("HEAD_1"));
            ADD_FAILURE() << c.code;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Broken\""))) << e.message().toStdString();
        }
    }
}
