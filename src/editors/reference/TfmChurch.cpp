#include "editors/reference/TfmChurch.h"
#include "editors/reference/ShowReferenceEditor.h"

#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "editors/PlaceFieldController.h"
#include "editors/reference/ReferenceFields.h"
#include "platform/core/Error.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vector>

namespace kl {

TfmChurch::TfmChurch(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmChurch"), parent)
{
    setObjectName(QStringLiteral("fmChurch"));
    setHelpContexts(1041, 1041);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = textField(basic, "edName", 90);
    edConfession = textField(basic, "edConfession", 60);
    edEparch = textField(basic, "edEparch", 60);
    edBlagoch = textField(basic, "edBlagoch", 60);
    edArchStyle = textField(basic, "edArchStyle", 255);
    edFirstDate = new TcxDateEditM(basic);
    edFirstDate->setObjectName(QStringLiteral("edFirstDate"));
    edBuildDate = new TcxDateEditM(basic);
    edBuildDate->setObjectName(QStringLiteral("edBuildDate"));
    edStatus = textField(basic, "edStatus", 0);
    cbState = new QComboBox(basic);
    cbState->setObjectName(QStringLiteral("cbState"));
    fillDictionaryBox(cbState, 2);
    edWeb = textField(basic, "edWeb", 255);
    edCity = textField(basic, "edCity", 0);
    edPlace = new TcxPlaceEditM(basic);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edName, LocRes::sEvenTypeName},
                   {edConfession, LocRes::sConfession},
                   {edEparch, LocRes::sDiocese},
                   {edBlagoch, LocRes::sDeanery},
                   {edArchStyle, LocRes::sChurchArchStyle},
                   {edFirstDate, LocRes::sFirstMent},
                   {edBuildDate, LocRes::sDateConst},
                   {edStatus, LocRes::sStatus},
                   {cbState, LocRes::sState},
                   {edWeb, LocRes::sChurchWeb},
                   {edCity, LocRes::sCity},
                   {edPlace, LocRes::sPlace},
                   {edNotes, LocRes::sNote}});
    root->addWidget(basic, 2);
    root->addWidget(makePictureBox(QStringLiteral("gbFoto"), [] { return dmMain->cxImageCollectionChurch.image(); }), 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    addButtonRow(outer);

    places_ = new PlaceFieldController(this, [this] { changed(); });
    places_->attach(edPlace);
    watch({edName, edConfession, edEparch, edBlagoch, edArchStyle, edStatus, edWeb, edCity, cbState, edNotes});
    for (TcxDateEditM* e : {edFirstDate, edBuildDate}) {
        auto* field = new DateField(e, this);
        connect(field, &DateField::modified, this, [this] { changed(); });
        dates_.push_back(field);
    }
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    resize(860, 600);
    Localize();
}

void TfmChurch::Localize()
{
    localizeRows();
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(GetUIString(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFoto")), GetUIString(LocRes::sPhoto));
}

void TfmChurch::loadDate(int index, const QVariant& dateId)
{
    dates_[index]->load(dateId.isNull() ? std::nullopt : ReadDateRecord(dateId.toInt()));
}

void TfmChurch::PrepareNewChurch()
{
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sNewChurch));
    fChurchId = -1;
    loadDate(0, QVariant());
    loadDate(1, QVariant());
    clearPicture();
    endFill(true);
}

void TfmChurch::LoadChurch(int churchId)
{
    beginFill();
    fChurchId = churchId;
    setEditMode(LocRes::sEditChurch, churchId);
    const auto r = loadRow(QStringLiteral("CHURCH"), QStringLiteral("CHURCH_ID"), churchId,
                           {QStringLiteral("CHURCH_NAME"), QStringLiteral("CONFESSION"), QStringLiteral("EPARCH"), QStringLiteral("BLAGOCH"),
                            QStringLiteral("ARCH_STYLE"), QStringLiteral("FIRST_DATE_ID"), QStringLiteral("BUILD_DATE_ID"),
                            QStringLiteral("STATUS"), QStringLiteral("STATE"), QStringLiteral("WEB"), QStringLiteral("CITY_NAME"),
                            QStringLiteral("PLACE_ID"), QStringLiteral("NOTES"), QStringLiteral("IMAGE_FOTO")});
    if (!r.empty()) {
        const std::pair<QLineEdit*, int> texts[] = {{edName, 0},   {edConfession, 1}, {edEparch, 2}, {edBlagoch, 3},
                                                    {edArchStyle, 4}, {edStatus, 7},  {edWeb, 9},    {edCity, 10}};
        for (const auto& [e, col] : texts)
            e->setText(r[col].toString());
        loadDate(0, r[5]);
        loadDate(1, r[6]);
        selectValue(cbState, r[8]);
        edNotes->setPlainText(r[12].toString());
        showStoredPlace(edPlace, r[11]);
        foto_.load(r[13]);
        showPicture();
    }
    endFill(false);
}

bool TfmChurch::save()
{
    if (!requireText(edName))
        return false;
    // The date records get their keys during the save: a failed save gives the old ones back.
    const std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates{{edFirstDate, edFirstDate->DateRec},
                                                                  {edBuildDate, edBuildDate->DateRec}};
    int id = -1;
    const bool saved = runSave(
        [&] {
            // Dates and place are written inside the transaction, so a failed save leaves none behind.
            QString idText;
            const QVariant firstDate = keyValue(SaveDateEdit(*edFirstDate, idText));
            const QVariant buildDate = keyValue(SaveDateEdit(*edBuildDate, idText));
            const QVariant place = keyValue(FindOrCreatePlace(*edPlace));
            id = writeRow(QStringLiteral("CHURCH"), QStringLiteral("CHURCH_ID"), fMode == ModeNew ? -1 : fChurchId,
                          {{QStringLiteral("CHURCH_NAME"), edName->text()},
                           {QStringLiteral("CONFESSION"), edConfession->text()},
                           {QStringLiteral("EPARCH"), edEparch->text()},
                           {QStringLiteral("BLAGOCH"), edBlagoch->text()},
                           {QStringLiteral("ARCH_STYLE"), edArchStyle->text()},
                           {QStringLiteral("FIRST_DATE_ID"), firstDate},
                           {QStringLiteral("BUILD_DATE_ID"), buildDate},
                           {QStringLiteral("STATUS"), edStatus->text()},
                           {QStringLiteral("STATE"), chosenValue(cbState)},
                           {QStringLiteral("WEB"), edWeb->text()},
                           {QStringLiteral("CITY_NAME"), edCity->text()},
                           {QStringLiteral("PLACE_ID"), place},
                           {QStringLiteral("NOTES"), edNotes->toPlainText()},
                           {QStringLiteral("IMAGE_FOTO"), foto_.value(PictureStore::Jpeg400)}});
        },
        [&] {
            for (const auto& [edit, rec] : dates)
                edit->DateRec = rec;
        });
    if (saved)
        fChurchId = id;
    return saved;
}

bool ShowChurch(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmChurch::LoadChurch, &TfmChurch::PrepareNewChurch, &TfmChurch::fChurchId);
}

} // namespace kl
