#include "editors/reference/TfmBattle.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/panels/TreePathEdit.h"
#include "editors/reference/ReferenceFields.h"
#include "editors/reference/ShowReferenceEditor.h"
#include "platform/core/Error.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <map>
#include <set>

namespace kl {

TfmBattle::TfmBattle(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmBattle"), parent)
{
    setObjectName(QStringLiteral("fmBattle"));
    setHelpContexts(1043, 1043);
    auto* outer = new QVBoxLayout(this);
    pcBattle = new QTabWidget(this);
    pcBattle->setObjectName(QStringLiteral("pcBattle"));
    outer->addWidget(pcBattle, 1);

    auto* basicPage = new QWidget(pcBattle);
    basicPage->setObjectName(QStringLiteral("tsBasic"));
    auto* root = new QHBoxLayout(basicPage);
    auto* basic = new QGroupBox(basicPage);
    basic->setObjectName(QStringLiteral("lcBattleGroup2"));
    auto* form = new QFormLayout(basic);
    edName = textField(basic, "edName", 255);
    cbType = new QComboBox(basic);
    cbType->setObjectName(QStringLiteral("cbType"));
    fillDictionaryBox(cbType, 1);
    edDateStart = isoDateField(basic, "edDateStart");
    edDateEnd = isoDateField(basic, "edDateEnd");
    edParentBattle = new TreePathEdit(basic);
    edParentBattle->setObjectName(QStringLiteral("edParentBattle"));
    edURL = new QPlainTextEdit(basic);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setMaximumHeight(60);
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edName, LocRes::sEvenTypeName},
                   {cbType, LocRes::sType},
                   {edDateStart, LocRes::sDateStart},
                   {edDateEnd, LocRes::sDateEnd},
                   {edParentBattle, LocRes::sBattleWasPartOf},
                   {edURL, LocRes::sTypeLink},
                   {edNotes, LocRes::sNote}});
    root->addWidget(basic, 3);
    root->addWidget(makePictureBox(QStringLiteral("lcBattleGroup3"), [] { return dmMain->cxImageCollectionBattle.image(); }), 2);
    pcBattle->addTab(basicPage, QString());

    documents = new DocumentsPanel({QStringLiteral("BATTLE_DOC"), QStringLiteral("BATTLE_DOC_ID"), QStringLiteral("BATTLE_ID")},
                                   pcBattle);
    documents->setObjectName(QStringLiteral("pcBattleDoc"));
    pcBattle->addTab(documents, QString());
    connect(documents, &DocumentsPanel::changed, this, [this] { changed(); });

    addButtonRow(outer);

    watch({edName, edDateStart, edDateEnd, cbType, edURL, edNotes});
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    // A new parent is a change like any other, so OK saves it.
    connect(edParentBattle, &TreePathEdit::currentIdChanged, this, [this] { changed(); });
    resize(860, 560);
    Localize();
}

void TfmBattle::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("lcBattleGroup2"));
    localizeRows();
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("lcBattleGroup3")), s(LocRes::sPhotoOrMap));
    pcBattle->setTabText(0, s(LocRes::sBasicData));
    pcBattle->setTabText(1, s(LocRes::sDocs));
    documents->Localize();
    documents->bnNewDoc->setToolTip(s(LocRes::sCreate));
}

int TfmBattle::parentId() const
{
    return edParentBattle->currentId();
}

bool TfmBattle::setParentId(int id)
{
    return edParentBattle->setCurrentId(id > 0 ? id : 0);
}

void TfmBattle::fillParents(int battleId)
{
    std::vector<TreePathEdit::Node> nodes;
    for (const auto& r : rel::rows(QStringLiteral("SELECT BATTLE_ID, PARENT_ID, BATTLE_NAME FROM BATTLE ORDER BY BATTLE_NAME, BATTLE_ID")))
        nodes.push_back({r[0].toInt(), r[1].toInt(), r[2].toString()});
    // The edited battle's subtree is never offered, so no battle becomes its own ancestor.
    edParentBattle->setNodes(nodes, battleId);
}

void TfmBattle::PrepareNew(int parentId)
{
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sCreatingBattle));
    fBattleId = -1;
    fillParents(-1);
    if (!setParentId(parentId))
        setParentId(0);
    clearPicture();
    endFill(true);
}

void TfmBattle::Load(int battleId)
{
    beginFill();
    fBattleId = battleId;
    setEditMode(LocRes::sEditingBattle, battleId);
    fillParents(battleId);
    const auto r = loadRow(QStringLiteral("BATTLE"), QStringLiteral("BATTLE_ID"), battleId,
                           {QStringLiteral("PARENT_ID"), QStringLiteral("BATTLE_NAME"), QStringLiteral("START_DATE"),
                            QStringLiteral("END_DATE"), QStringLiteral("TYPE_ID"), QStringLiteral("URL"), QStringLiteral("NOTES"),
                            QStringLiteral("IMAGE_FOTO")});
    if (!r.empty()) {
        if (!setParentId(r[0].toInt()))
            setParentId(0);
        edName->setText(r[1].toString());
        edDateStart->setText(r[2].toString());
        edDateEnd->setText(r[3].toString());
        selectValue(cbType, r[4]);
        edURL->setPlainText(r[5].toString());
        edNotes->setPlainText(r[6].toString());
        foto_.load(r[7]);
    }
    showPicture();
    documents->load(battleId);
    endFill(false);
}

bool TfmBattle::save()
{
    if (!requireText(edName) || !requireIsoDates({edDateStart, edDateEnd}))
        return false;
    bool datesOk = true;
    const QVariant start = isoDateValue(edDateStart, datesOk);
    const QVariant end = isoDateValue(edDateEnd, datesOk);
    const bool isNew = fMode == ModeNew;
    bool docsDeleted = false;
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("BATTLE"), QStringLiteral("BATTLE_ID"), isNew ? -1 : fBattleId,
                      {{QStringLiteral("PARENT_ID"), parentId()},
                       {QStringLiteral("BATTLE_NAME"), edName->text()},
                       {QStringLiteral("START_DATE"), start},
                       {QStringLiteral("END_DATE"), end},
                       {QStringLiteral("TYPE_ID"), chosenValue(cbType)},
                       {QStringLiteral("URL"), edURL->toPlainText()},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()},
                       {QStringLiteral("IMAGE_FOTO"), foto_.value(PictureStore::Jpeg400)}});
        documents->save(id, isNew);
        docsDeleted = std::any_of(documents->dxDocDelete.begin(), documents->dxDocDelete.end(),
                                  [](const DocumentsPanel::DeleteRow& d) { return d.DOC_ID > 0; });
    });
    if (!saved)
        return false;
    fBattleId = id;
    if (docsDeleted && dmMain->qryDoc && dmMain->qryDoc->isActive())
        dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    return true;
}

void TfmBattle::firstShow()
{
    RecordEditor::firstShow();
    documents->restoreView(registryKey(), QStringLiteral("Battle"), QStringLiteral("grdDocTable"));
    pcBattle->setCurrentIndex(0);
}

void TfmBattle::storeSettings()
{
    RecordEditor::storeSettings();
    documents->storeView(registryKey(), QStringLiteral("Battle"), QStringLiteral("grdDocTable"));
}

bool ShowBattle(bool edit, int parentId, int& id)
{
    TfmBattle dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        if (edit)
            dialog.Load(id);
        else
            dialog.PrepareNew(parentId);
    });
    if (ok)
        id = dialog.fBattleId;
    return ok;
}

} // namespace kl
