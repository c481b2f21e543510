// A picture linked from disk on the photos & documents tab shows itself in
// the list at once, not the generic icon of its file type.
#include "PersonEditorFixture.h"

#include "editors/panels/DocumentsPanel.h"
#include "support/InterfaceLanguages.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTabWidget>

namespace kl::test {

// Links one picture and one text file per language, checks the list icons before the save and the
// stored links after it. The icon is judged by colour, since a generic file icon would not be
// solid red.
TEST_F(PersonEditorTest, PictureFromDiskShowsItselfInTheDocumentList)
{
    TempDir dir;
    // The project's documents folder, where the save copies the files.
    const QString docs = dir.file(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(docs));
    const QString savedDocPath = mainState().fProjectDocPath;
    // The folder is global state, so the old path is kept and put back at the end.
    mainState().fProjectDocPath = docs;
    const QString photo = dir.file(QStringLiteral("Anna 1925.jpg"));
    QImage picture(240, 160, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    ASSERT_TRUE(picture.save(photo, "JPG", 90));
    const QString letter = dir.file(QStringLiteral("letter.txt"));
    {
        // The inner block closes the file, so its text is flushed to disk before the editor picks
        // it up.
        QFile f(letter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dear Anna");
    }
    ShippedLanguages languages;
    ASSERT_TRUE(languages.loaded());
    for (const InterfaceLanguage& language : {kRussian, kUkrainian}) {
        SCOPED_TRACE(language.name);
        ShippedLanguages::use(language.locale);
        TfmPers& e = open(0, QStringLiteral("F"));
        type(e.edSurn, language.locale == kRussian.locale ? QStringLiteral("Коваль") : QStringLiteral("Мельник"));
        // Queued as the answer to the file choice that addFilesFromDisk() asks for.
        messages.answer(QStringList{photo, letter});
        e.documents->addFilesFromDisk();
        QListWidget* gallery = e.documents->dxGalleryControl;
        ASSERT_EQ(gallery->count(), 2);
        const QImage shown = gallery->item(0)->icon().pixmap(64, 64).toImage();
        ASSERT_FALSE(shown.isNull());
        // The centre lies inside the picture even if the 3:2 image is fitted into the square icon
        // with empty borders.
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // The fill is (200, 30, 40); the wide limits leave room for JPEG loss and scaling.
        EXPECT_GT(middle.red(), 150) << middle.name().toStdString();
        EXPECT_LT(middle.green(), 90) << middle.name().toStdString();
        // Other files keep their type's icon.
        EXPECT_FALSE(gallery->item(1)->icon().isNull());
        e.lcPersGroup10->setCurrentIndex(3);
        EXPECT_TRUE(saveScreenshot(&e, QStringLiteral("person-editor-photos%1.png").arg(QString::fromStdString(language.suffix()))));
        ASSERT_TRUE(ok());
        // Counted for this person alone, because each language pass stores two more links.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE PERS_ID = ?"), {{{}, e.fPersId}}).toInt(), 2);
    }
    mainState().fProjectDocPath = savedDocPath;
}

} // namespace kl::test
