/*
 * Sets which photo menu entries can be used, just before the menu opens. An event filter on the
 * photo label sees the context menu request, renews the captions and then lets pmFoto2Popup work
 * out the states from the current person, the stored photo and the clipboard. Nothing is cached
 * between openings.
 */
#include "mainwindow/pages/PersonPhotoMenu.h"

#include "common/utils/ClipboardPicture.h"
#include "database/TdmMain.h"
#include "mainwindow/pages/PersonPhotoCommands.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"

#include <QAction>
#include <QEvent>
#include <QLabel>

namespace kl {

namespace {

class PhotoMenuWatcher : public QObject {
public:
    PhotoMenuWatcher(PersonsPage& page, QObject* parent) : QObject(parent), page_(page) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            preparePhotoMenu(page_);
            pmFoto2Popup(page_);
        }
        // Returning false passes the event on, so the label still opens its menu.
        return false;
    }

private:
    PersonsPage& page_;
};

} // namespace

void pmFoto2Popup(PersonsPage& page)
{
    if (!page.imgFoto)
        return;
    const int persId = page.currentId();
    const bool person = persId > 0 && dmMain && dmMain->ADOConnection.isOpen();
    // The query yields 1 or 0, so the picture itself is not loaded for this test.
    const bool photo = person
        && dmMain->ADOConnection
               .scalar(QStringLiteral("SELECT IMAGE_FOTO IS NOT NULL FROM PERS WHERE PERS_ID = ?"), {{{}, persId}})
               .toInt()
            != 0;
    // bnImgSelect matches no branch here and keeps the state preparePhotoMenu gave it.
    for (QAction* a : page.imgFoto->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("bnImgLoad") || name == QLatin1String("bnImgCamera"))
            a->setEnabled(person);
        else if (name == QLatin1String("bnImgCut") || name == QLatin1String("bnImgCopy")
                 || name == QLatin1String("bnImgDelete") || name == QLatin1String("bnImgSaveAs"))
            a->setEnabled(photo);
        else if (name == QLatin1String("bnImgPaste"))
            a->setEnabled(person && ClipboardHasPicture());
    }
}

void watchPhotoMenu(PersonsPage& page)
{
    // The label owns the watcher, which is destroyed with it.
    if (page.imgFoto)
        page.imgFoto->installEventFilter(new PhotoMenuWatcher(page, page.imgFoto));
}

} // namespace kl
