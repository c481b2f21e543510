/*
 * Keeps a record's picture, shows it in a box and offers the menu that replaces, removes, copies
 * or exports it. A picture is held as its stored bytes, a decoded image or both: load fills it
 * from the database, set replaces it with a new image, and value gives back what to store. The
 * menu does not alter the picture itself but calls the callbacks it was given. Metafiles take a
 * slower path, as they are drawn later and the box shows a placeholder until then.
 */
#include "editors/reference/ReferencePicture.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ClipboardPicture.h"
#include "database/TdmMain.h"
#include "editors/search/ShowSearch.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Statement.h"
#include "platform/image/DataImage.h"
#include "platform/image/GifFile.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace kl {

void EditorPicture::set(const QImage& img)
{
    image = img;
    // The old bytes must go, or value() would return them instead of encoding the new image.
    stored.clear();
    present = !img.isNull();
}

namespace {

bool isMetafile(const QByteArray& bytes)
{
    // The size is tested first, so a metafile over the limit does not count as one here. The kind
    // is told from the first 64 bytes.
    return bytes.size() <= image::kMaxMetafileBytes && image::metafileKind(bytes.left(64)) != image::MetafileKind::None;
}

} // namespace

void EditorPicture::load(const QVariant& blob)
{
    stored = blob.isNull() ? QByteArray() : blob.toByteArray();
    // A coat of arms is stored as it was loaded: a metafile too, drawn when
    // the box shows it (away from the window's thread).
    image = isMetafile(stored) ? QImage() : decodePickedPicture(stored);
    // A metafile is present while its image is still null; showEditorPicture fills the image in.
    // Bytes that give no picture are dropped below, so stored is empty whenever present is false.
    present = !image.isNull() || isMetafile(stored);
    if (!present)
        stored.clear();
}

QVariant EditorPicture::value(PictureStore policy) const
{
    const QVariant null(QMetaType::fromType<QByteArray>());
    if (!present)
        return null;
    // A loaded picture goes back byte for byte, with no loss from encoding it again. That holds
    // for a metafile too, even after it was drawn into image. Only a picture given to set() gets
    // as far as the encoding below.
    if (!stored.isEmpty())
        return stored;
    const QByteArray bytes = storedPicture(image, {}, policy, mainState().JpegQuality);
    return bytes.isEmpty() ? null : QVariant(bytes);
}

QGroupBox* makePictureGroup(QWidget* owner, const QString& name, QLabel*& view, const std::function<void()>& load,
                            const std::function<void()>& remove, const PictureMenuActions& more)
{
    auto* g = new QGroupBox(owner);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    auto* b = new QToolButton(g);
    b->setObjectName(name + QStringLiteral("Menu"));
    b->setText(QStringLiteral("…"));
    b->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(b);
    menu->setObjectName(name + QStringLiteral("Popup"));
    // The actions get no caption here; localizePictureGroup finds them by the object name and sets
    // the text. Having owner as the receiver ends the connection when owner is destroyed.
    auto add = [menu, owner](const char* id, const char* icon, const std::function<void()>& run) {
        QAction* a = menu->addAction(ui::themedIcon({QString::fromLatin1(icon)}, QIcon()), QString(), owner, run);
        a->setObjectName(QString::fromLatin1(id));
        return a;
    };
    add("load", "document-open", load);
    // Delete asks first; Cut does not, its picture is on the clipboard.
    const auto askedRemove = [owner, remove] {
        if (ui::messageBox(GetUIString(LocRes::sWarnDelImage), GetUIString(LocRes::sConfirmation),
                           ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, owner)
            == ui::Button::Yes)
            remove();
    };
    // The full menu reads the picture and puts new ones, so it needs both callbacks; with either
    // one absent only "load" and "del" are offered.
    if (more.picture && more.put) {
        // The actions run long after this call has returned, so they hold copies of the callbacks.
        const auto picture = more.picture;
        const auto put = more.put;
        // The metafile a picture was drawn from, kept for "Save As" while the
        // box shows that picture (known by its image's cache key).
        auto source = std::make_shared<std::pair<qint64, QByteArray>>();
        // The decoding may finish later, so the result is handled in a callback. A null image, as
        // from bytes that are no picture, leaves the box as it is.
        add("select", "folder-pictures", [owner, put, source] {
            const QByteArray bytes = pickProjectPicture(owner);
            decodePickedPictureLater(owner, bytes, [put, source, bytes](const QImage& image) {
                if (image.isNull())
                    return;
                *source = {image.cacheKey(), isMetafile(bytes) ? bytes : QByteArray()};
                // Copies of a QImage that share its data share its cache key, so the key noted
                // above matches the held image until another one takes its place. For a picture
                // that is no metafile the noted bytes are empty.
                put(image, bytes);
            });
        });
        QAction* cut = add("cut", "edit-cut", [picture, remove] {
            if (!picture().present)
                return;
            // The copy has to come before remove(), since picture() refers to the live state that
            // remove() empties.
            QApplication::clipboard()->setImage(picture().image);
            remove();
        });
        QAction* copy = add("copy", "edit-copy", [picture] {
            if (picture().present)
                QApplication::clipboard()->setImage(picture().image);
        });
        QAction* paste = add("paste", "edit-paste", [put] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            if (!data || !MimeHasPicture(data))
                return;
            QImage image;
            if (data->hasImage())
                image = qvariant_cast<QImage>(data->imageData());
            // Reached with a null image when the clipboard offers no ready image or it could not
            // be converted. The formats are then tried in turn, and the first that decodes is
            // kept.
            for (const QString& format : data->formats())
                if (image.isNull())
                    image = image::decodeDataImage(data->data(format));
            if (!image.isNull())
                put(image, {});
        });
        QAction* del = add("del", "edit-delete", askedRemove);
        QAction* saveAs = add("saveAs", "document-save-as", [owner, picture, source] {
            const EditorPicture& held = picture();
            // A different key means the picture was replaced since "select" ran, so the noted
            // metafile no longer belongs to it and empty bytes are passed.
            savePictureAs(owner, held, held.image.cacheKey() == source->first ? source->second : QByteArray());
        });
        // The states are worked out each time the menu opens, because both the picture and the
        // clipboard change while it is closed.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [picture, cut, copy, paste, del, saveAs] {
            const bool present = picture().present;
            for (QAction* a : {cut, copy, del, saveAs})
                a->setEnabled(present);
            paste->setEnabled(ClipboardHasPicture());
        });
    } else {
        add("del", "edit-delete", askedRemove);
    }
    b->setMenu(menu);
    l->addWidget(b, 0, Qt::AlignRight);
    // The caller's pointer is set only here, so it must not be used before this function returns.
    view = new QLabel(g);
    view->setAlignment(Qt::AlignCenter);
    // This size is also the frame that showEditorPicture scales pictures to.
    view->setMinimumSize(200, 200);
    l->addWidget(view, 1);
    return g;
}

void localizePictureGroup(QGroupBox* group, const QString& title)
{
    group->setTitle(title);
    for (auto* b : group->findChildren<QToolButton*>()) {
        // The menu button is known by having a menu; other tool buttons in the group are left
        // alone.
        if (!b->menu())
            continue;
        b->setToolTip(GetUIString(LocRes::sChoosePhoto));
        // The ids must equal the names given in makePictureGroup. A short menu simply has no
        // action for the others, and a second call just sets the texts anew.
        const std::pair<const char*, LocRes> captions[] = {{"load", LocRes::sSelectFromDisk}, {"select", LocRes::sSelecFromProject},
                                                           {"cut", LocRes::sCut},           {"copy", LocRes::sCopy},
                                                           {"paste", LocRes::sPaste},       {"del", LocRes::sDel},
                                                           {"saveAs", LocRes::sSaveAs}};
        for (QAction* a : b->menu()->actions())
            for (const auto& [id, key] : captions)
                if (a->objectName() == QLatin1String(id))
                    a->setText(GetUIString(key));
    }
}

void showEditorPicture(QLabel* view, EditorPicture& picture, const QImage& placeholder)
{
    // True only for a metafile that is still to be drawn; once image is filled it turns false.
    const bool drawing = picture.present && picture.image.isNull() && isMetafile(picture.stored);
    const QImage shown = picture.present && !drawing ? picture.image : placeholder;
    // Scaled to fit the minimum size with its proportions kept: in a 200 by 200 view an 800 by 400
    // picture becomes 200 by 100. Smaller pictures are enlarged in the same way.
    view->setPixmap(shown.isNull() ? QPixmap()
                                   : QPixmap::fromImage(shown.scaled(view->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (!drawing)
        return;
    // The placeholder until the metafile is drawn; the drawing is taken only
    // while the box still holds the same picture. The picture belongs to the
    // editor that owns the view, so it lives as long as the view does.
    const QByteArray bytes = picture.stored;
    image::drawMetafileLater(view, bytes, {}, [view, &picture, bytes, placeholder](const QImage& image) {
        // Each test catches one change made during the drawing: a removal clears present, a new
        // picture from set() fills image, and another loaded record has other bytes. A failed
        // drawing leaves the placeholder in view.
        if (image.isNull() || !picture.present || !picture.image.isNull() || picture.stored != bytes)
            return;
        // With image filled the call below finds nothing left to draw, so it does not start
        // another drawing. The stored bytes stay, so a save still writes the metafile.
        picture.image = image;
        showEditorPicture(view, picture, placeholder);
    });
}

QImage choosePictureFile(QWidget* owner)
{
    const QString path = ui::dialogs().openFileName(owner, GetUIString(LocRes::sSelectFromDisk), QString(),
                                                    QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp)"));
    // A cancelled dialog and an unreadable file both return a null image, but only the second is
    // reported.
    if (path.isEmpty())
        return {};
    QImage image(path);
    if (image.isNull())
        ShowTrace(std::runtime_error(QStringLiteral("Cannot read the picture %1").arg(path).toStdString()));
    return image;
}

QGroupBox* makeFilePictureGroup(QWidget* owner, const QString& name, QLabel*& view,
                                const std::function<void(const QImage&)>& set, const std::function<void()>& changed,
                                const std::function<const EditorPicture&()>& picture)
{
    PictureMenuActions more;
    if (picture) {
        more.picture = picture;
        // Only the image is passed on; the encoded bytes are dropped, so a picture chosen from the
        // project is encoded anew when it is stored.
        more.put = [set](const QImage& image, const QByteArray&) { set(image); };
    }
    return makePictureGroup(
        owner, name, view,
        [owner, set] {
            const QImage image = choosePictureFile(owner);
            // To set() a null image means removal, so a cancelled dialog must not get that far.
            if (!image.isNull())
                set(image);
        },
        [set, changed] {
            set({});
            // Runs after the picture is already empty, so a callback that reads it sees the new
            // state.
            changed();
        },
        more);
}

QImage decodePickedPicture(const QByteArray& bytes)
{
    // Raster formats are tried first, then metafiles; bytes that are neither give a null image. A
    // metafile is decoded within this call, unlike in decodePickedPictureLater.
    if (image::dataImageFormat(bytes))
        return image::decodeDataImage(bytes);
    return image::metafileKind(bytes.left(64)) != image::MetafileKind::None ? image::decodeMetafile(bytes) : QImage();
}

void decodePickedPictureLater(QObject* context, const QByteArray& bytes, std::function<void(const QImage&)> done)
{
    // Bytes that are no metafile are decoded at once, so done runs before this function returns.
    // Callers must be ready for both orders.
    if (image::metafileKind(bytes.left(64)) == image::MetafileKind::None)
        done(decodePickedPicture(bytes));
    else
        image::drawMetafileLater(context, bytes, {}, std::move(done));
}

namespace {

bool isPicture(const QByteArray& bytes)
{
    // Unlike isMetafile, this sets no limit on the size of a metafile.
    return image::dataImageFormat(bytes) || image::metafileKind(bytes.left(64)) != image::MetafileKind::None;
}

// The format name of picture bytes as "Save As" writes them: "JPG", "PNG",
// "BMP", "GIF", "EMF", "WMF"; null for others.
const char* heldFormat(const QByteArray& bytes)
{
    if (const char* f = image::dataImageFormat(bytes))
        return f;
    switch (image::metafileKind(bytes.left(64))) {
    case image::MetafileKind::Emf: return "EMF";
    case image::MetafileKind::Wmf: return "WMF";
    case image::MetafileKind::None: break;
    }
    return nullptr;
}

} // namespace

QByteArray pickProjectPicture(QWidget* owner)
{
    Q_UNUSED(owner);
    SearchResult chosen;
    TPersParam param;
    param.Role = QStringLiteral("ONLY_IMAGE");
    // Without an open data module, after a cancelled search or with nothing chosen the result is
    // empty, which callers take as no picture.
    if (!dmMain || !ShowSearch(SearchKindId::Document, -1, param, chosen, false) || chosen.isEmpty())
        return {};
    return projectPictureBytes(dmMain->ADOConnection, chosen.lastKey(), mainState().fProjectDocPath);
}

QByteArray projectPictureBytes(db::Connection& project, int docId, const QString& docFolder)
{
    auto st = project.prepare(QStringLiteral("SELECT FILE_PATH, IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"));
    // Parameters are counted from 1 but result columns from 0, so text(0) is FILE_PATH and
    // value(1) is IMAGE_FOTO.
    st->bind(1, docId);
    if (!st->step())
        return {};
    // The document's file when it is there (a picture of a sane size, a
    // metafile within the decoder's size), else its stored preview.
    constexpr qint64 kMaxPictureFile = 64 * 1024 * 1024;
    const QString path = st->text(0);
    const QByteArray bytes = path.isEmpty() ? QByteArray() : readInsideFolder(path, docFolder, kMaxPictureFile);
    // A file that was not read leaves bytes empty and fails this test, as does one that is no
    // picture, and the preview is used instead.
    if (image::dataImageFormat(bytes)
        || (bytes.size() <= image::kMaxMetafileBytes && image::metafileKind(bytes.left(64)) != image::MetafileKind::None))
        return bytes;
    const QByteArray preview = st->value(1).toByteArray();
    return isPicture(preview) ? preview : QByteArray();
}

void savePictureAs(QWidget* owner, const EditorPicture& picture, const QByteArray& source)
{
    if (!picture.present)
        return;
    // What the picture is held as: the metafile it came from, else the stored bytes.
    const QByteArray& heldBytes = heldFormat(source) ? source : picture.stored;
    // Null for a picture that was pasted or read from disk, as it has neither a metafile nor
    // stored bytes; it is then always encoded.
    const char* held = heldFormat(heldBytes);
    const QString heldExt = held ? QString::fromLatin1(held).toLower() : QString();
    // Every format of the list the program writes; a metafile only as it was loaded.
    QString filter = QStringLiteral("JPEG (*.jpg)|*.jpg|JPEG (*.jpeg)|*.jpeg|PNG Image (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|"
                                    "CompuServe GIF Image (*.gif)|*.gif|Icons (*.ico)|*.ico");
    QString patterns = QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.ico");
    // A metafile type joins the list only when the picture is held as one: for "emf" the filter
    // gains "Metafiles (*.emf)" and the patterns gain "*.emf".
    if (heldExt == QLatin1String("emf") || heldExt == QLatin1String("wmf")) {
        filter += QStringLiteral("|Metafiles (*.%1)|*.%1").arg(heldExt);
        patterns += QStringLiteral(";*.") + heldExt;
    }
    // The entry for all types goes in front, and only now, because its patterns depend on the step
    // above.
    filter = QStringLiteral("All (%1)|%1|").arg(patterns) + filter;
    const QString ext = held ? heldExt : QStringLiteral("jpg");
    const QString path = ui::dialogs().saveFileName(owner, GetUIString(LocRes::sSaveAs), {}, filter, ext);
    if (path.isEmpty())
        return;
    // Brought to the spelling of heldExt, which has "jpg" for JPEG: "Photo.JPEG" gives "jpeg",
    // then "jpg". Without this a held JPEG saved under that name would be encoded again.
    QString wanted = QFileInfo(path).suffix().toLower();
    if (wanted == QStringLiteral("jpeg"))
        wanted = QStringLiteral("jpg");
    bool ok = false;
    if (held && wanted == heldExt) {
        // The picture as it is held, byte for byte.
        QFile f(path);
        // Comparing the count written with the size also catches a write that stopped short, such
        // as on a full disk.
        ok = f.open(QIODevice::WriteOnly) && f.write(heldBytes) == heldBytes.size();
    } else if (wanted == QLatin1String("emf") || wanted == QLatin1String("wmf")) {
        // Drawing a picture into a metafile is beyond the program's libraries.
        ShowTrace(std::runtime_error(QStringLiteral("The picture is not a %1 file; save it as JPG, PNG, BMP, GIF or ICO")
                                         .arg(wanted.toUpper())
                                         .toStdString()));
        // The reason was just shown, so the general message at the end is skipped.
        return;
    } else {
        // The name's ending differs from the held format, or no bytes are held, so the decoded
        // image is encoded.
        ok = image::savePicture(picture.image, path);
    }
    if (!ok)
        ShowTrace(std::runtime_error(QStringLiteral("Cannot write the picture %1").arg(path).toStdString()));
}

} // namespace kl
