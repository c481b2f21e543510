#include "mainwindow/pages/RecordDocsPanels.h"

#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/PersonPhotoCommands.h"
#include "mainwindow/pages/PersonPhotoMenu.h"
#include "mainwindow/pages/RecordCaptions.h"
#include "mainwindow/pages/RecordDocsPanel.h"

#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

namespace kl {

void installRecordDocPanels(TfmMain& main)
{
    if (!dmMain)
        return;
    PersonsPage* pers = main.persPage;
    RecordDocsConfig pc;
    pc.page = TfmMain::pgPers;
    pc.prefix = QStringLiteral("Pers");
    pc.linkTable = QStringLiteral("PERS_DOC");
    pc.linkKey = QStringLiteral("PERS_DOC_ID");
    pc.ownerKey = QStringLiteral("PERS_ID");
    pc.query = dmMain->qryPersDoc;
    pc.ownerId = [pers] { return pers->currentId(); };
    pc.categories = true;
    auto* persPanel = new RecordDocsPanel(main, pc, pers->lcPers);
    persPanel->setMinimumWidth(170);
    if (auto* row = qobject_cast<QBoxLayout*>(pers->lcPers->layout()))
        row->addWidget(persPanel, 4);

    FamiliesPage* fam = main.famPage;
    RecordDocsConfig fc;
    fc.page = TfmMain::pgFam;
    fc.prefix = QStringLiteral("Fam");
    fc.linkTable = QStringLiteral("FAM_DOC");
    fc.linkKey = QStringLiteral("FAM_DOC_ID");
    fc.ownerKey = QStringLiteral("FAM_ID");
    fc.query = dmMain->qryFamDoc;
    fc.ownerId = [fam] { return fam->currentId(); };
    auto* famPanel = new RecordDocsPanel(main, fc, fam->lcFam);
    if (auto* row = qobject_cast<QBoxLayout*>(fam->lcFam->layout()))
        row->addWidget(famPanel, 2);
    // The family's documents follow the current family once the page handled it.
    QObject::connect(fam->grdFam->selectionModel(), &QItemSelectionModel::currentRowChanged, famPanel,
                     [famPanel] { QTimer::singleShot(0, famPanel, [famPanel] { famPanel->syncOwner(); }); });
    QObject::connect(fam->grdFam->model(), &QAbstractItemModel::modelReset, famPanel,
                     [famPanel] { QTimer::singleShot(0, famPanel, [famPanel] { famPanel->syncOwner(); }); });

    // The notes captions open the notes of the person and of the family.
    addNotesCaption(main, pers->lcPers->findChild<QWidget*>(QStringLiteral("edPersNotes")), 1);
    addNotesCaption(main, fam->lcFam->findChild<QWidget*>(QStringLiteral("edFamNotes")), 2);
    // The photo's menu: its further commands, following the person's state when it opens.
    buildPhotoCommands(main, *pers);
    watchPhotoMenu(*pers);
}

RecordDocsPanel* persDocPanel(const TfmMain& main)
{
    return main.findChild<RecordDocsPanel*>(QStringLiteral("lcPersDocPanel"));
}

RecordDocsPanel* famDocPanel(const TfmMain& main)
{
    return main.findChild<RecordDocsPanel*>(QStringLiteral("lcFamDocPanel"));
}

} // namespace kl
