/*
 * Runs the families page, where one family model feeds a table and a card list that share a
 * selection, and one details panel moves between the two layouts. A change of the current row
 * leads to dsFamDataChange(), which points the document and citation queries at the family, reads
 * its panel data and hands them to apply(). The commands open an editor or change the data
 * directly, then reload the model and force the panel to be rebuilt, because the family id may be
 * unchanged while its contents are not. Related lists of the main window are reloaded afterwards.
 */
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PhotoRowHeights.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/PersonEvents.h"
#include "database/panels/Favourites.h"
#include "database/panels/PersonPanel.h"
#include "database/panels/Unlink.h"
#include "database/TdmMain.h"
#include "database/panels/FamilyPanel.h"
#include "database/relations/RelationEditors.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/CitationsBox.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/FamilyChildCommands.h"
#include "mainwindow/pages/FamilyChildrenModel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/image/DataImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Picture.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

constexpr int kCardW = 96;
constexpr int kCardH = 128;

// Plain text format keeps stored names and places from being read as markup. The Tag property
// starts at 0, meaning no linked record, until apply() sets it on the labels that use it.
QLabel* dataLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setProperty("Tag", 0);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The order of the steps matters. setModel() comes first because the card list and connectPage()
// use the grid's selection model, which it creates. The partner, facts and list builders need
// famDetails, and localize() runs last because it writes to labels, menu actions and the child
// commands made by the steps before it.
FamiliesPage::FamiliesPage(TfmMain& main, QTableView* grid, QWidget* panel, QWidget* cardSheet)
    : QObject(&main), main_(main)
{
    grdFam = grid;
    lcFam = panel;
    model_ = new FamiliesModel(this);
    grdFam->setModel(model_);
    grdFam->setSortingEnabled(true);
    grdFam->horizontalHeader()->setSortIndicatorShown(true);
    grdFam->setIconSize(QSize(24, 32));
    // Rows with a partner's picture grow to it; the others keep the grid's height.
    new PhotoRowHeights(grdFam, model_, [&main] { return main.settings.mCurrentPhotoZoom; });

    auto* host = new QHBoxLayout(panel);
    host->setContentsMargins(4, 4, 4, 4);
    famDetails = new QWidget(panel);
    famDetails->setObjectName(QStringLiteral("lcFamDetails"));
    host->addWidget(famDetails, 3);
    // The couple and the family's facts above; the children and the citations
    // below, where the lists get the panel's width.
    auto* column = new QVBoxLayout(famDetails);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    column->addLayout(row);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(12);
    column->addLayout(lists, 1);
    buildPartner(row, false);
    buildPartner(row, true);
    buildFamilyFacts(row);
    buildChildrenAndCitations(lists);
    buildCardLayout(cardSheet);
    connectPage();
    buildFamilyMenu();
    localize();
}

// Builds one partner's block and stores its widgets in the husband or wife members. The wife flag
// is copied into the click handler, so both blocks share this code and bnGotoPersClick().
void FamiliesPage::buildPartner(QHBoxLayout* row, bool wife)
{
    auto* box = new QWidget(famDetails);
    box->setObjectName(QString::fromLatin1(wife ? "lcFamWifeGroup" : "lcFamHusbGroup"));
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    QLabel* img = new QLabel(box);
    img->setObjectName(QString::fromLatin1(wife ? "imgWifeCard" : "imgHusbCard"));
    img->setFixedSize(kCardW, kCardH);
    img->setFrameShape(QFrame::StyledPanel);
    img->setAlignment(Qt::AlignCenter);
    // The picture spans four grid rows; the empty fourth row takes the spare height and keeps the
    // three text lines together at the top.
    g->addWidget(img, 0, 0, 4, 1, Qt::AlignTop);
    QLabel* name = dataLabel(box, wife ? "lblWifeCard" : "lblHusbCard");
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    g->addWidget(name, 0, 1);
    auto* go = new QToolButton(box);
    go->setObjectName(QString::fromLatin1(wife ? "bnGotoPersWife" : "bnGotoPersHusb"));
    go->setIcon(ui::fromTheme({QStringLiteral("go-jump"), QStringLiteral("go-next")}));
    go->setAutoRaise(true);
    g->addWidget(go, 0, 2);
    QLabel* life = dataLabel(box, wife ? "lblWifeBirthCard" : "lblHusbBirthCard");
    g->addWidget(life, 1, 1, 1, 2);
    QLabel* age = dataLabel(box, wife ? "lblWifeAgeCard" : "lblHusbAgeCard");
    g->addWidget(age, 2, 1, 1, 2);
    g->setRowStretch(3, 1);
    g->setColumnStretch(1, 1);
    row->addWidget(box, 1);
    connect(go, &QToolButton::clicked, this, [this, wife] { bnGotoPersClick(wife); });
    (wife ? imgWifeCard : imgHusbCard) = img;
    (wife ? lblWifeCard : lblHusbCard) = name;
    (wife ? bnGotoPersWife : bnGotoPersHusb) = go;
    (wife ? lblWifeBirthCard : lblHusbBirthCard) = life;
    (wife ? lblWifeAgeCard : lblHusbAgeCard) = age;
}

// The date and place labels are passed to the lambda as references to pointers, so it fills the
// page's members as well as returning the row's container.
void FamiliesPage::buildFamilyFacts(QHBoxLayout* row)
{
    auto* facts = new QWidget(famDetails);
    auto* form = new QFormLayout(facts);
    form->setContentsMargins(0, 0, 0, 0);
    lblFamType = dataLabel(facts, "lblFamType");
    lblFamTypeCaption = new QLabel(facts);
    form->addRow(lblFamTypeCaption, lblFamType);
    auto pair = [facts](QLabel*& date, QLabel*& place, const char* d, const char* p, const char* item) {
        auto* w = new QWidget(facts);
        w->setObjectName(QString::fromLatin1(item));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        date = dataLabel(w, d);
        place = dataLabel(w, p);
        // One line each: a wrapped place would be cut by the row's height.
        date->setWordWrap(false);
        place->setWordWrap(false);
        h->addWidget(date);
        h->addWidget(place, 1);
        return w;
    };
    QWidget* reg = pair(lblFamRegDate, lblFamRegPlace, "lblFamRegDate", "lblFamRegPlace", "lcFamItem9");
    lblFamRegCaption = new QLabel(facts);
    form->addRow(lblFamRegCaption, reg);
    lcFamItem11 = pair(lblFamDivDate, lblFamDivPlace, "lblFamDivDate", "lblFamDivPlace", "lcFamItem11");
    lblFamDivCaption = new QLabel(facts);
    form->addRow(lblFamDivCaption, lcFamItem11);
    // Both members name the same widget, so hiding either one hides the whole divorce row's
    // contents.
    lcFamItem12 = lcFamItem11;
    for (QLabel* caption : {lblFamRegCaption, lblFamDivCaption}) {
        caption->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal; eventFilter() turns a mouse release on these two
        // captions into opening the event.
        caption->installEventFilter(this);
    }
    row->addWidget(facts, 1);
}

void FamiliesPage::buildChildrenAndCitations(QHBoxLayout* lists)
{
    auto* kids = new QWidget(famDetails);
    auto* kidsCol = new QVBoxLayout(kids);
    kidsCol->setContentsMargins(0, 0, 0, 0);
    lblFamChildren = new QLabel(kids);
    lblFamChildren->setObjectName(QStringLiteral("lblFamChildren"));
    kidsCol->addWidget(lblFamChildren);
    grdFamChldDBTableView1 = new QTableView(kids);
    grdFamChldDBTableView1->setObjectName(QStringLiteral("grdFamChldDBTableView1"));
    grdFamChldDBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFamChldDBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFamChldDBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFamChldDBTableView1->verticalHeader()->hide();
    grdFamChldDBTableView1->horizontalHeader()->setSectionsMovable(true);
    grdFamChldDBTableView1->horizontalHeader()->setStretchLastSection(true);
    grdFamChldDBTableView1->setIconSize(QSize(24, 32));
    // Without the data module there is no children model, no citations box and no citations label,
    // which is why other methods test these pointers before using them.
    if (dmMain) {
        childrenModel = new FamilyChildrenModel(dmMain->qryFamChild, this);
        grdFamChldDBTableView1->setModel(childrenModel);
        childrenModel->bindView(grdFamChldDBTableView1);
        sizeChildColumns();
    }
    kidsCol->addWidget(grdFamChldDBTableView1);
    lists->addWidget(kids, 3);
    if (dmMain) {
        auto* sources = new QWidget(famDetails);
        auto* sourCol = new QVBoxLayout(sources);
        sourCol->setContentsMargins(0, 0, 0, 0);
        lblFamSour = new QLabel(sources);
        lblFamSour->setObjectName(QStringLiteral("lblFamSour"));
        sourCol->addWidget(lblFamSour);
        famCitations = new CitationsBox(CitationOwner::Family, dmMain->qryFamSour, QStringLiteral("Fam"),
                                        QStringLiteral("grdFamSourDBTableView1"), [this] { return currentId(); }, sources);
        sourCol->addWidget(famCitations, 1);
        lists->addWidget(sources, 2);
    }
    // With this policy the view builds its context menu from the actions added to it, in the order
    // they were added.
    grdFamChldDBTableView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* unlinkChild = new QAction(GetUIString(sUnLink), grdFamChldDBTableView1);
    unlinkChild->setObjectName(QStringLiteral("bnFamUnlinkChild"));
    grdFamChldDBTableView1->addAction(unlinkChild);
    main_.registerAction(unlinkChild);
    // The zero timer runs the command from the event loop once the signal has been delivered, so
    // its dialog and reload do not run inside the menu's own handling. The page is the timer's
    // context object, so a pending call is dropped if the page is destroyed.
    connect(unlinkChild, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { bnFamUnlinkChildClick(); }); });
    childCommands_ = new FamilyChildCommands(main_, *this);
    childCommands_->build();
    // A view without a model has no selection model, so the connection is made only when the
    // children model exists.
    if (childrenModel)
        connect(grdFamChldDBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { childCommands_->update(); });
    connect(grdFamChldDBTableView1, &QTableView::doubleClicked, this,
            [this] { QTimer::singleShot(0, this, [this] { bnFamChildEditClick(); }); });
}

// The card layout.
void FamiliesPage::buildCardLayout(QWidget* cardSheet)
{
    // The card sheet's list shows the same model as the table. Its container for the details gets
    // an empty layout here, which moveFamDetails() later fills.
    auto* cardRow = new QHBoxLayout(cardSheet);
    cardRow->setContentsMargins(0, 0, 0, 0);
    grdFam2 = new QListView(cardSheet);
    grdFam2->setObjectName(QStringLiteral("grdFam2"));
    grdFam2->setModel(model_);
    // Column 1 is DISPLAY_NAME1, so a family is listed under its first partner's name.
    grdFam2->setModelColumn(1);
    // Sharing the selection model gives both views one current family, so a click in either one
    // updates the panel through the same connection. It must follow setModel(), which would
    // otherwise install a separate selection model again.
    grdFam2->setSelectionModel(grdFam->selectionModel());
    cardRow->addWidget(grdFam2, 2);
    lcFamCard = new QWidget(cardSheet);
    lcFamCard->setObjectName(QStringLiteral("lcFamCard"));
    new QVBoxLayout(lcFamCard);
    cardRow->addWidget(lcFamCard, 3);
}

void FamiliesPage::connectPage()
{
    connect(grdFam->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsFamDataChange(); });
    connect(grdFam, &QTableView::doubleClicked, this, [this] { bnEditFamClick(); });
    // A model reset clears the current index, so the family id is saved before it and looked up
    // again after it. If family 57 moves from row 3 to row 40, locate(57) makes row 40 current.
    // With no saved id, or one no longer listed, the first row is taken. The shared pointer lets
    // both handlers use one value that outlives this method.
    auto keep = std::make_shared<int>(-1);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, keep] { *keep = currentId(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this, keep] {
        if ((*keep <= 0 || !locate(*keep)) && model_->rowCount() > 0)
            grdFam->setCurrentIndex(model_->index(0, 0));
    });
    // Wraps a page method so that it runs from the event loop after the action's signal has
    // finished, not inside the menu or toolbar that triggered it.
    auto queued = [this](void (FamiliesPage::*fn)()) {
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { (this->*fn)(); }); };
    };
    connect(main_.action(QStringLiteral("bnNewFam")), &QAction::triggered, this, queued(&FamiliesPage::bnNewFamClick));
    connect(main_.action(QStringLiteral("bnEditFam")), &QAction::triggered, this, queued(&FamiliesPage::bnEditFamClick));
    connect(main_.action(QStringLiteral("bnDelFam")), &QAction::triggered, this, queued(&FamiliesPage::bnDelFamClick));
    connect(main_.action(QStringLiteral("bnFamAddFavorit")), &QAction::triggered, this,
            queued(&FamiliesPage::bnFamAddFavoritClick));
}

void FamiliesPage::buildFamilyMenu()
{
    // The list's popup shows these first: favourites, then to a partner's card.
    grdFam->addAction(main_.action(QStringLiteral("bnFamAddFavorit")));
    for (bool wife : {false, true}) {
        // These menu actions do the same as the arrow buttons in the partner blocks; apply()
        // enables or disables both together.
        auto* go = new QAction(grdFam);
        go->setObjectName(QString::fromLatin1(wife ? "bnGotoWifeCard" : "bnGotoHusbCard"));
        main_.registerAction(go);
        grdFam->addAction(go);
        connect(go, &QAction::triggered, this,
                [this, wife] { QTimer::singleShot(0, this, [this, wife] { bnGotoPersClick(wife); }); });
        (wife ? gotoWifeCard_ : gotoHusbCard_) = go;
    }
    auto* sep = new QAction(grdFam);
    sep->setSeparator(true);
    grdFam->addAction(sep);
}

FamiliesPage::~FamiliesPage() = default;

void FamiliesPage::bnFamNewSonRClick(int tag)
{
    childCommands_->bnFamNewSonRClick(tag);
}

void FamiliesPage::bnFamSelectSonRClick(int tag)
{
    childCommands_->bnFamSelectSonRClick(tag);
}

void FamiliesPage::bnFamChildEditClick()
{
    childCommands_->bnFamChildEditClick();
}

void FamiliesPage::bnFamDelChildClick()
{
    childCommands_->bnFamDelChildClick();
}

// The event type is tested first because the cast to QMouseEvent is valid only for mouse events.
// The release is passed on rather than consumed, and the command itself waits for the event loop.
bool FamiliesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && (watched == lblFamRegCaption || watched == lblFamDivCaption)) {
        const int tag = watched == lblFamRegCaption ? 1 : 2;
        QTimer::singleShot(0, this, [this, tag] { lcFamCardItem8CaptionClick(tag); });
    }
    return QObject::eventFilter(watched, event);
}

// Opens the couple's event behind a clicked caption: tag 1 is the wedding and tag 2 the divorce.
// Nothing happens without an event editor, a current family or a matching event.
void FamiliesPage::lcFamCardItem8CaptionClick(int tag)
{
    const EditorHost& h = mainHooks().editors;
    const int fam = currentId();
    if (!h.ShowEvenPers || fam <= 0 || !dmMain)
        return;
    db::Connection& c = dmMain->ADOConnection;
    const int type = tag == 2 ? 85 : 83;
    // A family with a missing partner has no couple event to find.
    const int eventId = c.scalar(QStringLiteral("SELECT E.PERS_EVEN_ID FROM PERS_EVEN E JOIN FAM F ON F.FAM_ID = ? "
                                                "WHERE E.EVEN_TYPE_ID = ? AND E.PERS_ID = F.PERS1_ID AND E.PERS_ID2 = F.PERS2_ID "
                                                "AND F.PERS1_ID > 0 AND F.PERS2_ID > 0 ORDER BY E.PERS_EVEN_ID"),
                                 {{{}, fam}, {{}, type}})
                            .toInt();
    if (eventId <= 0)
        return;
    int id = eventId;
    // A false result means that nothing needs reloading, so the lists and the selection stay as
    // they are.
    if (!h.ShowEvenPers(1, type, -1, id, -1, -1))
        return;
    ui::WaitScope wait;
    refreshFamilies(fam);
    main_.reloadList(MainView::NavGroup::Even, -1);
    // The persons list is reloaded only if its current person is one of this family's partners;
    // the count is then above zero.
    const int pers = main_.persPage ? main_.persPage->currentId() : -1;
    if (pers > 0 && c.scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = ? AND (PERS1_ID = ? OR PERS2_ID = ?)"),
                             {{{}, fam}, {{}, pers}, {{}, pers}})
                        .toInt() > 0)
        main_.reloadList(MainView::NavGroup::Pers, pers);
}

// Sets the page's captions again after a language change and once from the constructor. The
// citations label, the children model and the citations box may be null; the other widgets must
// exist by now.
void FamiliesPage::localize()
{
    model_->localize();
    lblFamTypeCaption->setText(GetUIString(sType) + QLatin1Char(':'));
    captionWedding();
    lblFamDivCaption->setText(GetUIString(sDivorce) + QLatin1Char(':'));
    if (lblFamSour)
        lblFamSour->setText(GetUIString(sSours) + QLatin1Char(':'));
    lblFamChildren->setText(GetUIString(sChildren) + QLatin1Char(':'));
    gotoHusbCard_->setText(GetUIString(sGotoHusbCard));
    gotoWifeCard_->setText(GetUIString(sGotoWifeCard));
    if (childrenModel)
        childrenModel->localize();
    if (famCitations)
        famCitations->localize();
    childCommands_->localize();
}

// Chooses the caption from the texts now in the two wedding labels, so it has to run after they
// are filled. With an empty date and a filled place it names the place; otherwise, also when both
// are empty, it names the date.
void FamiliesPage::captionWedding()
{
    // A place without a date is not called a date.
    const bool placeOnly = lblFamRegDate->text().isEmpty() && !lblFamRegPlace->text().isEmpty();
    lblFamRegCaption->setText(GetUIString(placeOnly ? sPlaceWedding : sDateWedding) + QLatin1Char(':'));
}

// Does nothing if the list is already open or no project connection is open, so it can be called
// at each page change.
void FamiliesPage::open()
{
    if (model_->isOpen() || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    ui::WaitScope wait;
    model_->open(&dmMain->ADOConnection);
    // Widths that show whole names, dates and captions.
    const QFontMetrics fm(grdFam->font());
    const int date = fm.horizontalAdvance(QStringLiteral("00.00.00000")) + 16;
    const std::pair<const char*, int> widths[] = {
        {"FAM_ID", fm.horizontalAdvance(QStringLiteral("0000000")) + 16}, {"DISPLAY_NAME1", 220}, {"DATE_ID1", date},
        {"IMAGE_FOTO1", 56}, {"DISPLAY_NAME2", 220}, {"DATE_ID2", date}, {"IMAGE_FOTO2", 56}, {"TYPE_ID", 170},
        {"DATE_START_ID", date}, {"IS_RAZVOD", 80}, {"DATE_RAZ_ID", date}, {"FAVORITE", 80}};
    for (const auto& [field, width] : widths) {
        const int c = model_->columnOfField(QString::fromLatin1(field));
        const QString caption = model_->headerData(c, Qt::Horizontal).toString();
        // A column is never narrower than its caption plus 24 pixels: a picture column set to 56
        // whose caption measures 50 becomes 74.
        grdFam->setColumnWidth(c, qMax(width, fm.horizontalAdvance(caption) + 24));
    }
    grdFam->horizontalHeader()->setStretchLastSection(true);
    if (model_->rowCount() > 0 && !grdFam->currentIndex().isValid())
        grdFam->setCurrentIndex(model_->index(0, 0));
    // Forced because an empty list causes no row change, and the panel would keep its former
    // contents.
    dsFamDataChange(true);
}

void FamiliesPage::close()
{
    // Forgets the family last shown, so that reopening on the same id builds the panel again.
    handled_ = -1;
    model_->close();
}

int FamiliesPage::currentRow() const
{
    const QModelIndex i = grdFam->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The key of the current row, or -1 when no row is current.
int FamiliesPage::currentId() const
{
    const int row = currentRow();
    return row >= 0 ? model_->keyAt(row) : -1;
}

// Makes the family current and centres it. Changing the row also updates the panel through the
// selection signal. False means that the list does not hold the family and the selection is
// untouched.
bool FamiliesPage::locate(int famId)
{
    const int row = model_->rowOfKey(famId);
    if (row < 0)
        return false;
    grdFam->setCurrentIndex(model_->index(row, 0));
    grdFam->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
    return true;
}

// Reloads the list and returns to the given family, or to the current one when famId is not
// positive. Both the id and the row are read before the reload, since the row is the fallback when
// the family is gone.
void FamiliesPage::refreshFamilies(int famId)
{
    if (!model_->isOpen())
        return;
    const int keepId = famId > 0 ? famId : currentId();
    const int row = currentRow();
    if (dmMain)
        dmMain->qryFamDoc->setParam(QStringLiteral("FAM_ID"), QVariant());
    model_->reload();
    if (!locate(keepId) && model_->rowCount() > 0) {
        // Stays near the old position. If row 9 was the last of ten and nine rows remain, qBound
        // gives 8; a former row of -1 gives 0.
        const int r = qBound(0, row, model_->rowCount() - 1);
        grdFam->setCurrentIndex(model_->index(r, 0));
    }
    dsFamDataChange(true);
}

// Brings the panel in line with the current family. The work is skipped only when the document
// query's key and handled_ both already equal the current id, so a caller that changed the
// family's data must pass force.
void FamiliesPage::dsFamDataChange(bool force)
{
    if (!dmMain || !model_->isOpen())
        return;
    const int id = currentId();
    // The family documents' key is the family the panel shows.
    const QVariant shown = dmMain->qryFamDoc->param(QStringLiteral("FAM_ID"));
    if (!force && !shown.isNull() && shown.toInt() == id && handled_ == id)
        return;
    main_.setNavGroupCaption(MainView::NavGroup::Fam, navGroupCaption(GetUIString(sFamilies), model_->totalCount()));
    handled_ = id;
    dmMain->qryFamDoc->setParam(QStringLiteral("FAM_ID"), id);
    // The query is closed before its key changes and is reopened only for a real family; otherwise
    // it stays closed with a null key. The disable and enable calls must stay paired around this.
    db::Query* sour = dmMain->qryFamSour;
    sour->disableControls();
    sour->close();
    sour->setParam(QStringLiteral("FAM_ID"), id > 0 ? QVariant(id) : QVariant());
    if (id > 0)
        sour->open();
    sour->enableControls();
    if (famCitations)
        famCitations->updateCommands();
    // Without a current family an empty record goes through the same path, so apply() also serves
    // to clear the panel.
    const FamPanel p = id > 0 ? ReadFamPanel(*dmMain, id) : FamPanel{};
    apply(p);
}

// Writes one family's data, or an empty record, into the panel, the commands and the header. It
// expects dmMain to be set, which dsFamDataChange() checks before calling it.
void FamiliesPage::apply(const FamPanel& p)
{
    // The label's Tag holds the partner's person id, or 0 for none, and bnGotoPersClick() reads it
    // to know where to go.
    lblHusbCard->setProperty("Tag", p.husband.persId > 0 ? p.husband.persId : 0);
    lblWifeCard->setProperty("Tag", p.wife.persId > 0 ? p.wife.persId : 0);
    bnGotoPersHusb->setEnabled(p.husband.persId > 0);
    bnGotoPersWife->setEnabled(p.wife.persId > 0);
    gotoHusbCard_->setEnabled(p.husband.persId > 0);
    gotoWifeCard_->setEnabled(p.wife.persId > 0);
    lcFamItem11->setVisible(p.divorced);
    lblFamDivCaption->setVisible(p.divorced);
    // The same action adds and removes, so its text and its data value, 1 for a favourite and 0
    // otherwise, follow the family's state.
    if (QAction* fav = main_.action(QStringLiteral("bnFamAddFavorit"))) {
        fav->setText(GetUIString(p.favorite ? sDelFromFavorite : sAddInFavorite));
        fav->setData(p.favorite ? 1 : 0);
    }
    // The header line is shared with the other pages, so it is written only while the families
    // page is in front.
    if (main_.pcMain->currentIndex() == TfmMain::pgFam)
        ui::setDataText(main_.lblHeader2, p.found ? p.header : QString());
    EditorHost& host = mainHooks().editors;
    // A new family needs just the editor hook, editing needs the hook and a family, and deleting
    // or marking needs just a family.
    main_.action(QStringLiteral("bnNewFam"))->setEnabled(static_cast<bool>(host.ShowFam));
    main_.action(QStringLiteral("bnEditFam"))->setEnabled(host.ShowFam && p.found);
    main_.action(QStringLiteral("bnDelFam"))->setEnabled(p.found);
    main_.action(QStringLiteral("bnFamAddFavorit"))->setEnabled(p.found);
    const QString none = QLatin1Char('<') + GetUIString(sSpouse1NotAsgnd) + QLatin1Char('>');
    ui::setDataText(lblHusbCard, p.husband.persId > 0 ? p.husband.name : none);
    ui::setDataText(lblWifeCard, p.wife.persId > 0 ? p.wife.name
                                                   : QLatin1Char('<') + GetUIString(sSpouse2NotAsgnd) + QLatin1Char('>'));
    ui::setDataText(lblHusbBirthCard, p.husband.lifeLine.trimmed());
    ui::setDataText(lblWifeBirthCard, p.wife.lifeLine.trimmed());
    ui::setDataText(lblHusbAgeCard, p.husband.ageLine);
    ui::setDataText(lblWifeAgeCard, p.wife.ageLine);
    ui::setDataText(lblFamType, p.found ? GetEditRepoDescription(dmMain->edrepFamType, p.typeId) : QString());
    ui::setDataText(lblFamRegDate, p.regDate.text);
    ui::setDataText(lblFamRegPlace, p.regPlace.text);
    lblFamRegPlace->setProperty("Tag", p.regPlace.tag);
    // Placed after the wedding date and place have been set, since the caption is chosen from
    // those texts.
    captionWedding();
    ui::setDataText(lblFamDivDate, p.divDate.text);
    ui::setDataText(lblFamDivPlace, p.divPlace.text);
    lblFamDivPlace->setProperty("Tag", p.divPlace.tag);
    fillChildren(p.found ? p.famId : -1);
    // The notes field is looked up by name in the main window and is skipped if it is not there.
    if (auto* ed = main_.findChild<QPlainTextEdit*>(QStringLiteral("edFamNotes")))
        ed->setPlainText(p.notes);
    setPortrait(imgHusbCard, p.husband.persId, p.husband.hasPhoto, false, p.husband.isLife, p.husband.age,
                p.husband.lifeTime);
    setPortrait(imgWifeCard, p.wife.persId, p.wife.hasPhoto, true, p.wife.isLife, p.wife.age, p.wife.lifeTime);
}

// Shows the stored picture, or a silhouette when there is none or when its bytes cannot be
// decoded. The silhouette property records which resource is shown and is empty for a real
// picture.
void FamiliesPage::setPortrait(QLabel* img, int persId, bool hasPhoto, bool female, bool isLife, const QVariant& age,
                               const QVariant& lifeTime)
{
    QPixmap pm;
    if (hasPhoto && persId > 0) {
        db::Statement st(dmMain->ADOConnection, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, persId);
        if (st.step())
            pm = QPixmap::fromImage(image::decodeDataImage(st.blob(0)));
    }
    if (pm.isNull()) {
        const ui::Picture& pic = SilhouetteFor(*dmMain, QString::fromLatin1(female ? "F" : "M"), isLife, age, lifeTime);
        pm = pic.pixmap();
        img->setProperty("silhouette", pic.resource());
    } else {
        img->setProperty("silhouette", QString());
    }
    // Fits the picture into 92 by 124 pixels, leaving room for the frame, without distorting it:
    // 400 by 800 becomes 62 by 124.
    img->setPixmap(pm.scaled(kCardW - 4, kCardH - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// There is a single details widget for both layouts, so it is moved rather than copied, and a call
// for the layout it is already in returns at once.
void FamiliesPage::moveFamDetails(bool toCard)
{
    QWidget* into = toCard ? lcFamCard : lcFam;
    if (famDetails->parentWidget() == into)
        return;
    famDetails->setParent(into);
    into->layout()->addWidget(famDetails);
    // Changing a widget's parent hides it, so it has to be shown again explicitly.
    famDetails->show();
}

void FamiliesPage::bnNewFamClick()
{
    EditorHost& host = mainHooks().editors;
    if (!host.ShowFam || !model_->isOpen())
        return;
    // If the id is still -1 after the editor succeeds, refreshFamilies() keeps the family that was
    // current.
    int id = -1;
    if (!host.ShowFam(0, id))
        return;
    refreshFamilies(id);
    main_.reloadList(MainView::NavGroup::Pers, -1);
}

void FamiliesPage::bnEditFamClick()
{
    EditorHost& host = mainHooks().editors;
    int id = currentId();
    if (!host.ShowFam || id < 0)
        return;
    if (!host.ShowFam(1, id))
        return;
    refreshFamilies(id);
    main_.reloadList(MainView::NavGroup::Pers, -1);
}

// Asks with both partners' names and with No as the default button, then deletes and selects a
// neighbouring row. A refused question or a failed deletion leaves the list unchanged.
void FamiliesPage::bnDelFamClick()
{
    const int id = currentId();
    if (id < 0 || !dmMain)
        return;
    const int row0 = currentRow();
    const QString question = formatText(GetUIString(sWarnDelFamily),
                                        {model_->value(row0, QStringLiteral("DISPLAY_NAME1")).toString(),
                                         model_->value(row0, QStringLiteral("DISPLAY_NAME2")).toString()});
    if (ui::messageBox(question, GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                       ui::Button::No)
        != ui::Button::Yes)
        return;
    if (!relationEditors().DeleteFam(id, true))
        return;
    const int row = currentRow();
    dmMain->qryPersAll->close();
    dmMain->qryFamDoc->setParam(QStringLiteral("FAM_ID"), QVariant());
    model_->reload();
    // The deleted id cannot be found again, so the old row number is used, limited to the rows
    // left: after deleting the last of five, row 4 becomes row 3. An empty list leaves nothing to
    // select, and the forced update below clears the panel.
    if (model_->rowCount() > 0)
        grdFam->setCurrentIndex(model_->index(qBound(0, row, model_->rowCount() - 1), 0));
    dsFamDataChange(true);
    main_.reloadList(MainView::NavGroup::Pers, -1);
}

// Shows the partner whose id apply() stored in the name label; 0 means no partner and does
// nothing.
void FamiliesPage::bnGotoPersClick(bool wife)
{
    const int pers = (wife ? lblWifeCard : lblHusbCard)->property("Tag").toInt();
    if (pers <= 0)
        return;
    main_.SwitchMainPage(TfmMain::pgPers);
    main_.persPage->locate(pers);
}

} // namespace kl

namespace kl {

// Reloads the children for a family, or leaves the query closed with a null key when famId is not
// positive.
void FamiliesPage::fillChildren(int famId)
{
    if (!childrenModel)
        return;
    db::Query* q = dmMain->qryFamChild;
    q->close();
    q->setParam(QStringLiteral("FAM_ID"), famId > 0 ? QVariant(famId) : QVariant());
    if (famId > 0) {
        q->open();
        q->first();
    }
    if (childrenModel->rowCount() > 0)
        grdFamChldDBTableView1->setCurrentIndex(childrenModel->index(0, 0));
    // Called explicitly because the selection signal does not fire when the current row has not
    // changed, for instance with no children before and after.
    childCommands_->update();
}

// The extra bound check rejects an index beyond the rows the model now has; -1 means that no child
// is current.
int FamiliesPage::currentChildRow() const
{
    const QModelIndex i = grdFamChldDBTableView1->currentIndex();
    return i.isValid() && childrenModel && i.row() < childrenModel->rowCount() ? i.row() : -1;
}

// Needs the model attached to the view, because the header has no sections to resize before that.
// Fields and header sections share their numbering.
void FamiliesPage::sizeChildColumns()
{
    // Widths from the captions and the dates they hold; the notes take the rest.
    QHeaderView* h = grdFamChldDBTableView1->horizontalHeader();
    const QFontMetrics header(h->font());
    const QFontMetrics cells(grdFamChldDBTableView1->font());
    const QStringList fields = FamilyChildrenModel::fields();
    for (int c = 0; c < fields.size(); ++c) {
        const QString& f = fields.at(c);
        int content = 40;
        if (f == QLatin1String("CHILD_NAME"))
            content = cells.horizontalAdvance(QStringLiteral("Alexandra Konstantinovna")) + 12;
        else if (f.endsWith(QLatin1String("_DATE_ID")))
            content = cells.horizontalAdvance(QStringLiteral("abt 00.00.0000")) + 12;
        else if (f == QLatin1String("TYPE_ID"))
            content = qMax(cells.horizontalAdvance(GetUIString(sNativeChild)),
                           cells.horizontalAdvance(GetUIString(sAdopChild))) + 12;
        // The wider of content and caption wins: with a content width of 40 and a caption of 60
        // pixels the column gets 84.
        h->resizeSection(c, qMax(content, header.horizontalAdvance(childrenModel->headerData(c, Qt::Horizontal).toString()) + 24));
    }
}

void FamiliesPage::bnFamUnlinkChildClick()
{
    const int row = currentChildRow();
    if (row < 0 || !dmMain)
        return;
    // The question is asked through a callback, so UnlinkFamChild() supplies its wording and this
    // page shows it. Any result other than Done ends here without a reload.
    const UnlinkResult r = UnlinkFamChild(*dmMain, childrenModel->childId(row), [this](const QString& q) {
        return ui::messageBox(q, GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                              ui::Button::None, &main_)
            == ui::Button::Yes;
    });
    if (r != UnlinkResult::Done)
        return;
    refreshFamilies(currentId());
    main_.reloadList(MainView::NavGroup::Pers, -1);
}

} // namespace kl

namespace kl {

void FamiliesPage::bnFamAddFavoritClick()
{
    const int id = currentId();
    if (id < 0 || !dmMain)
        return;
    // Passes the favourites tree's current entry, or -1 if there is no tree. The reload that
    // follows updates the bold row and, through apply(), the text of the menu command.
    ToggleFavorite(*dmMain, FavKind::Fam, id, main_.tlFavFam ? main_.tlFavFam->currentFavId() : -1);
    refreshFamilies(id);
    if (main_.tlFavFam)
        main_.tlFavFam->reload();
}

} // namespace kl
