#include "editors/reference/ReferencePicture.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kl {

void EditorPicture::set(const QImage& img)
{
    image = img;
    stored.clear();
    present = !img.isNull();
}

void EditorPicture::load(const QVariant& blob)
{
    stored = blob.isNull() ? QByteArray() : blob.toByteArray();
    image = QImage::fromData(stored);
    present = !image.isNull();
    if (!present)
        stored.clear();
}

QVariant EditorPicture::value(PictureStore policy) const
{
    const QVariant null(QMetaType::fromType<QByteArray>());
    if (!present)
        return null;
    if (!stored.isEmpty())
        return stored;
    const QByteArray bytes = storedPicture(image, {}, policy, mainState().JpegQuality);
    return bytes.isEmpty() ? null : QVariant(bytes);
}

QGroupBox* makePictureGroup(QWidget* owner, const QString& name, QLabel*& view, const std::function<void()>& load,
                            const std::function<void()>& remove)
{
    auto* g = new QGroupBox(owner);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    auto* b = new QToolButton(g);
    b->setObjectName(name + QStringLiteral("Menu"));
    b->setText(QStringLiteral("…"));
    b->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(b);
    menu->addAction(QString(), owner, load)->setObjectName(QStringLiteral("load"));
    menu->addAction(QString(), owner, remove)->setObjectName(QStringLiteral("del"));
    b->setMenu(menu);
    l->addWidget(b, 0, Qt::AlignRight);
    view = new QLabel(g);
    view->setAlignment(Qt::AlignCenter);
    view->setMinimumSize(200, 200);
    l->addWidget(view, 1);
    return g;
}

void localizePictureGroup(QGroupBox* group, const QString& title)
{
    group->setTitle(title);
    for (auto* b : group->findChildren<QToolButton*>()) {
        if (!b->menu())
            continue;
        b->setToolTip(GetUIString(LocRes::sChoosePhoto));
        for (QAction* a : b->menu()->actions())
            a->setText(a->objectName() == QLatin1String("load")    ? GetUIString(LocRes::sSelectFromDisk)
                       : a->objectName() == QLatin1String("cut")   ? GetUIString(LocRes::sCut)
                       : a->objectName() == QLatin1String("copy")  ? GetUIString(LocRes::sCopy)
                       : a->objectName() == QLatin1String("paste") ? GetUIString(LocRes::sPaste)
                                                                   : GetUIString(LocRes::sDel));
    }
}

void showEditorPicture(QLabel* view, const EditorPicture& picture, const QImage& placeholder)
{
    const QImage shown = picture.present ? picture.image : placeholder;
    view->setPixmap(shown.isNull() ? QPixmap()
                                   : QPixmap::fromImage(shown.scaled(view->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QImage choosePictureFile(QWidget* owner)
{
    const QString path = ui::dialogs().openFileName(owner, GetUIString(LocRes::sSelectFromDisk), QString(),
                                                    QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp)"));
    if (path.isEmpty())
        return {};
    QImage image(path);
    if (image.isNull())
        ShowTrace(std::runtime_error(QStringLiteral("Cannot read the picture %1").arg(path).toStdString()));
    return image;
}

QGroupBox* makeFilePictureGroup(QWidget* owner, const QString& name, QLabel*& view,
                                const std::function<void(const QImage&)>& set, const std::function<void()>& changed)
{
    return makePictureGroup(
        owner, name, view,
        [owner, set] {
            const QImage image = choosePictureFile(owner);
            if (!image.isNull())
                set(image);
        },
        [set, changed] {
            set({});
            changed();
        });
}

void addPictureClipboard(QGroupBox* group, const std::function<QImage()>& current, const std::function<void(const QImage&)>& set,
                         const std::function<void()>& changed)
{
    auto* button = group->findChild<QToolButton*>(group->objectName() + QStringLiteral("Menu"));
    if (!button || !button->menu())
        return;
    QMenu* menu = button->menu();
    QAction* del = menu->findChild<QAction*>(QStringLiteral("del"));
    auto add = [&](const char* name, const std::function<void()>& run) {
        auto* a = new QAction(menu);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, group, run);
        menu->insertAction(del, a);
        return a;
    };
    add("cut", [current, set, changed] {
        const QImage image = current();
        if (image.isNull())
            return;
        QApplication::clipboard()->setImage(image);
        set({});
        changed();
    });
    add("copy", [current] {
        const QImage image = current();
        if (!image.isNull())
            QApplication::clipboard()->setImage(image);
    });
    QAction* paste = add("paste", [set] {
        const QImage image = QApplication::clipboard()->image();
        if (!image.isNull())
            set(image);
    });
    QObject::connect(menu, &QMenu::aboutToShow, paste, [paste] { paste->setEnabled(!QApplication::clipboard()->image().isNull()); });
}

} // namespace kl
