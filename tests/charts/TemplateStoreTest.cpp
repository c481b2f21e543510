// The template store's writes: a save's rows, card fields, background picture
// and placement row, the save's failure rules, and deleting templates.
#include "ChartFixture.h"

#include "charts/templates/TemplateStore.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// Saves a solid-colour picture, in PNG format whatever the extension of the path says, because the
// format is passed explicitly; one test relies on this for a source called a.jpg. The path comes
// back so that a call can fill a field directly.
QString writePng(const QString& path, QSize size, QRgb color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    img.save(path, "PNG");
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing two
// results means something only when at least one of the files is known to exist.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Fixture for saving and deleting templates. The template tables and the card list are read from
// master through m() and row(), while the placement rows in TREE_BACK_INFO are read through the
// inherited scalar(). A test that checks a whole save has to look at both, and at the bgr folder.
class TemplateStoreTest : public ChartTest {
public:
    void SetUp() override
    {
        // The base set-up has to come first, because the folders below are made inside its
        // tempDir. Source pictures go to preview and stored ones to bgr, so a picture found in bgr
        // was put there by a save or by the test itself.
        ChartTest::SetUp();
        bgr = QDir(tempDir->path()).filePath(QStringLiteral("BGR"));
        preview = QDir(tempDir->path()).filePath(QStringLiteral("setup"));
        QDir().mkpath(bgr);
        QDir().mkpath(preview);
        root = person(QStringLiteral("Root"), "M", 1950);
    }
    // A save of built-in 76's values as a new card template.
    TemplateSave cardSave(const QString& name = QStringLiteral("Mine"))
    {
        // Starts from stored values and the stored card list, so a test sets just the fields it is
        // about. persId and kind end up as PERS_ID and TREE_TYPE_ID of the placement row.
        TemplateSave s;
        s.insert = true;
        s.name = name;
        s.values = TemplateRow::load(master, 76);
        s.cardFields = loadCardFields(master);
        s.persId = root;
        s.kind = 0;
        // The length is given by hand and counts the \x89 escape as one byte: 1 + 9 = 10. Change
        // it together with the literal.
        s.thumbnail = QByteArray("\x89PNG-thumb", 10);
        return s;
    }
    // The fan counterpart loads its values with loadFan and uses kind 4, which the placement row
    // stores as TREE_TYPE_ID. It sets no card list and no thumbnail.
    TemplateSave fanSave()
    {
        TemplateSave s;
        s.fan = true;
        s.insert = true;
        s.name = QStringLiteral("Fan mine");
        s.values = TemplateRow::loadFan(master, 76);
        s.persId = root;
        s.kind = 4;
        return s;
    }
    QVariant m(const QString& sql, const db::Params& p = {}) { return master.scalar(sql, p); }
    // Reads a whole row as text, so that before and after can be compared without naming columns.
    // No such row gives an empty list, which the delete test relies on. NULL and empty text look
    // the same here; a check that must tell them apart needs isNull() on the value. The table name
    // is put in with arg() because SQL cannot bind identifiers.
    QStringList row(const QString& table, int id)
    {
        db::Statement st(master, QStringLiteral("SELECT * FROM %1 WHERE TEMPL_ID = ?").arg(table));
        st.bind(1, id);
        QStringList out;
        if (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                out << st.value(i).toString();
        return out;
    }
    // Counts by TEMPL_ID alone, across every TREE_TYPE_ID, so the rows of a card and a fan
    // template with the same id are added together.
    int placements(int templId)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TREE_BACK_INFO WHERE TEMPL_ID = ?"), {{{}, templId}}).toInt();
    }

    QString bgr, preview;
    int root = 0;
};

TEST_F(TemplateStoreTest, InsertAndUpdateWriteEveryColumnAndTheCardList)
{
    // The values to be saved are loaded from row 76, so this copy is what shows that the insert
    // wrote a new row and left its source alone.
    const QStringList builtIn = row(QStringLiteral("TEMPL"), 76);
    TemplateSave s = cardSave(QStringLiteral("O'Brien's"));
    s.values.FOOTER = QStringLiteral("Made by O'Brien\r\nline two");
    s.values.CARD_FONT_NAME = QStringLiteral("DejaVu 'Sans'");
    s.values.setTitleColor(0x123456);
    s.values.CARD_WIDTH = 222;
    TField a, b, c;
    a.TagId = -1;
    b.TagId = 4;
    b.Pref = QStringLiteral("b. '");
    b.NewStr = true;
    c.TagId = -7;
    s.cardFields = {a, b, c};
    const SavedTemplate saved = saveTemplate(master, &conn(), bgr, s);
    ASSERT_GT(saved.templId, 78);

    EXPECT_EQ(row(QStringLiteral("TEMPL"), 76), builtIn) << "the built-in row never changes";
    const TemplateRow back = TemplateRow::load(master, saved.templId);
    EXPECT_EQ(back.TEMPL_NAME, QStringLiteral("O'Brien's"));
    // The name passed in the save goes to both name columns, whatever names came along with the
    // loaded values.
    EXPECT_EQ(back.TEMPL_NAME_EN, QStringLiteral("O'Brien's"));
    EXPECT_EQ(back.CAT_ID, kUserCategory);
    EXPECT_FALSE(back.IS_MAIN);
    EXPECT_EQ(back.FOOTER, s.values.FOOTER);
    EXPECT_EQ(back.CARD_FONT_NAME, s.values.CARD_FONT_NAME);
    EXPECT_EQ(back.TitleColor, 0x123456);
    EXPECT_EQ(back.CARD_WIDTH, 222);
    EXPECT_EQ(m(QStringLiteral("SELECT TEMPL_IMAGE FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, saved.templId}}).toByteArray(),
              s.thumbnail);
    EXPECT_TRUE(m(QStringLiteral("SELECT SORT_NO FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, saved.templId}}).isNull());

    // Line breaks save as -1, -2, ... in list order and read back as -1.
    db::Statement st(master, QStringLiteral("SELECT TAG_ID, SORT_NO, PREF FROM CARD_FIELDS ORDER BY SORT_NO"));
    std::vector<std::pair<int, int>> keys;
    while (st.step())
        keys.emplace_back(static_cast<int>(st.int64(0)), static_cast<int>(st.int64(1)));
    // The tag of a break is not kept, only its place among the breaks: -1 is the first and stays
    // -1, while -7 is the second and is stored as -2. SORT_NO is the position in the whole list,
    // so the three fields get 1, 2 and 3.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{-1, 1}, {4, 2}, {-2, 3}}));
    const auto fields = loadCardFields(master);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2].TagId, -1);
    EXPECT_EQ(fields[1].Pref, QStringLiteral("b. '"));

    // A user template updates in place.
    TemplateSave again = s;
    // With insert off, templId names the row to write. The same id coming back and the unchanged
    // row count together show that no second row was made.
    again.insert = false;
    again.templId = saved.templId;
    again.name = QStringLiteral("Renamed");
    again.values.CARD_HEIGHT = 99;
    const int before = m(QStringLiteral("SELECT COUNT(*) FROM TEMPL")).toInt();
    EXPECT_EQ(saveTemplate(master, &conn(), bgr, again).templId, saved.templId);
    EXPECT_EQ(m(QStringLiteral("SELECT COUNT(*) FROM TEMPL")).toInt(), before);
    EXPECT_EQ(TemplateRow::load(master, saved.templId).CARD_HEIGHT, 99);
    EXPECT_EQ(TemplateRow::load(master, saved.templId).TEMPL_NAME_EN, QStringLiteral("Renamed"));

    // A fan template goes into its own table with FOTO_CLIP 1.
    const SavedTemplate fan = saveTemplate(master, &conn(), bgr, fanSave());
    EXPECT_EQ(m(QStringLiteral("SELECT FOTO_CLIP FROM TEMPL_C WHERE TEMPL_ID = ?"), {{{}, fan.templId}}).toInt(), 1);
    EXPECT_EQ(TemplateRow::loadFan(master, fan.templId).TEMPL_NAME, QStringLiteral("Fan mine"));
}

// The steps up to the change to one colour work on one template and its stored picture, each
// starting from what the previous save left, so they cannot be reordered.
TEST_F(TemplateStoreTest, BackgroundPictureAndPlacementRows)
{
    // Card template with a picture and a placement the user set: file and row written.
    TemplateSave s = cardSave();
    s.values.BGR_TYPE = 3;
    s.BGR_IMAGE_STYLE = 1;
    s.back.ImageFile = writePng(QDir(preview).filePath(QStringLiteral("pic.png")), {40, 30}, qRgb(200, 0, 0));
    s.back.ScaleB = 38;
    s.back.XG = 130;
    // For a card template this flag is what gets a placement row inserted; the Plain save further
    // down leaves it off and gets none.
    s.back.Modified = true;
    const SavedTemplate saved = saveTemplate(master, &conn(), bgr, s);
    // The file name is built from the new id and the extension of the source, so it can be known
    // only after the save: id 100 with pic.png would give T_100_BGR.png.
    const QString name = QStringLiteral("T_%1_BGR.png").arg(saved.templId);
    EXPECT_EQ(saved.backgroundFile, name);
    EXPECT_EQ(fileBytes(QDir(bgr).filePath(name)), fileBytes(s.back.ImageFile));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
    // this check.
    EXPECT_EQ(QDir(bgr).entryList(QDir::Files | QDir::Hidden), QStringList{name}) << "no temporary file left";
    EXPECT_EQ(m(QStringLiteral("SELECT BGR_IMAGE_STYLE FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, saved.templId}}).toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SCALE_B || ',' || X_G FROM TREE_BACK_INFO WHERE PERS_ID = ? AND "
                                    "TREE_TYPE_ID = 0 AND TEMPL_ID = ?"),
                     {{{}, root}, {{}, saved.templId}})
                  .toString(),
              QStringLiteral("38,130"));

    // Same size, other content: the new picture replaces the old one.
    TemplateSave edit = s;
    edit.insert = false;
    edit.templId = saved.templId;
    // The source is overwritten under the same path, which edit already holds because it was
    // copied from s.
    writePng(s.back.ImageFile, {40, 30}, qRgb(0, 0, 200));
    // A precondition of the next check: with equal sizes, only the content can tell the store that
    // the picture has changed.
    ASSERT_EQ(QFileInfo(s.back.ImageFile).size(), QFileInfo(QDir(bgr).filePath(name)).size());
    saveTemplate(master, &conn(), bgr, edit);
    EXPECT_EQ(fileBytes(QDir(bgr).filePath(name)), fileBytes(s.back.ImageFile));

    // Identical content copies nothing (the file keeps its inode's time).
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    {
        // The stored file is dated two days back, so a copy made by the next save would move its
        // time to about now, and the limit of one day separates the two cases clearly. setFileTime
        // needs an open file, and the inner block closes it before the save.
        QFile stored(QDir(bgr).filePath(name));
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stored.setFileTime(old, QFileDevice::FileModificationTime));
    }
    saveTemplate(master, &conn(), bgr, edit);
    EXPECT_LT(QFileInfo(QDir(bgr).filePath(name)).lastModified(), QDateTime::currentDateTime().addDays(-1));

    // Picture -> one colour: the placement row goes, the name empties, the file stays.
    edit.values.BGR_TYPE = 1;
    // ImageFile and Modified are still set in edit; only the type has changed, so it is the type
    // that decides that the placement row and the picture name go.
    saveTemplate(master, &conn(), bgr, edit);
    EXPECT_EQ(placements(saved.templId), 0);
    EXPECT_EQ(m(QStringLiteral("SELECT BGR_IMAGE_FILE FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, saved.templId}}).toString(),
              QString());
    EXPECT_TRUE(m(QStringLiteral("SELECT BGR_IMAGE_STYLE FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, saved.templId}}).isNull());
    EXPECT_TRUE(QFileInfo::exists(QDir(bgr).filePath(name)));

    // Without a placement row: a card save inserts one only when the user set it, a fan save always.
    TemplateSave plain = cardSave(QStringLiteral("Plain"));
    const int plainId = saveTemplate(master, &conn(), bgr, plain).templId;
    EXPECT_EQ(placements(plainId), 0);
    const int fanId = saveTemplate(master, &conn(), bgr, fanSave()).templId;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TREE_BACK_INFO WHERE TREE_TYPE_ID = 4 AND TEMPL_ID = ?"),
                     {{{}, fanId}})
                  .toInt(),
              1);
}

// Calls the naming rule directly with id 12, without saving a template. The last argument switches
// between the card prefix T_ and the fan prefix T4_, so equal ids in the two tables do not share a
// picture.
TEST_F(TemplateStoreTest, PictureNamesOfTheCopyRule)
{
    const QString pic = writePng(QDir(preview).filePath(QStringLiteral("a.jpg")), {10, 10}, qRgb(1, 2, 3));
    EXPECT_EQ(backgroundTarget(bgr, pic, 12, false).name, QStringLiteral("T_12_BGR.jpg"));
    EXPECT_EQ(backgroundTarget(bgr, pic, 12, true).name, QStringLiteral("T4_12_BGR.jpg"));
    // A file that cannot be replaced moves the name on to the first free copy number.
    const QString taken = writePng(QDir(bgr).filePath(QStringLiteral("T_12_BGR.jpg")), {11, 10}, qRgb(9, 9, 9));
    // Opening for writing creates an empty file, which takes copy number 1. With the plain name
    // held by a read-only picture of other content, the first free number is 2.
    QFile(QDir(bgr).filePath(QStringLiteral("T_12_BGR(Copy 1).jpg"))).open(QIODevice::WriteOnly);
    QFile::setPermissions(taken, QFileDevice::ReadOwner);
    if (!QFileInfo(taken).isWritable()) { // root may write anything
        EXPECT_EQ(backgroundTarget(bgr, pic, 12, false).name, QStringLiteral("T_12_BGR(Copy 2).jpg"));
    }
    QFile::setPermissions(taken, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Here the source already is the file that template 12 would use, so there is nothing to copy.
    const BackgroundTarget same = backgroundTarget(bgr, taken, 12, false);
    EXPECT_FALSE(same.copy);
}

TEST_F(TemplateStoreTest, AFailedSaveChangesNothing)
{
    // A user template with a picture and a placement row.
    TemplateSave s = cardSave();
    s.values.BGR_TYPE = 3;
    s.back.ImageFile = writePng(QDir(preview).filePath(QStringLiteral("pic.png")), {40, 30}, qRgb(200, 0, 0));
    s.back.Modified = true;
    s.back.ScaleB = 50;
    const int id = saveTemplate(master, &conn(), bgr, s).templId;
    const QStringList rowBefore = row(QStringLiteral("TEMPL"), id);
    const QStringList bgrBefore = QDir(bgr).entryList(QDir::Files | QDir::Hidden);
    // value(0) gives an empty string on an empty list, where at(0) would abort the test run.
    const QByteArray pictureBefore = fileBytes(QDir(bgr).filePath(bgrBefore.value(0)));
    const int templates = m(QStringLiteral("SELECT COUNT(*) FROM TEMPL")).toInt();
    const int fields = m(QStringLiteral("SELECT COUNT(*) FROM CARD_FIELDS")).toInt();

    // The card list, written last, fails.
    master.exec(QStringLiteral("CREATE TRIGGER fail_fields BEFORE INSERT ON CARD_FIELDS BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    // The edit touches each place that must come back unchanged: the name in TEMPL, ScaleB from 50
    // to 77 in the placement row, and the picture, now 50 instead of 40 pixels wide.
    TemplateSave edit = s;
    edit.insert = false;
    edit.templId = id;
    edit.name = QStringLiteral("Changed");
    edit.back.ScaleB = 77;
    writePng(edit.back.ImageFile, {50, 30}, qRgb(0, 200, 0));
    EXPECT_THROW(saveTemplate(master, &conn(), bgr, edit), Error);
    // The second attempt takes the insert path, since s still has insert set. It must leave
    // neither a new row in TEMPL nor a picture under a new id.
    TemplateSave copy = s;
    copy.name = QStringLiteral("Never");
    EXPECT_THROW(saveTemplate(master, &conn(), bgr, copy), Error);

    EXPECT_EQ(row(QStringLiteral("TEMPL"), id), rowBefore);
    EXPECT_EQ(m(QStringLiteral("SELECT COUNT(*) FROM TEMPL")).toInt(), templates);
    EXPECT_EQ(m(QStringLiteral("SELECT COUNT(*) FROM CARD_FIELDS")).toInt(), fields);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SCALE_B FROM TREE_BACK_INFO WHERE TEMPL_ID = ?"), {{{}, id}}).toInt(), 50);
    EXPECT_EQ(QDir(bgr).entryList(QDir::Files | QDir::Hidden), bgrBefore);
    EXPECT_EQ(fileBytes(QDir(bgr).filePath(bgrBefore.value(0))), pictureBefore);
}

TEST_F(TemplateStoreTest, DeletingTemplates)
{
    // Row 76 is refused in both tables, and the refusal is reported as a result, not thrown.
    EXPECT_EQ(deleteTemplate(master, &conn(), false, 76), DeleteResult::BuiltIn);
    EXPECT_EQ(deleteTemplate(master, &conn(), true, 76), DeleteResult::BuiltIn);
    EXPECT_EQ(row(QStringLiteral("TEMPL"), 76).size() > 0, true);

    TemplateSave s = cardSave();
    // Needed for the card save to write the one placement row that is asserted below and must be
    // gone after the delete.
    s.back.Modified = true;
    const int card = saveTemplate(master, &conn(), bgr, s).templId;
    const int fan = saveTemplate(master, &conn(), bgr, fanSave()).templId;
    // A fan id may equal a card id: the placement rows of the other table stay.
    exec(QStringLiteral("INSERT INTO TREE_BACK_INFO (PERS_ID, TREE_TYPE_ID, TEMPL_ID) VALUES (?, 4, ?)"),
         {{{}, root}, {{}, fan}});
    // The count is read and not written as a number, because the fan save adds a placement row of
    // its own besides the one inserted here.
    const int fanRows = placements(fan);
    ASSERT_EQ(placements(card), 1);

    // Deleting a fan template leaves the placement rows with its id alone, whereas deleting the
    // card template below removes its own.
    EXPECT_EQ(deleteTemplate(master, &conn(), true, fan), DeleteResult::Deleted);
    EXPECT_TRUE(row(QStringLiteral("TEMPL_C"), fan).isEmpty());
    EXPECT_EQ(placements(fan), fanRows);

    EXPECT_EQ(deleteTemplate(master, &conn(), false, card), DeleteResult::Deleted);
    EXPECT_TRUE(row(QStringLiteral("TEMPL"), card).isEmpty());
    EXPECT_EQ(placements(card), 0);
    // A second delete of the same id reports Missing, so a caller can tell it from a real
    // deletion.
    EXPECT_EQ(deleteTemplate(master, &conn(), false, card), DeleteResult::Missing);
}

} // namespace kl::test
