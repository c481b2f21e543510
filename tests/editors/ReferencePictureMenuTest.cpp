// The picture menus of the reference editors: from the project, cut, copy,
// paste and "Save As".
#include "RelationTestBase.h"

#include "common/strings/UIStrings.h"
#include "editors/reference/TfmChurch.h"
#include "editors/reference/TfmDynasty.h"
#include "editors/search/TfmSearch.h"
#include "platform/image/Metafile.h"
#include "platform/image/DataImage.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Makes picture bytes by filling an image with one colour and writing it through a QBuffer
// straight into the array. Tests give each picture its own size, so the size seen later tells
// which source it came from. The result of save() is not checked: a format Qt cannot write gives
// an empty array.
QByteArray encoded(QSize size, const char* format, QColor colour = Qt::darkBlue)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// Builds the expected list of action names in the order given, so comparing it with a menu checks
// the order of the commands as well as their presence.
template <class... T>
QStringList ids(T... names)
{
    return QStringList{QString::fromLatin1(names)...};
}

// Holds the editors under test and finds their menu commands by object name, so tests can trigger
// them without opening the menu on screen. The application clipboard is shared between tests and
// decides whether paste is enabled, so it is emptied before and after each one.
class PictureMenuTest : public RelationTest {
public:
    void SetUp() override
    {
        RelationTest::SetUp();
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The editors go before the base fixture takes down what they work on.
        church.reset();
        dynasty.reset();
        QApplication::clipboard()->clear();
        RelationTest::TearDown();
    }
    // Finds the group box by object name, then the first tool button in it that carries a menu.
    // The group box must exist, as it is used without a check; null comes back only when none of
    // its buttons has a menu.
    static QMenu* menuOf(QWidget* editor, const char* group)
    {
        auto* box = editor->findChild<QGroupBox*>(QString::fromLatin1(group));
        for (auto* b : box->findChildren<QToolButton*>())
            if (b->menu())
                return b->menu();
        return nullptr;
    }
    // Returns null for an unknown name, so a caller that triggers the result directly relies on
    // the name being right.
    static QAction* item(QMenu* menu, const char* id)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(id))
                return a;
        return nullptr;
    }
    static QStringList enabled(QMenu* menu)
    {
        // Sent by hand because the menu is never popped up here. It runs what the editor does just
        // before showing the menu, so the enabled states match the present picture and clipboard.
        Q_EMIT menu->aboutToShow();
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isEnabled())
                out << a->objectName();
        return out;
    }
    // "Select from project..." with document `doc` chosen in the pick dialog.
    void pick(QMenu* menu, int doc)
    {
        // Queued first, since the trigger below opens the dialog and the script has to be waiting
        // for it.
        modals.push([doc](QDialog& d) {
            auto& s = static_cast<TfmSearch&>(d);
            s.selectKey(doc);
            s.accept();
            return s.result();
        });
        item(menu, "select")->trigger();
    }
    // Assigning the new editor destroys the former one, so a reference from an earlier call is
    // dead after this.
    TfmChurch& newChurch()
    {
        church = std::make_unique<TfmChurch>();
        church->PrepareNewChurch();
        return *church;
    }
    std::unique_ptr<TfmChurch> church;
    std::unique_ptr<TfmDynasty> dynasty;
};

TEST_F(PictureMenuTest, SevenCommandsEnabledByThePictureAndTheClipboard)
{
    TfmChurch& e = newChurch();
    // Sets the captions that are compared with GetUIString below.
    e.Localize();
    QMenu* menu = menuOf(&e, "gbFoto");
    ASSERT_TRUE(menu);
    QStringList names, captions;
    for (QAction* a : menu->actions()) {
        names << a->objectName();
        captions << a->text();
    }
    EXPECT_EQ(names, (ids("load", "select", "cut", "copy", "paste", "del", "saveAs")));
    EXPECT_EQ(captions, (QStringList{GetUIString(LocRes::sSelectFromDisk), GetUIString(LocRes::sSelecFromProject),
                                     GetUIString(LocRes::sCut), GetUIString(LocRes::sCopy), GetUIString(LocRes::sPaste),
                                     GetUIString(LocRes::sDel), GetUIString(LocRes::sSaveAs)}));
    // With no picture and an empty clipboard only the two ways of bringing a picture in apply.
    EXPECT_EQ(enabled(menu), (ids("load", "select")));
    QApplication::clipboard()->setImage(QImage::fromData(encoded({30, 20}, "PNG")));
    EXPECT_EQ(enabled(menu), (ids("load", "select", "paste")));

    // Paste: the picture is the record's, every command then applies.
    item(menu, "paste")->trigger();
    EXPECT_TRUE(e.picture().present);
    EXPECT_EQ(e.picture().image.size(), QSize(30, 20));
    EXPECT_EQ(enabled(menu), (ids("load", "select", "cut", "copy", "paste", "del", "saveAs")));

    // Delete asks; No keeps the picture.
    answer(ui::Button::No);
    item(menu, "del")->trigger();
    EXPECT_TRUE(e.picture().present);
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, GetUIString(LocRes::sWarnDelImage));
    EXPECT_EQ(messages.asked()[0].caption, GetUIString(LocRes::sConfirmation));

    // Cut: to the clipboard, the box back to its placeholder.
    QApplication::clipboard()->clear();
    // The clipboard still held the pasted 30x20 image and was emptied just above, so the same size
    // found there afterwards can only come from the cut.
    item(menu, "cut")->trigger();
    EXPECT_FALSE(e.picture().present);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(30, 20));
    EXPECT_EQ(enabled(menu), (ids("load", "select", "paste")));
}

TEST_F(PictureMenuTest, CopyLeavesThePictureAndSaveAsWritesItsBytesOrConverts)
{
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_ID, DYNASTY_NAME, GERB_IMAGE) VALUES (5, 'Rurikids', ?)"),
         {{{}, encoded({40, 50}, "PNG", Qt::darkRed)}});
    // Read back from the column, so "Save As" is compared with what the record really holds.
    const QByteArray stored = scalar(QStringLiteral("SELECT GERB_IMAGE FROM DYNASTY WHERE DYNASTY_ID = 5")).toByteArray();
    dynasty = std::make_unique<TfmDynasty>();
    dynasty->Load(5);
    QMenu* menu = menuOf(dynasty.get(), "gbGerb");
    ASSERT_TRUE(menu);
    item(menu, "copy")->trigger();
    EXPECT_TRUE(dynasty->picture().present);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(40, 50));

    const QString png = QDir(tempDir->path()).filePath(QStringLiteral("arms.png"));
    const QString bmp = QDir(tempDir->path()).filePath(QStringLiteral("arms.bmp"));
    messages.answer(png);
    item(menu, "saveAs")->trigger();
    QFile a(png);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // The file name asks for the format the picture is stored in, so the stored bytes are written
    // without encoding them again. The .bmp name below forces a conversion, which is checked by
    // the content of the file and not by its name.
    EXPECT_EQ(a.readAll(), stored);
    messages.answer(bmp);
    item(menu, "saveAs")->trigger();
    QFile b(bmp);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_STREQ(image::dataImageFormat(b.readAll()), "BMP");
    EXPECT_EQ(QImage(bmp).size(), QSize(40, 50));
}

// A coat of arms stored as a metafile, whatever its bytes claim to be: the
// record holds a picture at once, the box shows the placeholder while a
// worker draws it and the drawing after; one the helper refuses keeps the
// placeholder and the stored bytes.
TEST_F(PictureMenuTest, AStoredMetafileIsDrawnAwayFromTheWindowsThread)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        // Whether an image is expected to arrive after loading.
        bool drawn;
    };
    // The same drawing as the first case. Its last record is three 16-bit words long, so taking
    // six bytes off removes just that record.
    QByteArray cut = placeableWmf(400, 300, {{QRect(0, 0, 400, 300), Qt::red}});
    cut.chop(6); // no end record
    const Case cases[] = {
        {"WMF", placeableWmf(400, 300, {{QRect(0, 0, 400, 300), Qt::red}}), true},
        {"EMF", emfLines(400), true},
        {"WMF without its end record", cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses key 5, so the row of the case before must go first.
        exec(QStringLiteral("DELETE FROM DYNASTY WHERE DYNASTY_ID = 5"));
        exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_ID, DYNASTY_NAME, GERB_IMAGE) VALUES (5, 'Rurikids', ?)"),
             {{{}, c.bytes}});
        dynasty = std::make_unique<TfmDynasty>();
        dynasty->Load(5);
        EXPECT_TRUE(dynasty->picture().present);
        EXPECT_EQ(dynasty->picture().stored, c.bytes);
        // Right after Load no events have been processed, so the drawing cannot have been
        // delivered yet, while `present` and the stored bytes are already set.
        EXPECT_TRUE(dynasty->picture().image.isNull());
        // A drawing that arrives ends the loop early, so its 60 seconds are only an upper limit.
        // For the refused metafile nothing arrives and the loop runs its full 5 seconds, which is
        // why that limit is short.
        const QDeadlineTimer cap(std::chrono::seconds(c.drawn ? 60 : 5));
        while (dynasty->picture().image.isNull() && !cap.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(!dynasty->picture().image.isNull(), c.drawn);
        EXPECT_EQ(dynasty->picture().stored, c.bytes);
        if (!c.drawn)
            continue;
        const QImage shown = dynasty->imgGerb->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        // Only the WMF is a red rectangle over its whole area, so only there is the colour of the
        // centre known.
        if (image::metafileKind(c.bytes) == image::MetafileKind::Wmf) {
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        }
    }
}

// Two documents with differing file and preview sizes show which source was used: 71 has its
// 120x90 file on disk, so the 12x9 preview is passed over; 72 names a file that was never written,
// so its 16x12 preview is taken.
TEST_F(PictureMenuTest, SelectFromProjectTakesTheFileOrItsStoredPreview)
{
    const QString file = QDir(tempDir->path()).filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded({120, 90}, "JPG"));
    }
    exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES "
                        "(71, 1, 'On disk', ?, 'jpg', ?)"),
         {{{}, file}, {{}, encoded({12, 9}, "JPG")}});
    exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES "
                        "(72, 1, 'Gone', ?, 'jpg', ?)"),
         {{{}, QDir(tempDir->path()).filePath(QStringLiteral("gone.jpg"))}, {{}, encoded({16, 12}, "JPG")}});
    TfmChurch& e = newChurch();
    QMenu* menu = menuOf(&e, "gbFoto");
    struct Case {
        int doc;
        QSize size;
    };
    // Both picks go into the same editor, so the second also shows that a new choice replaces the
    // picture already there.
    for (const Case& c : {Case{71, QSize(120, 90)}, Case{72, QSize(16, 12)}}) {
        modals.push([c](QDialog& d) {
            auto& s = static_cast<TfmSearch&>(d);
            s.selectKey(c.doc);
            s.accept();
            return s.result();
        });
        item(menu, "select")->trigger();
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(e.picture().present);
        EXPECT_EQ(e.picture().image.size(), c.size) << c.doc;
    }
    // A cancelled pick changes nothing.
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // The size is still that of document 72, the last one accepted.
    item(menu, "select")->trigger();
    EXPECT_EQ(e.picture().image.size(), QSize(16, 12));
}

// A metafile document fills the box from its file, drawn (not from the small
// stored preview), and "Save As" offers its own format beside the raster ones,
// writing the file as it is; a raster picture is never offered as a metafile.
TEST_F(PictureMenuTest, SelectFromProjectDrawsMetafilesAndSaveAsKeepsThem)
{
    // The red rectangle covers the middle half of the 400x300 area each way, which leaves the
    // centre red and the corners white for the pixel checks below.
    const QByteArray wmf = placeableWmf(400, 300, {{QRect(100, 75, 200, 150), Qt::red}});
    const QString file = QDir(tempDir->path()).filePath(QStringLiteral("arms.wmf"));
    ASSERT_TRUE(writeBytes(file, wmf));
    exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES "
                        "(81, 1, 'Arms', ?, 'WMF', ?)"),
         {{{}, file}, {{}, encoded({12, 9}, "JPG")}});
    TfmChurch& e = newChurch();
    QMenu* menu = menuOf(&e, "gbFoto");
    pick(menu, 81);
    // Drawn on a worker: the box takes it when it is ready.
    const QDeadlineTimer cap(std::chrono::seconds(60));
    while (!e.picture().present && !cap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(e.picture().present);
    const QImage shown = e.picture().image;
    // The stored preview is 12 pixels wide; more than 120 shows that the image was drawn from the
    // metafile and not taken from the preview.
    EXPECT_GT(shown.width(), 12 * 10);
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.05);
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    // The rectangle starts a quarter of the way in, beyond pixel 30 at this width, so (2, 2) lies
    // on the background.
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));

    struct Case {
        const char* name;
        bool offered; // whether the filter lists it
        // True only for the metafile's own format; the others are converted from the drawing.
        bool asItIs;  // written byte for byte from the file
    };
    const Case cases[] = {{"copy.wmf", true, true}, {"copy.png", true, false}, {"copy.ico", true, false},
                          {"copy.gif", true, false}, {"copy.jpeg", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = QDir(tempDir->path()).filePath(QString::fromLatin1(c.name));
        messages.answer(out);
        item(menu, "saveAs")->trigger();
        ASSERT_FALSE(messages.asked().empty());
        const QString filter = messages.asked().back().filter;
        EXPECT_TRUE(filter.contains(QStringLiteral("*.") + QFileInfo(out).suffix())) << filter.toStdString();
        // The picture is a WMF, so the other metafile format is not offered either.
        EXPECT_FALSE(filter.contains(QStringLiteral("*.emf")));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        if (c.asItIs)
            EXPECT_EQ(written, wmf);
        else {
            // Icons are at most 256 pixels a side: the proportions are kept.
            const QImage back = QImage::fromData(written);
            // Must hold before the division below, as a null image has height zero.
            ASSERT_FALSE(back.isNull());
            EXPECT_NEAR(double(back.width()) / back.height(), 4.0 / 3.0, 0.05);
        }
    }
    // A raster picture offers no metafile.
    exec(QStringLiteral("INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES "
                        "(82, 1, 'Photo', '', 'jpg', ?)"),
         {{{}, encoded({16, 12}, "JPG")}});
    // Document 82 has an empty file path, so its raster preview is used, and it replaces the
    // metafile in the same editor without a wait.
    pick(menu, 82);
    messages.answer(QDir(tempDir->path()).filePath(QStringLiteral("photo.png")));
    item(menu, "saveAs")->trigger();
    EXPECT_FALSE(messages.asked().back().filter.contains(QStringLiteral("*.wmf")));
    EXPECT_TRUE(messages.asked().back().filter.contains(QStringLiteral("*.ico")));
}

} // namespace
} // namespace kl::test
