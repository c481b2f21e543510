#include "editors/search/PictureCellItem.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "editors/panels/PicturePolicy.h"
#include "editors/reference/ReferencePicture.h"
#include "platform/image/DataImage.h"
#include "platform/ui/ThemeIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace kl {

namespace {

constexpr int kThumb = 40;
const char* const kValue = "klPicture";

QVariant nullPicture()
{
    return QVariant(QMetaType::fromType<QByteArray>());
}

} // namespace

PictureCellItem::PictureCellItem(QObject* parent)
    : ui::RepositoryItem(parent)
    , icons_(64)
{
    // A picture chosen in the menu is written without waiting for the cell to be left.
    setImmediatePost(true);
}

QWidget* PictureCellItem::createEditor(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("edPicture"));
    box->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(2);
    auto* view = new QLabel(box);
    view->setObjectName(QStringLiteral("imgPicture"));
    row->addWidget(view);
    row->addStretch(1);
    auto* button = new QToolButton(box);
    button->setObjectName(QStringLiteral("bnPictureMenu"));
    button->setText(QStringLiteral("…"));
    button->setToolTip(GetUIString(LocRes::sChoosePhoto));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("pmPicture"));
    auto add = [menu, this, box](const char* id, const char* icon, LocRes caption, void (PictureCellItem::*run)(QWidget*)) {
        QAction* a = menu->addAction(ui::themedIcon({QString::fromLatin1(icon)}, QIcon()), GetUIString(caption));
        a->setObjectName(QString::fromLatin1(id));
        connect(a, &QAction::triggered, this, [this, box, run] { (this->*run)(box); });
    };
    add("load", "document-open", LocRes::sSelectFromDisk, &PictureCellItem::loadFromDisk);
    add("select", "folder-pictures", LocRes::sSelecFromProject, &PictureCellItem::pickFromProject);
    add("del", "edit-delete", LocRes::sDel, &PictureCellItem::remove);
    button->setMenu(menu);
    button->setEnabled(!readOnly());
    row->addWidget(button);
    return box;
}

void PictureCellItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    editor->setProperty(kValue, value.isNull() ? nullPicture() : value);
    if (auto* view = editor->findChild<QLabel*>(QStringLiteral("imgPicture")))
        view->setPixmap(displayIcon(value).pixmap(kThumb, kThumb));
}

QVariant PictureCellItem::editorValue(const QWidget* editor) const
{
    const QVariant v = editor->property(kValue);
    return v.isValid() ? v : nullPicture();
}

QString PictureCellItem::displayText(const QVariant&) const
{
    return {};
}

QIcon PictureCellItem::displayIcon(const QVariant& value) const
{
    const QByteArray bytes = value.isNull() ? QByteArray() : value.toByteArray();
    if (bytes.isEmpty())
        return {};
    const size_t key = qHash(bytes);
    if (QIcon* cached = icons_.object(key))
        return *cached;
    const QImage image = image::decodeDataImage(bytes);
    if (image.isNull())
        return {};
    auto* icon = new QIcon(QPixmap::fromImage(image.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    const QIcon out = *icon;
    icons_.insert(key, icon);
    return out;
}

void PictureCellItem::put(QWidget* editor, const QVariant& value)
{
    setEditorValue(editor, value);
    Q_EMIT editValueChanged(editor);
}

void PictureCellItem::putImage(QWidget* editor, const QImage& image)
{
    if (image.isNull())
        return;
    const QByteArray bytes = storedPicture(image, {}, PictureStore::Jpeg400, mainState().JpegQuality);
    if (!bytes.isEmpty())
        put(editor, bytes);
}

void PictureCellItem::loadFromDisk(QWidget* editor)
{
    putImage(editor, choosePictureFile(editor));
}

void PictureCellItem::pickFromProject(QWidget* editor)
{
    decodePickedPictureLater(editor, pickProjectPicture(editor), [this, editor](const QImage& image) { putImage(editor, image); });
}

void PictureCellItem::remove(QWidget* editor)
{
    put(editor, nullPicture());
}

} // namespace kl
