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

// A number field where 0 is shown (and stored) as empty.
QSpinBox* numberField(QWidget* parent, const char* name)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 1000000);
    s->setSpecialValueText(QStringLiteral(" "));
    return s;
}

QImage defaultRewardPicture()
{
    return dmMain->cxImageCollectionReward.image();
}

} // namespace

TfmReward::TfmReward(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmReward"), parent)
{
    setObjectName(QStringLiteral("fmReward"));
    setHelpContexts(1044, 1044);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edRewardName = textField(basic, "edRewardName", 255);
    cbKind = new QComboBox(basic);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbLevel = new QComboBox(basic);
    cbLevel->setObjectName(QStringLiteral("cbLevel"));
    cbStatus = new QComboBox(basic);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    fillDictionaryBox(cbKind, 5);
    fillDictionaryBox(cbLevel, 7);
    fillDictionaryBox(cbStatus, 6);
    edCountry = textField(basic, "edCountry");
    edCountry->setReadOnly(true);
    bnCountry = new QToolButton(basic);
    bnCountry->setObjectName(QStringLiteral("bnCountry"));
    bnCountry->setText(QStringLiteral("…"));
    auto* countryBox = new QWidget(basic);
    auto* country = new QHBoxLayout(countryBox);
    country->setContentsMargins(0, 0, 0, 0);
    country->addWidget(edCountry, 1);
    country->addWidget(bnCountry);
    edNumberDegrees = numberField(basic, "edNumberDegrees");
    edWhoAward = textField(basic, "edWhoAward");
    edReason = textField(basic, "edReason");
    edFoundedDate = isoDateField(basic, "edFoundedDate");
    edFoundedBy = textField(basic, "edFoundedBy");
    edStartDate = isoDateField(basic, "edStartDate");
    edEndDate = isoDateField(basic, "edEndDate");
    edQty = numberField(basic, "edQty");
    edMotto = textField(basic, "edMotto");
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edRewardName, LocRes::sEvenTypeName},
                   {cbKind, LocRes::sType},
                   {cbLevel, LocRes::sLevel},
                   {cbStatus, LocRes::sStatus},
                   {countryBox, LocRes::sCountry},
                   {edNumberDegrees, LocRes::sNumberDegrees},
                   {edWhoAward, LocRes::sRewardWhoAward},
                   {edReason, LocRes::sReasonAward},
                   {edFoundedDate, LocRes::sDateEstablish},
                   {edFoundedBy, LocRes::sRewardFoundedBy},
                   {edStartDate, LocRes::sFirstAward},
                   {edEndDate, LocRes::sLastAward},
                   {edQty, LocRes::sNumberAwards},
                   {edMotto, LocRes::sMotto},
                   {edNotes, LocRes::sNote}});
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
    addButtonRow(outer);

    watch({edRewardName, edWhoAward, edReason, edFoundedDate, edFoundedBy, edStartDate, edEndDate, edMotto, cbKind, cbLevel,
           cbStatus, edNumberDegrees, edQty, edNotes});
    connect(edRewardName, &QLineEdit::textChanged, this, [this] { markRequired(edRewardName, false, QString()); });
    connect(bnCountry, &QToolButton::clicked, this, [this] { bnCountryClick(); });
    resize(860, 620);
    Localize();
}

void TfmReward::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("gbBasic"));
    localizeRows();
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFotoReward")), s(LocRes::sRewardPhoto));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFotoPlank")), s(LocRes::sRewardBarPhoto));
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
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sNewReward));
    fRewardId = -1;
    foto_ = {};
    plank_ = {};
    showPictures();
    endFill(true);
}

void TfmReward::Load(int rewardId)
{
    beginFill();
    fRewardId = rewardId;
    setEditMode(LocRes::sEditReward, rewardId);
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
    endFill(false);
}

bool TfmReward::save()
{
    if (!requireText(edRewardName) || !requireIsoDates({edFoundedDate, edStartDate, edEndDate}))
        return false;
    bool datesOk = true;
    const QVariant founded = isoDateValue(edFoundedDate, datesOk);
    const QVariant start = isoDateValue(edStartDate, datesOk);
    const QVariant end = isoDateValue(edEndDate, datesOk);
    const bool isNew = fMode == ModeNew;
    // A new reward stores an empty number as null, an edited one as 0.
    auto number = [isNew](const QSpinBox* s) { return isNew && s->value() == 0 ? noKey() : QVariant(s->value()); };
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("REWARD"), QStringLiteral("REWARD_ID"), isNew ? -1 : fRewardId,
                      {{QStringLiteral("KIND_ID"), chosenValue(cbKind)},
                       {QStringLiteral("COUNTRY_ID"), fCountryId >= 1 ? QVariant(fCountryId) : noKey()},
                       {QStringLiteral("TYPE_ID"), chosenValue(cbLevel)},
                       {QStringLiteral("REWARD_NAME"), edRewardName->text()},
                       {QStringLiteral("FOUNDED_DATE"), founded},
                       {QStringLiteral("FOUNDED_BY"), edFoundedBy->text()},
                       {QStringLiteral("START_DATE"), start},
                       {QStringLiteral("END_DATE"), end},
                       {QStringLiteral("WHO_AWARD"), edWhoAward->text()},
                       {QStringLiteral("REASON"), edReason->text()},
                       {QStringLiteral("QTY"), number(edQty)},
                       {QStringLiteral("STATUS"), chosenValue(cbStatus)},
                       {QStringLiteral("FOTO_REWARD"), foto_.value(PictureStore::Jpeg250)},
                       {QStringLiteral("FOTO_PLANK"), plank_.value(PictureStore::Jpeg250)},
                       {QStringLiteral("MOTTO"), edMotto->text()},
                       {QStringLiteral("NUMBER_DEGREES"), number(edNumberDegrees)},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()}});
    });
    if (saved)
        fRewardId = id;
    return saved;
}

bool ShowReward(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmReward::Load, &TfmReward::PrepareNew, &TfmReward::fRewardId);
}

} // namespace kl
