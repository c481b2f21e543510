#include "mainwindow/pages/RecordCaptions.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>

namespace kl {

void lcDocItem4CaptionClick(TfmMain& main, int tag)
{
    EditorHost& host = mainHooks().editors;
    if (!host.EditNotes || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    const int page = main.pcMain->currentIndex();
    db::Connection& c = dmMain->ADOConnection;
    switch (tag) {
    case 1: {
        const int persId = main.persPage ? main.persPage->currentId() : -1;
        if (page != TfmMain::pgPers || persId <= 0)
            return;
        QString text = c.scalar(QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"), {{{}, persId}}).toString();
        if (host.EditNotes(0, persId, text))
            main.persPage->refreshPersons(persId);
        break;
    }
    case 2: {
        const int famId = main.famPage ? main.famPage->currentId() : -1;
        if (page != TfmMain::pgFam || famId <= 0)
            return;
        QString text = c.scalar(QStringLiteral("SELECT NOTES FROM FAM WHERE FAM_ID = ?"), {{{}, famId}}).toString();
        if (host.EditNotes(1, famId, text))
            main.famPage->refreshFamilies(famId);
        break;
    }
    case 3: {
        db::Query* q = dmMain->qryEvenPers;
        if (page != TfmMain::pgEven || !q->active() || q->isEmpty())
            return;
        const int id = q->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger();
        QString text = q->fieldByName(QStringLiteral("NOTES")).asString();
        if (host.EditNotes(2, id, text))
            dmMain->UpdateNavCounts(q, QStringLiteral("PERS_EVEN_ID"));
        break;
    }
    case 4:
        if (main.docPage)
            main.docPage->commands().lcDocItem4CaptionClick();
        break;
    default:
        break;
    }
}

QLabel* addNotesCaption(TfmMain& main, QWidget* notesEditor, int tag)
{
    if (!notesEditor || !notesEditor->parentWidget())
        return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(notesEditor->parentWidget()->layout());
    if (!box || box->indexOf(notesEditor) < 0)
        return nullptr;
    auto* caption = new QLabel(notesEditor->parentWidget());
    caption->setObjectName(notesEditor->objectName() + QStringLiteral("Caption"));
    caption->setProperty("Tag", tag);
    caption->setProperty("notesCaption", true);
    caption->setText(QStringLiteral("<a href=\"notes\">%1:</a>").arg(GetUIString(sNote).toHtmlEscaped()));
    caption->setCursor(Qt::PointingHandCursor);
    box->insertWidget(box->indexOf(notesEditor), caption, 0, Qt::AlignTop);
    QObject::connect(caption, &QLabel::linkActivated, &main, [&main, tag] { lcDocItem4CaptionClick(main, tag); });
    return caption;
}

void localizeNotesCaptions(TfmMain& main)
{
    for (QLabel* l : main.findChildren<QLabel*>())
        if (l->property("notesCaption").toBool())
            l->setText(QStringLiteral("<a href=\"notes\">%1:</a>").arg(GetUIString(sNote).toHtmlEscaped()));
}

} // namespace kl
