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

using rel::firstRow;

namespace {

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

QVariant optId(const std::optional<int>& id)
{
    return id ? QVariant(*id) : nullInt();
}

QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

TfmChurch::TfmChurch(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmChurch"), parent)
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
    if (const ui::ImageComboItem* item = dmMain->dictionaryItem(2))
        for (const auto& entry : item->items())
            cbState->addItem(entry.description, entry.value);
    cbState->setCurrentIndex(-1);
    edWeb = textField(basic, "edWeb", 255);
    edCity = textField(basic, "edCity", 0);
    edPlace = new TcxPlaceEditM(basic);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    for (QWidget* w : std::initializer_list<QWidget*>{edName, edConfession, edEparch, edBlagoch, edArchStyle, edFirstDate, edBuildDate,
                                                     edStatus, cbState, edWeb, edCity, edPlace, edNotes})
        form->addRow(new QLabel(basic), w);
    root->addWidget(basic, 2);
    root->addWidget(makeFilePictureGroup(
                        this, QStringLiteral("gbFoto"), imgFoto, [this](const QImage& image) { setPicture(image); },
                        [this] { markChanged(); }, [this]() -> const EditorPicture& { return foto_; }),
                    1);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    places_ = new PlaceFieldController(this, [this] { changed(); });
    places_->attach(edPlace);
    for (QLineEdit* e : {edName, edConfession, edEparch, edBlagoch, edArchStyle, edStatus, edWeb, edCity})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    for (TcxDateEditM* e : {edFirstDate, edBuildDate}) {
        auto* field = new DateField(e, this);
        connect(field, &DateField::modified, this, [this] { changed(); });
        dates_.push_back(field);
    }
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    connect(cbState, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    resize(860, 600);
    Localize();
}

void TfmChurch::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("gbBasic"));
    auto* form = static_cast<QFormLayout*>(gb->layout());
    const std::pair<QWidget*, LocRes> labels[] = {
        {edName, LocRes::sEvenTypeName}, {edConfession, LocRes::sConfession}, {edEparch, LocRes::sDiocese},
        {edBlagoch, LocRes::sDeanery},   {edArchStyle, LocRes::sChurchArchStyle},   {edFirstDate, LocRes::sFirstMent},
        {edBuildDate, LocRes::sDateConst}, {edStatus, LocRes::sStatus},       {cbState, LocRes::sState},
        {edWeb, LocRes::sChurchWeb},     {edCity, LocRes::sCity},             {edPlace, LocRes::sPlace},
        {edNotes, LocRes::sNote}};
    for (const auto& [w, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w)))
            l->setText(s(key));
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFoto")), s(LocRes::sPhoto));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmChurch::changed()
{
    if (!filling_)
        markChanged();
}

void TfmChurch::showPicture()
{
    showEditorPicture(imgFoto, foto_, dmMain->cxImageCollectionChurch.image());
}

void TfmChurch::setPicture(const QImage& image)
{
    foto_.set(image);
    showPicture();
    changed();
}

void TfmChurch::loadDate(int index, const QVariant& dateId)
{
    dates_[index]->load(dateId.isNull() ? std::nullopt : ReadDateRecord(dateId.toInt()));
}

void TfmChurch::PrepareNewChurch()
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewChurch));
    fChurchId = -1;
    loadDate(0, QVariant());
    loadDate(1, QVariant());
    foto_ = {};
    showPicture();
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmChurch::LoadChurch(int churchId)
{
    filling_ = true;
    fChurchId = churchId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditChurch)).arg(churchId));
    const auto r = firstRow(QStringLiteral("SELECT C.CHURCH_NAME, C.CONFESSION, C.EPARCH, C.BLAGOCH, C.ARCH_STYLE, C.FIRST_DATE_ID, "
                                           "C.BUILD_DATE_ID, C.STATUS, C.STATE, C.WEB, C.CITY_NAME, C.PLACE_ID, C.NOTES, C.IMAGE_FOTO, "
                                           "P.LONG_NAME, P.GOOGLE_NAME FROM CHURCH AS C LEFT OUTER JOIN PLACE AS P ON C.PLACE_ID = P.PLACE_ID "
                                           "WHERE C.CHURCH_ID = ?"),
                            {{{}, churchId}});
    if (!r.empty()) {
        const std::pair<QLineEdit*, int> texts[] = {{edName, 0},   {edConfession, 1}, {edEparch, 2}, {edBlagoch, 3},
                                                    {edArchStyle, 4}, {edStatus, 7},  {edWeb, 9},    {edCity, 10}};
        for (const auto& [e, col] : texts)
            e->setText(r[col].toString());
        loadDate(0, r[5]);
        loadDate(1, r[6]);
        cbState->setCurrentIndex(r[8].isNull() ? -1 : cbState->findData(r[8].toInt()));
        edNotes->setPlainText(r[12].toString());
        if (r[11].toInt() > 0) {
            const QSignalBlocker block(edPlace);
            const QString google = r[15].toString();
            edPlace->setStoredPlace(r[11].toInt(), google.trimmed().isEmpty() ? r[14].toString() : google);
        }
        foto_.load(r[13]);
        showPicture();
    }
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmChurch::save()
{
    if (edName->text().trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    const bool isNew = fMode == ModeNew;
    // The date records get their keys during the save: a failed save gives the old ones back.
    const std::vector<std::pair<TcxDateEditM*, TDateStruct>> dates{{edFirstDate, edFirstDate->DateRec},
                                                                  {edBuildDate, edBuildDate->DateRec}};
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        // Dates and place are written inside the transaction, so a failed save leaves none behind.
        QString idText;
        const QVariant firstDate = optId(SaveDateEdit(*edFirstDate, idText));
        const QVariant buildDate = optId(SaveDateEdit(*edBuildDate, idText));
        const QVariant place = optId(FindOrCreatePlace(*edPlace));
        db::Params values{{{}, edName->text()},      {{}, edConfession->text()}, {{}, edEparch->text()}, {{}, edBlagoch->text()},
                          {{}, edArchStyle->text()}, {{}, firstDate},            {{}, buildDate},        {{}, edStatus->text()},
                          {{}, cbState->currentIndex() >= 0 ? cbState->currentData() : nullInt()},
                          {{}, edWeb->text()},       {{}, edCity->text()},       {{}, place},            {{}, edNotes->toPlainText()},
                          {{}, foto_.value(PictureStore::Jpeg400)}};
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, CONFESSION, EPARCH, BLAGOCH, ARCH_STYLE, FIRST_DATE_ID, BUILD_DATE_ID, "
                                     "STATUS, STATE, WEB, CITY_NAME, PLACE_ID, NOTES, IMAGE_FOTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
        } else {
            values.push_back({{}, fChurchId});
            rel::exec(QStringLiteral("UPDATE CHURCH SET CHURCH_NAME = ?, CONFESSION = ?, EPARCH = ?, BLAGOCH = ?, ARCH_STYLE = ?, "
                                     "FIRST_DATE_ID = ?, BUILD_DATE_ID = ?, STATUS = ?, STATE = ?, WEB = ?, CITY_NAME = ?, PLACE_ID = ?, "
                                     "NOTES = ?, IMAGE_FOTO = ? WHERE CHURCH_ID = ?"),
                      values);
        }
        const int id = isNew ? dmMain->GetMaxID(QStringLiteral("CHURCH"), QStringLiteral("CHURCH_ID")) : fChurchId;
        t.commit();
        fChurchId = id;
    } catch (const std::exception& e) {
        for (const auto& [edit, rec] : dates)
            edit->DateRec = rec;
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

bool ShowChurch(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmChurch::LoadChurch, &TfmChurch::PrepareNewChurch, &TfmChurch::fChurchId);
}

} // namespace kl
