#include "editors/family/TfmFam.h"
#include "editors/StoredText.h"
#include "editors/ResnButton.h"
#include "editors/UnionCaptions.h"

#include "common/strings/CountedText.h"
#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/CoupleEvents.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationSql.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/PlaceFieldController.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/DocumentsPanel.h"
#include "editors/panels/FileLinesPanel.h"
#include "editors/search/ShowSearch.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kl {

namespace {

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}


QString placeName(const QVariant& google, const QVariant& longName)
{
    const QString g = google.toString().trimmed();
    return g.isEmpty() ? longName.toString() : google.toString();
}

int toInt(const QVariant& v, int dflt = 0)
{
    return v.isNull() || !v.isValid() ? dflt : v.toInt();
}

QVariant nullId(const std::optional<int>& id)
{
    return id ? QVariant(*id) : QVariant();
}

// Offers of a partner field: persons of one sex whose name starts with the text.
PersonChoiceEdit::Source partnerSource(const QString& sex)
{
    return [sex](const QString& prefix) {
        std::vector<PersonNameEntry> out;
        QString p = prefix.trimmed();
        p.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        for (const auto& r : rel::rows(QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS WHERE SEX = ? AND "
                                                      "UCASE(DISPLAY_NAME) LIKE ? ESCAPE '\\' "
                                                      "ORDER BY DISPLAY_NAME COLLATE NOCASE_U LIMIT 50"),
                                       {{QString(), QVariant(sex)}, {QString(), QVariant(p.toUpper() + QLatin1Char('%'))}})) {
            PersonNameEntry e;
            e.persId = r[0].toInt();
            e.displayName = r[1].toString();
            out.push_back(e);
        }
        return out;
    };
}

} // namespace

TfmFam::TfmFam(QWidget* parent)
    : RecordEditor(QString::fromLatin1(kRegistryKey), parent)
{
    setObjectName(QStringLiteral("fmFam"));
    setHelpContexts(1050, 1051);
    buildWindow();
    Localize();
}

TfmFam::~TfmFam() = default;

void TfmFam::buildWindow()
{
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    lcFam = new QTabWidget(this);
    lcFam->setObjectName(QStringLiteral("lcFam"));
    lcFamGroup1 = buildBasicTab();
    documents = new DocumentsPanel({QStringLiteral("FAM_DOC"), QStringLiteral("FAM_DOC_ID"), QStringLiteral("FAM_ID")});
    documents->setObjectName(QStringLiteral("lcFamGroup4"));
    sources = new CitationsPanel(CitationKind::Fam);
    sources->setObjectName(QStringLiteral("lcFamGroup5"));
    connect(documents, &DocumentsPanel::changed, this, [this] { markChanged(); });
    connect(sources, &CitationsPanel::changed, this, [this] { markChanged(); });
    lcFamGroup4 = documents;
    lcFamGroup5 = sources;
    lcFam->addTab(lcFamGroup1, icon({QStringLiteral("user-info"), QStringLiteral("contact-new")}, QStringLiteral("B")), {});
    lcFam->addTab(lcFamGroup4, icon({QStringLiteral("folder-pictures"), QStringLiteral("image-x-generic")}, QStringLiteral("D")), {});
    lcFam->addTab(lcFamGroup5, icon({QStringLiteral("bookmark-new"), QStringLiteral("document-properties")}, QStringLiteral("S")), {});
    fileLines = new FileLinesPanel;
    fileLines->addAsTab(lcFam);
    layout->addWidget(lcFam, 1);
    addButtonRow(layout);
}

QWidget* TfmFam::buildBasicTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("lcFamGroup1"));
    auto* layout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    cbPers1 = new PersonChoiceEdit(tab);
    cbPers1->setObjectName(QStringLiteral("cbPers1"));
    cbPers1->setSource(partnerSource(QStringLiteral("M")));
    cbPers2 = new PersonChoiceEdit(tab);
    cbPers2->setObjectName(QStringLiteral("cbPers2"));
    cbPers2->setSource(partnerSource(QStringLiteral("F")));
    for (PersonChoiceEdit* e : {cbPers1, cbPers2}) {
        // Either partner is enough: a choice clears both marks.
        connect(e, &PersonChoiceEdit::personChosen, this, [this] {
            markRequired(cbPers1, false, {});
            markRequired(cbPers2, false, {});
            markChanged();
        });
        connect(e, &QLineEdit::textEdited, this, [this] { markChanged(); });
    }
    cbType = new QComboBox(tab);
    cbType->setObjectName(QStringLiteral("cbType"));
    const auto& kinds = dmMain ? dmMain->edrepFamType.items() : QList<ui::ImageComboItem::Entry>();
    if (kinds.size() >= 2) {
        for (const auto& k : kinds)
            cbType->addItem(k.description);
    } else {
        cbType->addItem(GetUIString(LocRes::sWedding3));
        cbType->addItem(GetUIString(LocRes::sCivilMarriage));
    }
    cbType->setCurrentIndex(-1);
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
        markRequired(cbType, false, {});
        UpdateTypeCaptions();
        markChanged();
    });
    bnResn = new QToolButton(tab);
    bnResn->setObjectName(QStringLiteral("bnResn"));
    bnResn->setPopupMode(QToolButton::InstantPopup);
    pmResn = new QMenu(bnResn);
    auto* group = new QActionGroup(pmResn);
    const char* names[4] = {"bnNoResn", "bnConf", "bnLocked", "bnPrivacy"};
    for (int i = 0; i < 4; ++i) {
        bnResnItems[i] = pmResn->addAction(QString());
        bnResnItems[i]->setObjectName(QString::fromLatin1(names[i]));
        bnResnItems[i]->setCheckable(true);
        group->addAction(bnResnItems[i]);
        connect(bnResnItems[i], &QAction::triggered, this, [this, i] {
            setResn(i);
            markChanged();
        });
    }
    bnResn->setMenu(pmResn);
    lblHusb = new QLabel(tab);
    lblWife = new QLabel(tab);
    lblType = new QLabel(tab);
    form->addRow(lblHusb, cbPers1);
    form->addRow(lblWife, cbPers2);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(bnResn);
    form->addRow(lblType, typeRow);
    layout->addLayout(form);

    places = new PlaceFieldController(this, [this] { markChanged(); });

    lcFamGroup14 = new QGroupBox(tab);
    lcFamGroup14->setObjectName(QStringLiteral("lcFamGroup14"));
    auto* wedding = new QFormLayout(lcFamGroup14);
    edFamRegDate = new TcxDateEditM(lcFamGroup14);
    edFamRegDate->setObjectName(QStringLiteral("edFamRegDate"));
    edFamRegPlace = new TcxPlaceEditM(lcFamGroup14);
    edFamRegPlace->setObjectName(QStringLiteral("edFamRegPlace"));
    lblRegDate = new QLabel(lcFamGroup14);
    lblRegPlace = new QLabel(lcFamGroup14);
    wedding->addRow(lblRegDate, edFamRegDate);
    wedding->addRow(lblRegPlace, edFamRegPlace);
    layout->addWidget(lcFamGroup14);

    cbTypeRazvod = new QCheckBox(tab);
    cbTypeRazvod->setObjectName(QStringLiteral("cbTypeRazvod"));
    connect(cbTypeRazvod, &QCheckBox::toggled, this, [this] {
        UpdateTypeCaptions();
        markChanged();
    });
    layout->addWidget(cbTypeRazvod);

    lcFamGroup6 = new QGroupBox(tab);
    lcFamGroup6->setObjectName(QStringLiteral("lcFamGroup6"));
    auto* divorce = new QFormLayout(lcFamGroup6);
    edRazvodDate = new TcxDateEditM(lcFamGroup6);
    edRazvodDate->setObjectName(QStringLiteral("edRazvodDate"));
    edRazvodPlace = new TcxPlaceEditM(lcFamGroup6);
    edRazvodPlace->setObjectName(QStringLiteral("edRazvodPlace"));
    lblRazDate = new QLabel(lcFamGroup6);
    lblRazPlace = new QLabel(lcFamGroup6);
    divorce->addRow(lblRazDate, edRazvodDate);
    divorce->addRow(lblRazPlace, edRazvodPlace);
    layout->addWidget(lcFamGroup6);

    regDate = new DateField(edFamRegDate, this);
    razDate = new DateField(edRazvodDate, this);
    for (DateField* f : {regDate, razDate})
        connect(f, &DateField::modified, this, [this] { markChanged(); });
    places->attach(edFamRegPlace);
    places->attach(edRazvodPlace);

    lblNotes = new QLabel(tab);
    layout->addWidget(lblNotes);
    edNotes = new QPlainTextEdit(tab);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setLineWrapMode(mainState().WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    layout->addWidget(edNotes, 1);
    return tab;
}

void TfmFam::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    lcFam->setTabText(0, s(LocRes::sBasicData));
    lcFam->setTabText(1, s(LocRes::sFotoDocs));
    lcFam->setTabText(2, s(LocRes::sLinksSours));
    fileLines->Localize();
    lblHusb->setText(s(LocRes::sHusb));
    lblWife->setText(s(LocRes::sWife));
    lblType->setText(s(LocRes::sTypeMarriage));
    lcFamGroup14->setTitle(s(LocRes::sWedding3));
    lblRegDate->setText(s(LocRes::sDate));
    lblRegPlace->setText(s(LocRes::sPlace));
    cbTypeRazvod->setText(s(LocRes::sDivorced));
    lcFamGroup6->setTitle(s(LocRes::sDivorce));
    lblRazDate->setText(s(LocRes::sDateDivorsed));
    lblRazPlace->setText(s(LocRes::sPlaceDivorce));
    lblNotes->setText(s(LocRes::sNote));
    for (TcxDateEditM* e : {edFamRegDate, edRazvodDate})
        if (e->buttonAction())
            e->buttonAction()->setToolTip(s(LocRes::sSelectDate));
    localizeResnItems(bnResnItems);
    documents->Localize();
    sources->Localize();
}

void TfmFam::prepare(int mode, int famId)
{
    fFamId = famId;
    fMode = mode;
    if (mode == ModeNew)
        SetNewDefaults();
    else
        LoadFamily();
    UpdateTypeCaptions();
    SetMode(mode, mode == ModeNew ? GetUIString(LocRes::sNewFam)
                                  : text::Format(u"%s, [%d]", {GetUIString(LocRes::sEditFamily), fFamId}));
    resetBaseline();
}

void TfmFam::SetNewDefaults()
{
    setResn(0);
    fModified = true;
    fUserEdited = false;
}

void TfmFam::setResn(int tag)
{
    fResn = showResn(bnResn, bnResnItems, tag);
}

void TfmFam::UpdateTypeCaptions()
{
    if (const auto captions = unionCaptions(cbType->currentIndex())) {
        lcFamGroup14->setTitle(captions->group);
        lblRegDate->setText(captions->date);
        lblRegPlace->setText(captions->place);
    }
    lcFamGroup6->setVisible(cbTypeRazvod->isChecked());
}

int TfmFam::loadCoupleEvent(int evenType, DateField* field, TcxPlaceEditM* place, const QVariant& famDate,
                            const QVariant& famPlace)
{
    // A missing partner matches a missing partner: a family with one partner
    // has its wedding as that partner's event with the other side empty.
    const QVariant husband = cbPers1->personId() > 0 ? QVariant(cbPers1->personId()) : QVariant();
    const QVariant wife = cbPers2->personId() > 0 ? QVariant(cbPers2->personId()) : QVariant();
    const auto events = rel::rows(QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.DATE_ID, PE.PLACE_ID FROM PERS_EVEN AS PE "
                                                 "WHERE PE.EVEN_TYPE_ID = ? AND PE.PERS_ID IS ? AND PE.PERS_ID2 IS ? "
                                                 "ORDER BY PE.PERS_EVEN_ID"),
                                  {{{}, evenType}, {{}, husband}, {{}, wife}});
    // Two partners are one couple, whose first event is its own. One partner
    // may have several such families: the event is the one holding this
    // family's own date and place, and a family whose event is elsewhere
    // shows its own date and place.
    int evenId = 0;
    QVariant dateId = famDate, placeId = famPlace;
    for (const auto& e : events) {
        const bool own = toInt(e[1]) == toInt(famDate) && toInt(e[2]) == toInt(famPlace);
        if (own || (husband.isValid() && wife.isValid())) {
            evenId = e[0].toInt();
            dateId = e[1];
            placeId = e[2];
            break;
        }
    }
    const QSignalBlocker blockPlace(place);
    if (toInt(dateId) > 0)
        field->load(ReadDateRecord(dateId.toInt()));
    else
        field->load(std::nullopt);
    if (toInt(placeId) > 0) {
        const auto p = rel::firstRow(QStringLiteral("SELECT LONG_NAME, GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"),
                                     {{{}, placeId.toInt()}});
        if (!p.empty())
            place->setStoredPlace(placeId.toInt(), placeName(p[1], p[0]));
    }
    return evenId;
}

void TfmFam::LoadFamily()
{
    const auto f = rel::firstRow(QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID, F.TYPE_ID, F.NOTES, F.IS_RAZVOD, "
                                                "F.CREATE_DATE, F.MODIFY_DATE, F.RESN, P1.DISPLAY_NAME, P2.DISPLAY_NAME, "
                                                "F.DATE_START_ID, F.PLACE_START_ID, F.DATE_RAZ_ID, F.PLACE_RAZ_ID "
                                                "FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) "
                                                "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID WHERE F.FAM_ID = ?"),
                                 {{{}, fFamId}});
    if (f.empty())
        throw Error(QStringLiteral("The family %1 does not exist.").arg(fFamId));
    const QSignalBlocker b1(cbPers1), b2(cbPers2), b3(cbType), b4(cbTypeRazvod), b5(edNotes);
    cbPers1->setPerson(toInt(f[1], -1), f[9].toString());
    cbPers2->setPerson(toInt(f[2], -1), f[10].toString());
    // A stored partner stays; a missing one may be chosen here.
    cbPers1->setEnabled(cbPers1->personId() <= 0);
    cbPers2->setEnabled(cbPers2->personId() <= 0);
    const int type = toInt(f[3]);
    cbType->setCurrentIndex(type == 1 ? 0 : type == 2 ? 1 : -1);
    setResn(toInt(f[8]));
    cbTypeRazvod->setChecked(toInt(f[5]) != 0);
    showStoredText(edNotes, f[4].toString());
    fRegEvenType = cbType->currentIndex() == 0 ? 83 : cbType->currentIndex() == 1 ? 84 : 0;
    fRegEvenId = fRegEvenType ? loadCoupleEvent(fRegEvenType, regDate, edFamRegPlace, f[11], f[12]) : 0;
    fRazEvenId = cbTypeRazvod->isChecked() ? loadCoupleEvent(85, razDate, edRazvodPlace, f[13], f[14]) : 0;

    documents->load(fFamId);
    sources->load(fFamId);
    fileLines->load("FAM", fFamId);
    fModified = false;
}

void TfmFam::firstShow()
{
    RecordEditor::firstShow();
    Registry reg;
    if (reg.openKey(registryKey(), false)) {
        documents->setGalleryItemSize(std::clamp(reg.readInteger(QStringLiteral("GalleryItemSizeFamDoc"), 3), 1, 7));
        documents->setTypeView(reg.readInteger(QStringLiteral("FamDoc_TypeView"), 2) == 1 ? 1 : 2);
    }
    lcFam->setCurrentIndex(0);
    resetBaseline();
}

void TfmFam::storeSettings()
{
    RecordEditor::storeSettings();
    Registry reg;
    if (reg.openKey(registryKey(), true)) {
        reg.writeInteger(QStringLiteral("FamDoc_TypeView"), documents->typeView() == 1 ? 1 : 2);
        reg.writeInteger(QStringLiteral("GalleryItemSizeFamDoc"), documents->galleryItemSize());
    }
}

bool TfmFam::save()
{
    return SaveFamily();
}

bool TfmFam::checkRequired()
{
    const QString hint = GetUIString(LocRes::sRequestField);
    // A family may lack one partner (PERS1_ID or PERS2_ID null), not both.
    const bool noPartner = cbPers1->personId() <= 0 && cbPers2->personId() <= 0;
    const bool noType = cbType->currentIndex() < 0;
    markRequired(cbPers1, noPartner, hint);
    markRequired(cbPers2, noPartner, hint);
    markRequired(cbType, noType, hint);
    return !(noPartner || noType);
}

bool TfmFam::checkDuplicates(int husband, int wife)
{
    const auto found = rel::rows(QStringLiteral("SELECT F.FAM_ID, F.CREATE_DATE, P1.DISPLAY_NAME, P2.DISPLAY_NAME FROM "
                                                "(FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) "
                                                "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID "
                                                "WHERE F.PERS1_ID = ? AND F.PERS2_ID = ? ORDER BY F.FAM_ID"),
                                 {{{}, husband}, {{}, wife}});
    if (found.empty())
        return true;
    QString lines;
    for (const auto& r : found) {
        QDateTime created = QDateTime::fromString(r[1].toString(), Qt::ISODate);
        if (!created.isValid())
            created = QDateTime::fromString(r[1].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lines += QStringLiteral("● %1 - %2 (%3 %4)\n")
                     .arg(r[2].toString(), r[3].toString(), GetUIString(LocRes::sCreateDate),
                          created.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }
    lines.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    ui::Task task;
    task.caption = GetUIString(LocRes::sWarning);
    task.title = GetUIString(LocRes::sWarnFam1);
    task.text = text::Format(countedText(LocRes::sWarnFam2, static_cast<qint64>(found.size())), {static_cast<int>(found.size())});
    task.buttons = ui::Button::Yes | ui::Button::No | ui::Button::Cancel;
    task.defaultButton = ui::Button::Cancel;
    task.icon = ui::Icon::Warning;
    task.cancellable = true;
    task.expandCaption = GetUIString(LocRes::sShowFoundFam);
    task.expandedText = lines;
    // Only Yes adds the family; No and Cancel return to the editor with nothing written.
    return ui::taskDialog(task, this) == ui::Button::Yes;
}

bool TfmFam::SaveFamily()
{
    if (!checkRequired())
        return false;
    const int husband = cbPers1->personId();
    const int wife = cbPers2->personId();
    if (fMode == ModeNew && !checkDuplicates(husband, wife))
        return false;

    // What a failed save gives back: the family id and the date records.
    const int famIdBefore = fFamId;
    const int regEvenBefore = fRegEvenId, regTypeBefore = fRegEvenType, razEvenBefore = fRazEvenId;
    const TDateStruct regBefore = edFamRegDate->DateRec;
    const TDateStruct razBefore = edRazvodDate->DateRec;
    bool docsDeleted = false;
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        storeFamily(husband, wife);
        docsDeleted = std::any_of(documents->dxDocDelete.begin(), documents->dxDocDelete.end(),
                                  [](const DocumentsPanel::DeleteRow& d) { return d.DOC_ID > 0; });
        t.commit();
    } catch (const std::exception& e) {
        fFamId = famIdBefore;
        fRegEvenId = regEvenBefore;
        fRegEvenType = regTypeBefore;
        fRazEvenId = razEvenBefore;
        edFamRegDate->DateRec = regBefore;
        edRazvodDate->DateRec = razBefore;
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    // Shared lists are reopened only after the commit, so a rollback leaves no phantom rows.
    if (dmMain) {
        if (dmMain->qryFam && dmMain->qryFam->isActive())
            dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
        if (docsDeleted && dmMain->qryDoc && dmMain->qryDoc->isActive())
            dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    }
    return true;
}

void TfmFam::storeFamily(int husband, int wife)
{
    QString idText;
    const int typeIndex = cbType->currentIndex();
    const bool divorced = cbTypeRazvod->isChecked();
    const std::optional<int> regDateId = SaveDateEdit(*edFamRegDate, idText);
    const std::optional<int> regPlaceId = FindOrCreatePlace(*edFamRegPlace);
    std::optional<int> razDateId, razPlaceId;
    if (divorced) {
        razDateId = SaveDateEdit(*edRazvodDate, idText);
        razPlaceId = FindOrCreatePlace(*edRazvodPlace);
    }
    const QVariant h = husband > 0 ? QVariant(husband) : QVariant();
    const QVariant w = wife > 0 ? QVariant(wife) : QVariant();
    const QVariant type = typeIndex >= 0 ? QVariant(typeIndex + 1) : QVariant();
    const QVariant resn = fResn > 0 ? QVariant(fResn) : QVariant();
    const db::Params values = {{{}, h},
                               {{}, w},
                               {{}, type},
                               {{}, divorced ? 1 : 0},
                               {{}, resn},
                               {{}, storedOrEdited(edNotes)},
                               {{}, nullId(regDateId)},
                               {{}, nullId(regPlaceId)},
                               {{}, nullId(razDateId)},
                               {{}, nullId(razPlaceId)}};
    const bool isNew = fMode == ModeNew;
    if (isNew) {
        rel::exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN, NOTES, CREATE_DATE, "
                                 "DATE_START_ID, PLACE_START_ID, DATE_RAZ_ID, PLACE_RAZ_ID) VALUES (?, ?, ?, ?, ?, ?, now(), "
                                 "?, ?, ?, ?)"),
                  values);
        fFamId = static_cast<int>(dmMain->ADOConnection.lastInsertId());
    } else {
        db::Params p = values;
        p.emplace_back(QString(), fFamId);
        rel::exec(QStringLiteral("UPDATE FAM SET PERS1_ID = ?, PERS2_ID = ?, TYPE_ID = ?, IS_RAZVOD = ?, RESN = ?, NOTES = ?, "
                                 "MODIFY_DATE = now(), DATE_START_ID = ?, PLACE_START_ID = ?, DATE_RAZ_ID = ?, "
                                 "PLACE_RAZ_ID = ? WHERE FAM_ID = ?"),
                  p);
    }
    rel::exec(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
              {{{}, fFamId}, {{}, isNew ? 0 : 1}});

    // The new kind's event first, the other kind's second: the delete leaves
    // the shared DATES row. The events the editor loaded are written by id,
    // so that a partner added joins the family's own wedding.
    auto must = [](bool ok) {
        if (!ok)
            throw ReportedError(QStringLiteral("A couple event could not be deleted."));
    };
    const bool couple = husband > 0 && wife > 0;
    const int regType = typeIndex == 0 ? 83 : typeIndex == 1 ? 84 : 0;
    if (regType) {
        const OptionalId loaded = fRegEvenType == regType && fRegEvenId > 0 ? OptionalId(fRegEvenId) : std::nullopt;
        const int ev = SetFamilyCoupleEvent(regType, loaded, husband, wife, regDateId, regPlaceId);
        if (!isNew && fRegEvenId > 0 && fRegEvenType != regType)
            must(relationEditors().DeleteEvenPers(fRegEvenId, false));
        else if (!isNew && couple)
            must(regType == 83 ? DeleteCivilMarriageEvent(husband, wife) : DeleteMarriageEvent(husband, wife));
        fRegEvenId = ev;
        fRegEvenType = regType;
    }
    if (divorced) {
        fRazEvenId = SetFamilyCoupleEvent(85, fRazEvenId > 0 ? OptionalId(fRazEvenId) : std::nullopt, husband, wife,
                                          razDateId, razPlaceId);
    } else if (!isNew) {
        if (fRazEvenId > 0)
            must(relationEditors().DeleteEvenPers(fRazEvenId, false));
        else if (couple)
            must(DeleteDivorceEvent(husband, wife));
        fRazEvenId = 0;
    }

    documents->save(fFamId, isNew);
    sources->save(fFamId, isNew);
}

} // namespace kl
