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

using rel::firstRow;

namespace {

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

} // namespace

TfmBattle::TfmBattle(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmBattle"), parent)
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
    edName = new QLineEdit(basic);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(255);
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
    form->addRow(new QLabel(basic), edName);
    form->addRow(new QLabel(basic), cbType);
    form->addRow(new QLabel(basic), edDateStart);
    form->addRow(new QLabel(basic), edDateEnd);
    form->addRow(new QLabel(basic), edParentBattle);
    form->addRow(new QLabel(basic), edURL);
    form->addRow(new QLabel(basic), edNotes);
    root->addWidget(basic, 3);
    root->addWidget(makeFilePictureGroup(
                        basicPage, QStringLiteral("lcBattleGroup3"), imgFoto, [this](const QImage& image) { setPicture(image); },
                        [this] { markChanged(); }, [this]() -> const EditorPicture& { return foto_; }),
                    2);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    pcBattle->addTab(basicPage, QString());

    documents = new DocumentsPanel({QStringLiteral("BATTLE_DOC"), QStringLiteral("BATTLE_DOC_ID"), QStringLiteral("BATTLE_ID")},
                                   pcBattle);
    documents->setObjectName(QStringLiteral("pcBattleDoc"));
    pcBattle->addTab(documents, QString());
    connect(documents, &DocumentsPanel::changed, this, [this] { changed(); });

    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    for (QLineEdit* e : {edName, edDateStart, edDateEnd})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    // A new parent is a change like any other, so OK saves it.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(edParentBattle, &TreePathEdit::currentIdChanged, this, [this] { changed(); });
    for (QPlainTextEdit* e : {edURL, edNotes})
        connect(e, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    resize(860, 560);
    Localize();
}

void TfmBattle::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("lcBattleGroup2"));
    auto* form = static_cast<QFormLayout*>(gb->layout());
    const std::pair<int, LocRes> labels[] = {{0, LocRes::sEvenTypeName}, {1, LocRes::sType},         {2, LocRes::sDateStart},
                                             {3, LocRes::sDateEnd},      {4, LocRes::sBattleWasPartOf}, {5, LocRes::sTypeLink},
                                             {6, LocRes::sNote}};
    for (const auto& [row, key] : labels)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* l = qobject_cast<QLabel*>(item->widget()))
                l->setText(s(key));
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("lcBattleGroup3")), s(LocRes::sPhotoOrMap));
    pcBattle->setTabText(0, s(LocRes::sBasicData));
    pcBattle->setTabText(1, s(LocRes::sDocs));
    documents->Localize();
    documents->bnNewDoc->setToolTip(s(LocRes::sCreate));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmBattle::changed()
{
    if (!filling_)
        markChanged();
}

void TfmBattle::showPicture()
{
    showEditorPicture(imgFoto, foto_, dmMain->cxImageCollectionBattle.image());
}

void TfmBattle::setPicture(const QImage& image)
{
    foto_.set(image);
    showPicture();
    changed();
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
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sCreatingBattle));
    fBattleId = -1;
    fillParents(-1);
    if (!setParentId(parentId))
        setParentId(0);
    foto_ = {};
    showPicture();
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmBattle::Load(int battleId)
{
    filling_ = true;
    fBattleId = battleId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditingBattle)).arg(battleId));
    fillParents(battleId);
    const auto r = firstRow(QStringLiteral("SELECT PARENT_ID, BATTLE_NAME, START_DATE, END_DATE, TYPE_ID, URL, NOTES, IMAGE_FOTO "
                                           "FROM BATTLE WHERE BATTLE_ID = ?"),
                            {{{}, battleId}});
    if (!r.empty()) {
        if (!setParentId(r[0].toInt()))
            setParentId(0);
        edName->setText(r[1].toString());
        edDateStart->setText(r[2].toString());
        edDateEnd->setText(r[3].toString());
        cbType->setCurrentIndex(r[4].isNull() ? -1 : cbType->findData(r[4].toInt()));
        edURL->setPlainText(r[5].toString());
        edNotes->setPlainText(r[6].toString());
        foto_.load(r[7]);
    }
    showPicture();
    documents->load(battleId);
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmBattle::save()
{
    if (edName->text().trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    bool datesOk = true;
    const QVariant start = isoDateValue(edDateStart, datesOk);
    const QVariant end = isoDateValue(edDateEnd, datesOk);
    if (!datesOk) {
        for (QLineEdit* e : {edDateStart, edDateEnd}) {
            bool ok = true;
            isoDateValue(e, ok);
            markRequired(e, !ok, GetUIString(LocRes::sRequestField));
        }
        return false;
    }
    const bool isNew = fMode == ModeNew;
    db::Params values{{{}, parentId()},
                      {{}, edName->text()},
                      {{}, start},
                      {{}, end},
                      {{}, cbType->currentIndex() >= 0 ? cbType->currentData() : nullInt()},
                      {{}, edURL->toPlainText()},
                      {{}, edNotes->toPlainText()},
                      {{}, foto_.value(PictureStore::Jpeg400)}};
    bool docsDeleted = false;
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME, START_DATE, END_DATE, TYPE_ID, URL, NOTES, IMAGE_FOTO) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
        } else {
            values.push_back({{}, fBattleId});
            rel::exec(QStringLiteral("UPDATE BATTLE SET PARENT_ID = ?, BATTLE_NAME = ?, START_DATE = ?, END_DATE = ?, TYPE_ID = ?, "
                                     "URL = ?, NOTES = ?, IMAGE_FOTO = ? WHERE BATTLE_ID = ?"),
                      values);
        }
        const int id = isNew ? dmMain->GetMaxID(QStringLiteral("BATTLE"), QStringLiteral("BATTLE_ID")) : fBattleId;
        documents->save(id, isNew);
        docsDeleted = std::any_of(documents->dxDocDelete.begin(), documents->dxDocDelete.end(),
                                  [](const DocumentsPanel::DeleteRow& d) { return d.DOC_ID > 0; });
        t.commit();
        fBattleId = id;
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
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
