/*
 * Creates the documents panels of the persons, families, battles and places pages and gives each
 * its link table, keys, query and a callback for the current record. The panels share one class
 * and differ by this configuration, which they copy. installRecordDocPanels has to run once the
 * data module and the pages exist; it also rearranges the person's notes, ties the family panel to
 * the family list and sets up the notes captions and photo menu. The lookup functions at the end
 * find a panel again, by object name for persons and families and through the page for the other
 * two.
 */
#include "mainwindow/pages/RecordDocsPanels.h"

#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/PersonPhotoCommands.h"
#include "mainwindow/pages/PersonPhotoMenu.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/RecordCaptions.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/ReferencePage.h"

#include <QBoxLayout>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

namespace kl {

namespace {

// The places and battles sub-pages: their links carry no marked area, and the
// pages call syncOwner after their data handlers reopened the link datasets.
void installReferenceDocPanels(TfmMain& main)
{
    if (ReferencePage* refer = main.referPage; refer && refer->lcBattleDoc) {
        RecordDocsConfig bc;
        bc.page = TfmMain::pgRefer;
        bc.referKind = ReferencePage::kBattle;
        bc.prefix = QStringLiteral("Battle");
        bc.linkTable = QStringLiteral("BATTLE_DOC");
        bc.linkKey = QStringLiteral("BATTLE_DOC_ID");
        bc.ownerKey = QStringLiteral("BATTLE_ID");
        bc.marks = false;
        bc.query = dmMain->qryBattleDoc;
        // The callback is asked each time the panel needs the owner, so it follows the current
        // record. It holds the page's pointer, so the page must live as long as the panel uses it.
        bc.ownerId = [refer] { return refer->currentId(ReferencePage::kBattle); };
        refer->lcBattleDocPanel = new RecordDocsPanel(main, bc, refer->lcBattleDoc);
        refer->lcBattleDoc->layout()->addWidget(refer->lcBattleDocPanel);
    }
    if (PlacesPage* places = main.placesPage) {
        RecordDocsConfig pc;
        pc.page = TfmMain::pgRefer;
        pc.referKind = ReferencePage::kPlace;
        pc.prefix = QStringLiteral("Place");
        pc.linkTable = QStringLiteral("PLACE_DOC");
        pc.linkKey = QStringLiteral("PLACE_DOC_ID");
        pc.ownerKey = QStringLiteral("PLACE_ID");
        pc.marks = false;
        pc.query = dmMain->qryPlaceDoc;
        pc.ownerId = [places] { return places->currentId(); };
        // Created without a parent, since the places page puts the panel into a tab of its own;
        // the battle panel goes straight into an existing layout.
        places->addDocumentsTab(new RecordDocsPanel(main, pc));
    }
}

} // namespace

void installRecordDocPanels(TfmMain& main)
{
    // The configurations take their queries from the data module, so without it no panel is made
    // and the lookups by name give null.
    if (!dmMain)
        return;
    PersonsPage* pers = main.persPage;
    RecordDocsConfig pc;
    pc.page = TfmMain::pgPers;
    pc.prefix = QStringLiteral("Pers");
    pc.linkTable = QStringLiteral("PERS_DOC");
    pc.linkKey = QStringLiteral("PERS_DOC_ID");
    pc.ownerKey = QStringLiteral("PERS_ID");
    // `marks` keeps its default of true here and for families, so new links are written with
    // SEL_DOC 0.
    pc.query = dmMain->qryPersDoc;
    pc.ownerId = [pers] { return pers->currentId(); };
    pc.categories = true;
    auto* persPanel = new RecordDocsPanel(main, pc, pers->lcPers);
    persPanel->setMinimumWidth(170);
    if (auto* row = qobject_cast<QBoxLayout*>(pers->lcPers->layout())) {
        // The notes above the documents in one column: the person's row holds
        // many parts and must fit the screen in every language.
        auto* column = new QWidget(pers->lcPers);
        column->setObjectName(QStringLiteral("lcPersNotesDocs"));
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        if (QWidget* notes = pers->lcPers->findChild<QWidget*>(QStringLiteral("edPersNotes"))) {
            // The notes leave the row's layout before they get their new parent. The column
            // remains inside lcPers, so the later search for edPersNotes still finds them.
            row->removeWidget(notes);
            notes->setParent(column);
            stack->addWidget(notes, 1);
        }
        persPanel->setParent(column);
        // The stretch factors 1 and 3 give the documents about three quarters of the column's
        // spare height.
        stack->addWidget(persPanel, 3);
        row->addWidget(column, 4);
    }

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
    // A model reset clears the current row without currentRowChanged being emitted, so it needs a
    // connection of its own.
    QObject::connect(fam->grdFam->model(), &QAbstractItemModel::modelReset, famPanel,
                     [famPanel] { QTimer::singleShot(0, famPanel, [famPanel] { famPanel->syncOwner(); }); });

    installReferenceDocPanels(main);

    // The notes captions open the notes of the person and of the family.
    addNotesCaption(main, pers->lcPers->findChild<QWidget*>(QStringLiteral("edPersNotes")), 1);
    addNotesCaption(main, fam->lcFam->findChild<QWidget*>(QStringLiteral("edFamNotes")), 2);
    // The photo's menu: its further commands, following the person's state when it opens.
    buildPhotoCommands(main, *pers);
    watchPhotoMenu(*pers);
}

RecordDocsPanel* persDocPanel(const TfmMain& main)
{
    // The name is the panel's own pattern lc%1DocPanel with the prefix Pers, so a changed prefix
    // must be changed here too. The search covers nested children, which matters because the panel
    // sits inside the notes column.
    return main.findChild<RecordDocsPanel*>(QStringLiteral("lcPersDocPanel"));
}

RecordDocsPanel* famDocPanel(const TfmMain& main)
{
    return main.findChild<RecordDocsPanel*>(QStringLiteral("lcFamDocPanel"));
}

RecordDocsPanel* battleDocPanel(const TfmMain& main)
{
    return main.referPage ? main.referPage->lcBattleDocPanel : nullptr;
}

RecordDocsPanel* placeDocPanel(const TfmMain& main)
{
    return main.placesPage ? main.placesPage->lcPlaceDocPanel : nullptr;
}

} // namespace kl
