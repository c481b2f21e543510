#include "editors/reference/TfmReward.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "editors/reference/ReferenceFields.h"
#include "editors/reference/ShowReferenceEditor.h"
#include "editors/search/ShowSearch.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

using rel::firstRow;

namespace {

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<int>());
}

// A number field where 0 is shown (and stored) as empty.
QSpinBox* numberField(QWidget* parent, const char* name)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 1000000);
    s->setSpecialValueText(QStringLiteral(" "));
    return s;
}

// The DICT_ID of the chosen entry, null when none is chosen.
QVariant dictionaryValue(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData() : nullValue();
}

void selectValue(QComboBox* box, const QVariant& value)
{
    box->setCurrentIndex(value.isNull() ? -1 : box->findData(value.toInt()));
}

QImage defaultRewardPicture()
{
    return dmMain->cxImageCollectionReward.image();
}

} // namespace

TfmReward::TfmReward(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmReward"), parent)
{
    setObjectName(QStringLiteral("fmReward"));
    setHelpContexts(1044, 1044);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edRewardName = new QLineEdit(basic);
    edRewardName->setObjectName(QStringLiteral("edRewardName"));
    edRewardName->setMaxLength(255);
    cbKind = new QComboBox(basic);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbLevel = new QComboBox(basic);
    cbLevel->setObjectName(QStringLiteral("cbLevel"));
    cbStatus = new QComboBox(basic);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    fillDictionaryBox(cbKind, 5);
    fillDictionaryBox(cbLevel, 7);
    fillDictionaryBox(cbStatus, 6);
    edCountry = new QLineEdit(basic);
    edCountry->setObjectName(QStringLiteral("edCountry"));
    edCountry->setReadOnly(true);
    bnCountry = new QToolButton(basic);
    bnCountry->setObjectName(QStringLiteral("bnCountry"));
    bnCountry->setText(QStringLiteral("…"));
    auto* country = new QHBoxLayout;
    country->setContentsMargins(0, 0, 0, 0);
    country->addWidget(edCountry, 1);
    country->addWidget(bnCountry);
    edNumberDegrees = numberField(basic, "edNumberDegrees");
    edWhoAward = new QLineEdit(basic);
    edWhoAward->setObjectName(QStringLiteral("edWhoAward"));
    edReason = new QLineEdit(basic);
    edReason->setObjectName(QStringLiteral("edReason"));
    edFoundedDate = isoDateField(basic, "edFoundedDate");
    edFoundedBy = new QLineEdit(basic);
    edFoundedBy->setObjectName(QStringLiteral("edFoundedBy"));
    edStartDate = isoDateField(basic, "edStartDate");
    edEndDate = isoDateField(basic, "edEndDate");
    edQty = numberField(basic, "edQty");
    edMotto = new QLineEdit(basic);
    edMotto->setObjectName(QStringLiteral("edMotto"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    form->addRow(new QLabel(basic), edRewardName);
    form->addRow(new QLabel(basic), cbKind);
    form->addRow(new QLabel(basic), cbLevel);
    form->addRow(new QLabel(basic), cbStatus);
    form->addRow(new QLabel(basic), country);
    form->addRow(new QLabel(basic), edNumberDegrees);
    form->addRow(new QLabel(basic), edWhoAward);
    form->addRow(new QLabel(basic), edReason);
    form->addRow(new QLabel(basic), edFoundedDate);
    form->addRow(new QLabel(basic), edFoundedBy);
    form->addRow(new QLabel(basic), edStartDate);
    form->addRow(new QLabel(basic), edEndDate);
    form->addRow(new QLabel(basic), edQty);
    form->addRow(new QLabel(basic), edMotto);
    form->addRow(new QLabel(basic), edNotes);
    root->addWidget(basic, 2);

    auto* pictures = new QVBoxLayout;
    for (bool bar : {false, true}) {
        QLabel*& view = bar ? imgFotoPlank : imgFotoReward;
        pictures->addWidget(makePictureGroup(
                                this, bar ? QStringLiteral("gbFotoPlank") : QStringLiteral("gbFotoReward"), view,
                                [this, bar] { loadPicture(bar); },
                                [this, bar] {
                                    setPicture(bar, {});
                                    markChanged();
                                },
                                PictureMenuActions{[this, bar]() -> const EditorPicture& { return picture(bar); },
                                                   [this, bar](const QImage& image, const QByteArray&) {
                                                       setPicture(bar, image);
                                                   }}),
                            1);
    }
    imgFotoReward->setObjectName(QStringLiteral("imgFotoReward"));
    imgFotoPlank->setObjectName(QStringLiteral("imgFotoPlank"));
    root->addLayout(pictures, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    for (QLineEdit* e : {edRewardName, edWhoAward, edReason, edFoundedDate, edFoundedBy, edStartDate, edEndDate, edMotto})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edRewardName, &QLineEdit::textChanged, this, [this] { markRequired(edRewardName, false, QString()); });
    for (QComboBox* c : {cbKind, cbLevel, cbStatus})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    for (QSpinBox* s : {edNumberDegrees, edQty})
        connect(s, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    connect(bnCountry, &QToolButton::clicked, this, [this] { bnCountryClick(); });
    resize(860, 620);
    Localize();
}

void TfmReward::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("gbBasic"));
    auto* form = static_cast<QFormLayout*>(gb->layout());
    const std::pair<int, LocRes> labels[] = {
        {0, LocRes::sEvenTypeName},   {1, LocRes::sType},         {2, LocRes::sLevel},          {3, LocRes::sStatus},
        {4, LocRes::sCountry},        {5, LocRes::sNumberDegrees}, {6, LocRes::sRewardWhoAward}, {7, LocRes::sReasonAward},
        {8, LocRes::sDateEstablish},  {9, LocRes::sRewardFoundedBy}, {10, LocRes::sFirstAward},  {11, LocRes::sLastAward},
        {12, LocRes::sNumberAwards},  {13, LocRes::sMotto},       {14, LocRes::sNote}};
    for (const auto& [row, key] : labels)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* l = qobject_cast<QLabel*>(item->widget()))
                l->setText(s(key));
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFotoReward")), s(LocRes::sRewardPhoto));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFotoPlank")), s(LocRes::sRewardBarPhoto));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmReward::changed()
{
    if (!filling_)
        markChanged();
}

void TfmReward::showPictures()
{
    showEditorPicture(imgFotoReward, foto_, defaultRewardPicture());
    showEditorPicture(imgFotoPlank, plank_, QImage());
}

void TfmReward::setPicture(bool bar, const QImage& image)
{
    (bar ? plank_ : foto_).set(image);
    showPictures();
    changed();
}

void TfmReward::loadPicture(bool bar)
{
    const QImage image = choosePictureFile(this);
    if (!image.isNull())
        setPicture(bar, image);
}

void TfmReward::setCountry(int countryId, const QString& name)
{
    fCountryId = countryId > 0 ? countryId : 0;
    edCountry->setText(fCountryId ? name : QString());
    changed();
}

void TfmReward::bnCountryClick()
{
    SearchResult result;
    if (!ShowSearch(SearchKindId::Country, fCountryId, TPersParam{}, result, false) || result.isEmpty())
        return;
    setCountry(result.firstKey(), result.first());
}

void TfmReward::PrepareNew()
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewReward));
    fRewardId = -1;
    foto_ = {};
    plank_ = {};
    showPictures();
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmReward::Load(int rewardId)
{
    filling_ = true;
    fRewardId = rewardId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditReward)).arg(rewardId));
    const auto r = firstRow(QStringLiteral("SELECT R.REWARD_NAME, R.KIND_ID, R.TYPE_ID, R.STATUS, R.COUNTRY_ID, C.COUNTRY_NAME, "
                                           "R.NUMBER_DEGREES, R.WHO_AWARD, R.REASON, R.FOUNDED_DATE, R.FOUNDED_BY, R.START_DATE, "
                                           "R.END_DATE, R.QTY, R.MOTTO, R.NOTES, R.FOTO_REWARD, R.FOTO_PLANK FROM REWARD AS R "
                                           "LEFT OUTER JOIN COUNTRY AS C ON R.COUNTRY_ID = C.COUNTRY_ID WHERE R.REWARD_ID = ?"),
                            {{{}, rewardId}});
    if (!r.empty()) {
        edRewardName->setText(r[0].toString());
        selectValue(cbKind, r[1]);
        selectValue(cbLevel, r[2]);
        selectValue(cbStatus, r[3]);
        setCountry(r[4].isNull() ? 0 : r[4].toInt(), r[5].toString());
        edNumberDegrees->setValue(r[6].toInt());
        edWhoAward->setText(r[7].toString());
        edReason->setText(r[8].toString());
        edFoundedDate->setText(r[9].toString());
        edFoundedBy->setText(r[10].toString());
        edStartDate->setText(r[11].toString());
        edEndDate->setText(r[12].toString());
        edQty->setValue(r[13].toInt());
        edMotto->setText(r[14].toString());
        edNotes->setPlainText(r[15].toString());
        foto_.load(r[16]);
        plank_.load(r[17]);
        showPictures();
    }
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmReward::save()
{
    if (edRewardName->text().trimmed().isEmpty()) {
        markRequired(edRewardName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    bool datesOk = true;
    const QVariant founded = isoDateValue(edFoundedDate, datesOk);
    const QVariant start = isoDateValue(edStartDate, datesOk);
    const QVariant end = isoDateValue(edEndDate, datesOk);
    if (!datesOk) {
        for (QLineEdit* e : {edFoundedDate, edStartDate, edEndDate}) {
            bool ok = true;
            isoDateValue(e, ok);
            markRequired(e, !ok, GetUIString(LocRes::sRequestField));
        }
        return false;
    }
    const bool isNew = fMode == ModeNew;
    // A new reward stores an empty number as null, an edited one as 0.
    auto number = [isNew](const QSpinBox* s) { return isNew && s->value() == 0 ? nullValue() : QVariant(s->value()); };
    db::Params values{{{}, dictionaryValue(cbKind)},
                      {{}, fCountryId >= 1 ? QVariant(fCountryId) : nullValue()},
                      {{}, dictionaryValue(cbLevel)},
                      {{}, edRewardName->text()},
                      {{}, founded},
                      {{}, edFoundedBy->text()},
                      {{}, start},
                      {{}, end},
                      {{}, edWhoAward->text()},
                      {{}, edReason->text()},
                      {{}, number(edQty)},
                      {{}, dictionaryValue(cbStatus)},
                      {{}, foto_.value(PictureStore::Jpeg250)},
                      {{}, plank_.value(PictureStore::Jpeg250)},
                      {{}, edMotto->text()},
                      {{}, number(edNumberDegrees)},
                      {{}, edNotes->toPlainText()}};
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO REWARD (KIND_ID, COUNTRY_ID, TYPE_ID, REWARD_NAME, FOUNDED_DATE, FOUNDED_BY, START_DATE, "
                                     "END_DATE, WHO_AWARD, REASON, QTY, STATUS, FOTO_REWARD, FOTO_PLANK, MOTTO, NUMBER_DEGREES, NOTES) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
        } else {
            values.push_back({{}, fRewardId});
            rel::exec(QStringLiteral("UPDATE REWARD SET KIND_ID = ?, COUNTRY_ID = ?, TYPE_ID = ?, REWARD_NAME = ?, FOUNDED_DATE = ?, "
                                     "FOUNDED_BY = ?, START_DATE = ?, END_DATE = ?, WHO_AWARD = ?, REASON = ?, QTY = ?, STATUS = ?, "
                                     "FOTO_REWARD = ?, FOTO_PLANK = ?, MOTTO = ?, NUMBER_DEGREES = ?, NOTES = ? WHERE REWARD_ID = ?"),
                      values);
        }
        const int id = isNew ? dmMain->GetMaxID(QStringLiteral("REWARD"), QStringLiteral("REWARD_ID")) : fRewardId;
        t.commit();
        fRewardId = id;
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

bool ShowReward(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmReward::Load, &TfmReward::PrepareNew, &TfmReward::fRewardId);
}

} // namespace kl
