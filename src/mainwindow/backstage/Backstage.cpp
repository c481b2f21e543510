/*
 * Builds the full-page menu of the main window and serves its commands: opening, creating,
 * deleting and describing projects, the author's form and the statistics. The constructor builds
 * all pages, connects them and fills in the captions last. Entering the page runs the popup, which
 * hides the navigation and refreshes the lists from the master database; leaving it runs the
 * close-up, which puts the window back. Gallery items carry their project ID under Qt::UserRole,
 * and clicks pass it on to the window's own opening routine. The author and the statistics come
 * from the open project's database, and the statistics are kept until the close-up.
 */
#include "mainwindow/backstage/Backstage.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "database/newproject/TfmNewProj.h"
#include "database/projects/ProjectDelete.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/BackstageHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/backstage/ShellCommands.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ini/IniFile.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/core/Paths.h"
#include "platform/image/DataImage.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kl {

namespace {

// GalleryDelegate::paint reads this role by its number, Qt::UserRole + 1, so a change here has to
// be made there too. Qt::UserRole itself holds the project ID.
constexpr int kRoleDescription = Qt::UserRole + 1; // as the recent list stores it
constexpr int kRoleImage = Qt::UserRole + 2;
constexpr int kRolePinned = Qt::UserRole + 3;

// This array and the two below run in parallel, 13 entries each: index 6 is PHONE1, edSubmPhone1
// and the first sPhone. The SELECT in bnAuthorClick lists the columns in the same order, and
// localize numbers the captions 6 to 8, so a field added or moved must be changed in all these
// places.
const char* const kSubmColumns[] = {"SUBM_NAME", "ADDRESS", "CITY",  "STATE", "POST",  "COUNTRY", "PHONE1",
                                    "PHONE2",    "PHONE3",  "FAX",   "EMAIL", "WWW",   "LANG"};
const char* const kSubmEdits[] = {"edSubmName",   "edSubmAddress", "edSubmCity",   "edSubmState", "edSubmPost",
                                  "edSubmCountry", "edSubmPhone1", "edSubmPhone2", "edSubmPhone3", "edSubmFax",
                                  "edSubmEmail",  "edSubmWWW",     "edSubmLang"};
const LocRes kSubmCaptions[] = {sAuthorName, sAddress, sCity, sRegion, sPostcode, sCountry, sPhone,
                                sPhone,      sPhone,   sFax,  sEmailAddress, sWWW, sLanguage};

// The database with the PROJ table of registered projects. Null while it is not open, so callers
// test the result before using it.
db::Connection* master()
{
    return dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr;
}

// The open project's own database, with the author's row and the data behind the statistics. Null
// when no project is open.
db::Connection* project()
{
    return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr;
}

// A gallery item: the icon, the caption in bold and the description under it,
// all drawn as plain text.
class GalleryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Before the view is laid out the option has no width, so 400 stands in. A height of 64
        // less the 6 pixel margins leaves 52, enough for the 48 pixel icon.
        return QSize(option.rect.width() > 0 ? option.rect.width() : 400, 64);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // With text and icon emptied in the copy, the style paints just the background and the
        // selection; otherwise both would be drawn twice, once by the style and once below.
        o.text.clear();
        o.icon = QIcon();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const QRect r = option.rect.adjusted(6, 6, -6, -6);
        index.data(Qt::DecorationRole).value<QIcon>().paint(p, QRect(r.topLeft(), QSize(48, 48)));
        // 48 pixels of icon and a gap of 10.
        const QRect textRect = r.adjusted(58, 0, 0, 0);
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QFontMetrics bm(bold);
        // This drawText overload takes the baseline, not the top edge, so the ascent is added. A
        // caption too long for the row ends in an ellipsis.
        p->drawText(textRect.left(), textRect.top() + bm.ascent(),
                    bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
        p->setFont(option.font);
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.placeholderText().color());
        QString description = index.data(Qt::UserRole + 1).toString();
        description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QRect rest(textRect.left(), textRect.top() + bm.height() + 2, textRect.width(),
                         textRect.height() - bm.height() - 2);
        p->drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description);
        p->restore();
    }
};

QListWidget* makeGallery(QWidget* parent, const QString& name)
{
    auto* g = new QListWidget(parent);
    g->setObjectName(name);
    g->setIconSize(QSize(48, 48));
    // Lets the view measure one item and use that size for the rest, which holds because the
    // delegate gives every row the same height.
    g->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    g->setItemDelegate(new GalleryDelegate(g));
    return g;
}

// The item is created outside any list; the addItem call of the caller hands it over, and the list
// owns it from then on. Clicks, refreshes and deletion find the project again through the ID
// stored here.
QListWidgetItem* projectItem(int id, const QString& caption, const QString& description)
{
    auto* item = new QListWidgetItem(commandIcon(QStringLiteral("projectItem")), caption);
    item->setData(Qt::UserRole, id);
    item->setData(kRoleDescription, description);
    item->setData(kRoleImage, 38);
    item->setData(kRolePinned, false);
    item->setToolTip(ui::plainToolTip(description));
    return item;
}

// The description is kept twice, in the role that the delegate paints and in the tooltip, so both
// are changed together.
void setDescription(QListWidgetItem* item, const QString& description)
{
    item->setData(kRoleDescription, description);
    item->setToolTip(ui::plainToolTip(description));
}

// Used for the menu column and for the info tab; the latter sets a larger icon and minimum size
// afterwards.
QToolButton* sideButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setIconSize(QSize(24, 24));
    b->setMinimumHeight(36);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The two lists of the result run in parallel: names[i] is the caption of files[i], and the site
// tab fills its combo from the names. programDir must end with a separator, since file names are
// appended to it directly. Without a readable KL.ini the result is empty.
SiteTemplates readSiteTemplates(const QString& programDir, const QString& langCode)
{
    SiteTemplates out;
    const auto ini = ini::IniFile::load(programDir + QStringLiteral("KL.ini"), [](const QString&) { return QByteArray("UTF-8"); });
    if (!ini)
        return out;
    for (const QString& section : ini->sectionNames()) {
        // The match is case-sensitive and can be anywhere in the section name: "template1" and
        // "my_template" pass, "Template1" does not.
        if (!section.contains(QStringLiteral("template")))
            continue;
        if (!ini->contains(section, u"lang") || !ini->contains(section, u"template_name") ||
            !ini->contains(section, u"template_file"))
            continue;
        // The value can name several languages, because a substring is enough: "ru,en" is accepted
        // for the code "en". Both sides are raised to upper case first.
        if (!ini->value(section, u"lang").toUpper().contains(langCode.toUpper()))
            continue;
        const QString file = ini->value(section, u"template_file");
        // The template file is a plain name below TEMPLATES, never a path out of it.
        if (file.isEmpty() || file.contains(QStringLiteral("..")) || QFileInfo(file).isAbsolute())
            continue;
        // Backslashes are turned round for this test alone; the list keeps the spelling of the ini
        // file. An entry whose file is missing is left out.
        if (!QFileInfo::exists(programDir + QStringLiteral("TEMPLATES/") + QString(file).replace(u'\\', u'/')))
            continue;
        out.files << file;
        out.names << ini->value(section, u"template_name", QStringLiteral("standart template"));
    }
    return out;
}

// The order matters. All pages are built before the tab list is connected, because choosing the
// first tab already runs dxRibbonBackstageViewTabChanged, which needs the location list. The
// captions come last, as localize reaches into every page.
Backstage::Backstage(TfmMain& window, QWidget* page)
    : QWidget(page)
    , w_(window)
{
    setObjectName(QStringLiteral("dxRibbonBackstageView"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("backstageMenu"));
    left->setFixedWidth(220);
    left->setAutoFillBackground(true);
    left->setStyleSheet(QStringLiteral("#backstageMenu { background: #2b579a; } "
                                       "#backstageMenu QToolButton, #backstageMenu QListWidget { color: white; "
                                       "background: transparent; border: none; text-align: left; padding: 4px 10px; } "
                                       "#backstageMenu QToolButton:hover { background: #3c6cb4; } "
                                       "#backstageMenu QListWidget::item { padding: 8px 10px; } "
                                       "#backstageMenu QListWidget::item:selected { background: #1e3f73; }"));
    auto* menu = new QVBoxLayout(left);
    menu->setContentsMargins(0, 8, 0, 8);
    tabList = new QListWidget(left);
    tabList->setObjectName(QStringLiteral("dxRibbonBackstageViewTabs"));
    tabList->setFrameShape(QFrame::NoFrame);
    tabList->setIconSize(QSize(24, 24));
    tabList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows of the list, pages of the stack, captions in localize and the tab constants share one
    // order, because a row number is used directly as a page index. A new tab must take the same
    // position in each.
    const char* const tabNames[] = {"dxRibbonBackstageViewTabSheetInfo", "dxRibbonBackstageViewTabSheetSync",
                                    "dxRibbonBackstageViewTabSheet1", "dxRibbonBackstageViewTabSheetOpen"};
    for (const char* t : tabNames) {
        auto* item = new QListWidgetItem(commandIcon(QString::fromLatin1(t)), QString(), tabList);
        item->setData(Qt::UserRole, QString::fromLatin1(t));
        item->setSizeHint(QSize(200, 40));
    }
    // 166 pixels, enough for four rows of 40; fitTabList replaces it below, once the sync row has
    // been hidden.
    tabList->setFixedHeight(4 * 40 + 6);
    menu->addWidget(tabList);
    for (const char* name : {"bnNewProj", "bnImport", "bnExport", "bnCloseProj", "bnSetup", "bnExit"}) {
        auto* b = sideButton(left, QString::fromLatin1(name) + QStringLiteral("_button"));
        // With a default action the button takes its text, icon and enabled state from the
        // window's command and triggers it on a click, so localize has nothing to do for these
        // buttons.
        b->setDefaultAction(w_.action(QString::fromLatin1(name)));
        buttons_ << b;
        menu->addWidget(b);
    }
    menu->addStretch(1);
    row->addWidget(left);

    tabPages = new QStackedWidget(this);
    tabPages->setObjectName(QStringLiteral("dxRibbonBackstageViewPages"));
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget(tabPages);
        pages[i]->setObjectName(QString::fromLatin1(tabNames[i]));
        tabPages->addWidget(pages[i]);
    }
    row->addWidget(tabPages, 1);
    buildInfo(pages[tabInfo]);
    buildShells(pages[tabSync], pages[tabSite]);
    buildOpen(pages[tabOpen]);
    // The sync tab shows only when asked for in the settings.
    tabList->item(tabSync)->setHidden(true);
    fitTabList();

    connect(tabList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        // The page is switched before the handler runs, so the content it builds or starts belongs
        // to the page already in front.
        tabPages->setCurrentIndex(row);
        dxRibbonBackstageViewTabChanged(row);
    });
    // The list has no current row until now, so this call fires the handler connected above. As no
    // location is highlighted yet, the handler picks the list of all projects.
    tabList->setCurrentRow(tabOpen);

    // Entering page 7 is the popup, leaving it the close-up.
    auto previous = std::make_shared<int>(w_.pcMain->currentIndex());
    connect(w_.pcMain, &QStackedWidget::currentChanged, this, [this, previous](int index) {
        // The signal passes just the new index, so the shared counter remembers the one before. It
        // is updated before the handlers are called, so a page change made inside one of them is
        // still compared with the right page. A change between two other pages runs neither
        // handler.
        const int was = *previous;
        *previous = index;
        if (index == TfmMain::pgBackStage && was != TfmMain::pgBackStage)
            dxRibbonBackstageViewPopup();
        else if (was == TfmMain::pgBackStage && index != TfmMain::pgBackStage)
            dxRibbonBackstageViewCloseUp();
    });

    // Commands of the window that the backstage serves.
    for (const char* name : {"bnNewProj", "bnNewProj2"}) {
        QAction* a = w_.action(QString::fromLatin1(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this] { bnNewProjClick(); });
    }
    QAction* open = w_.action(QStringLiteral("bnOpenProj"));
    open->setEnabled(true);
    connect(open, &QAction::triggered, this, [this] { bnOpenProjLogoClick(); });
    // The enabled state of this command is left alone here, unlike those above: closing needs an
    // open project.
    QAction* closeProj = w_.action(QStringLiteral("bnCloseProj"));
    connect(closeProj, &QAction::triggered, this, [this] { bnCloseProjClick(); });
    w_.bnNewProjLogo->setEnabled(true);
    connect(w_.bnNewProjLogo, &QToolButton::clicked, this, [this] { bnNewProjClick(); });
    w_.bnOpenProjLogo->setEnabled(true);
    connect(w_.bnOpenProjLogo, &QToolButton::clicked, this, [this] { bnOpenProjLogoClick(); });
    localize();
}

// Prepares the sync and site tabs with little more than their titles. Their real content comes
// from the hooks in dxRibbonBackstageViewTabChanged, which receive these two pages on the first
// visit. The template combo is left empty on purpose, because an empty combo is the sign there
// that the templates still have to be read.
void Backstage::buildShells(QWidget* sync, QWidget* site)
{
    syncPage_ = sync;
    auto* s = new QVBoxLayout(sync);
    syncLabel_ = new QLabel(sync);
    syncLabel_->setObjectName(QStringLiteral("lblSyncTitle"));
    QFont f = syncLabel_->font();
    f.setPointSize(16);
    syncLabel_->setFont(f);
    s->addWidget(syncLabel_);
    s->addStretch(1);

    sitePage_ = site;
    auto* l = new QVBoxLayout(site);
    auto* title = new QLabel(site);
    title->setObjectName(QStringLiteral("lblSiteTitle"));
    title->setFont(f);
    l->addWidget(title);
    cbSiteTempl = new QComboBox(site);
    cbSiteTempl->setObjectName(QStringLiteral("cbSiteTempl"));
    cbSiteTempl->setMinimumWidth(300);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("%1:").arg(GetUIString(sTemplate)), site), cbSiteTempl);
    l->addLayout(form);
    for (const char* name : {"cbCreateSite", "bnOpenBrowser", "bnUploadOnSite"}) {
        auto* b = new QPushButton(site);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(commandIcon(QString::fromLatin1(name)));
        b->setEnabled(false); // the site generator is wired when it lands
        l->addWidget(b, 0, Qt::AlignLeft);
    }
    l->addStretch(1);
}

void Backstage::buildInfo(QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    auto* buttons = new QVBoxLayout;
    const char* const names[] = {"bnAuthor", "bnStatistic", "bnOpenDocFolder"};
    // The tag tells bnAuthorClick what to do: 1 shows the author, 2 the statistics, 3 opens the
    // documents folder. The first two choose a pane and can stay pressed; the third is a plain
    // command and is not checkable.
    for (int tag = 1; tag <= 3; ++tag) {
        auto* b = sideButton(page, QString::fromLatin1(names[tag - 1]));
        b->setIcon(commandIcon(b->objectName()));
        b->setIconSize(QSize(32, 32));
        b->setMinimumSize(220, 48);
        b->setCheckable(tag < 3);
        connect(b, &QToolButton::clicked, this, [this, tag] { bnAuthorClick(tag); });
        infoButtons_ << b;
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);

    infoPanes = new QStackedWidget(page);
    infoPanes->setObjectName(QStringLiteral("infoPanes"));
    auto* subm = new QWidget(infoPanes);
    subm->setObjectName(QStringLiteral("gbSubmitter"));
    auto* submRow = new QHBoxLayout(subm);
    auto* form = new QFormLayout;
    // The fields are created in the order of the kSubm arrays, so submEdits[i] belongs to
    // kSubmColumns[i] when loading and saving. The labels stay without text until localize.
    for (int i = 0; i < 13; ++i) {
        auto* ed = new QLineEdit(subm);
        ed->setObjectName(QString::fromLatin1(kSubmEdits[i]));
        auto* label = new QLabel(subm);
        submLabels_ << label;
        form->addRow(label, ed);
        submEdits << ed;
    }
    edSubmNotes = new QPlainTextEdit(subm);
    edSubmNotes->setObjectName(QStringLiteral("edSubmNotes"));
    edSubmNotes->setMaximumHeight(100);
    auto* notesLabel = new QLabel(subm);
    // Becomes entry 13, after the 13 field labels; localize addresses it by that number.
    submLabels_ << notesLabel;
    form->addRow(notesLabel, edSubmNotes);
    bnSaveSubm_ = new QPushButton(subm);
    bnSaveSubm_->setObjectName(QStringLiteral("bnSaveSubm"));
    bnSaveSubm_->setIcon(commandIcon(QStringLiteral("bnSaveSubm")));
    connect(bnSaveSubm_, &QPushButton::clicked, this, [this] { bnSaveSubmClick(); });
    form->addRow(QString(), bnSaveSubm_);
    submRow->addLayout(form, 1);
    auto* avatarColumn = new QVBoxLayout;
    imgAvatar = new QLabel(subm);
    imgAvatar->setObjectName(QStringLiteral("imgAvatar"));
    imgAvatar->setFixedSize(160, 200);
    imgAvatar->setAlignment(Qt::AlignCenter);
    imgAvatar->setFrameShape(QFrame::StyledPanel);
    avatarColumn->addWidget(imgAvatar);
    bnLoadAvatar_ = new QPushButton(subm);
    bnLoadAvatar_->setObjectName(QStringLiteral("bnLoadAvatarImage"));
    bnLoadAvatar_->setIcon(commandIcon(QStringLiteral("bnLoadAvatarImage")));
    connect(bnLoadAvatar_, &QPushButton::clicked, this, [this] { bnLoadAvatarImageClick(); });
    avatarColumn->addWidget(bnLoadAvatar_);
    avatarColumn->addStretch(1);
    submRow->addLayout(avatarColumn);
    infoPanes->addWidget(subm);

    auto* stat = new QWidget(infoPanes);
    stat->setObjectName(QStringLiteral("gbStatistic"));
    auto* statColumn = new QVBoxLayout(stat);
    grdPersonCommon = new QTableWidget(5, 3, stat);
    grdPersonCommon->setObjectName(QStringLiteral("grdPersonCommonDBTableView1"));
    grdPersonCommon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPersonCommon->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdPersonCommon->verticalHeader()->setDefaultSectionSize(26);
    // Fits five rows of 26 pixels, that is 130, plus the header and 4 more, so the table needs no
    // scroll bar for its five figures.
    grdPersonCommon->setFixedHeight(5 * 26 + grdPersonCommon->horizontalHeader()->sizeHint().height() + 4);
    statColumn->addWidget(grdPersonCommon);
    auto* fieldsRow = new QHBoxLayout;
    statFieldsLabel_ = new QLabel(stat);
    fieldsRow->addWidget(statFieldsLabel_);
    cbFields = new QComboBox(stat);
    cbFields->setObjectName(QStringLiteral("cbFields"));
    cbFields->setMinimumWidth(260);
    // Changes of the combo count once the statistics are on show; while they are not, there is no
    // valid field list behind the combo to look things up in.
    connect(cbFields, &QComboBox::currentIndexChanged, this, [this] {
        if (statisticsShown)
            cbFieldsPropertiesEditValueChanged();
    });
    fieldsRow->addWidget(cbFields);
    fieldsRow->addStretch(1);
    bnPrintStat_ = new QPushButton(stat);
    bnPrintStat_->setObjectName(QStringLiteral("bnPrintStat"));
    bnPrintStat_->setIcon(commandIcon(QStringLiteral("bnPrintStat")));
    // The hook is looked up at the click, not when the button is built, so one installed later is
    // found. The popup sets the button's enabled state by the same test.
    connect(bnPrintStat_, &QPushButton::clicked, this, [] {
        if (mainHooks().editors.ShowPreview)
            mainHooks().editors.ShowPreview(QStringLiteral("STAT"), -1, QString());
    });
    fieldsRow->addWidget(bnPrintStat_);
    statColumn->addLayout(fieldsRow);
    grdPersStat = new QTableWidget(0, 2, stat);
    grdPersStat->setObjectName(QStringLiteral("grdPersStatDBTableView1"));
    grdPersStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPersStat->verticalHeader()->setVisible(false);
    grdPersStat->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    statColumn->addWidget(grdPersStat, 1);
    infoPanes->addWidget(stat);
    row->addWidget(infoPanes, 1);
}

void Backstage::buildOpen(QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    bvgcLocations = new QListWidget(page);
    bvgcLocations->setObjectName(QStringLiteral("bvgcLocations"));
    bvgcLocations->setFixedWidth(220);
    bvgcLocations->setIconSize(QSize(32, 32));
    // The row number serves as pane index and location constant, so this order must match the
    // panes added below and the captions in localize: recent, all, examples.
    for (const char* name : {"bvgcLocationsRecentDocumentsItem", "bvgcLocationsAllProjectsItem",
                             "bvgcLocationsExampleItem"}) {
        auto* item = new QListWidgetItem(commandIcon(QString::fromLatin1(name)), QString(), bvgcLocations);
        item->setData(Qt::UserRole, QString::fromLatin1(name));
        item->setSizeHint(QSize(200, 44));
    }
    // itemClicked comes from the user's clicks and not from selections made in code. Code that
    // picks a location therefore calls checkLocation and bvgcLocationsItemClick itself, one for
    // the highlight and one for the pane.
    connect(bvgcLocations, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int location = bvgcLocations->row(item);
        checkLocation(location);
        bvgcLocationsItemClick(location);
    });
    row->addWidget(bvgcLocations);

    locationPanes = new QStackedWidget(page);
    // Recent projects.
    auto* recent = new QWidget(locationPanes);
    recent->setObjectName(QStringLiteral("gbRecentPane"));
    auto* rc = new QVBoxLayout(recent);
    // The pointer to this list is a member of the window and is set here, so code of the window
    // that uses the list depends on the backstage having been built.
    w_.bvgcRecentProjectsGroup1 = new QListWidget(recent);
    w_.bvgcRecentProjectsGroup1->setObjectName(QStringLiteral("bvgcRecentProjectsGroup1"));
    w_.bvgcRecentProjectsGroup1->setIconSize(QSize(48, 48));
    w_.bvgcRecentProjectsGroup1->setItemDelegate(new GalleryDelegate(w_.bvgcRecentProjectsGroup1));
    rc->addWidget(w_.bvgcRecentProjectsGroup1, 1);
    bnClearResent_ = new QPushButton(recent);
    bnClearResent_->setObjectName(QStringLiteral("bnClearResent"));
    bnClearResent_->setIcon(commandIcon(QStringLiteral("bnClearResent")));
    connect(bnClearResent_, &QPushButton::clicked, this, [this] { bnClearResentClick(); });
    rc->addWidget(bnClearResent_, 0, Qt::AlignLeft);
    connect(w_.bvgcRecentProjectsGroup1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { bvgcRecentProjectsItemClick(item->data(Qt::UserRole).toInt()); });
    locationPanes->addWidget(recent);
    // All projects.
    auto* all = new QWidget(locationPanes);
    all->setObjectName(QStringLiteral("gbAllProjectPane"));
    auto* ac = new QVBoxLayout(all);
    galleryAll = makeGallery(all, QStringLiteral("dxRibbonBackstageViewGalleryGroup1"));
    // A double click is needed here, while the recent and example lists open on a single one: in
    // this gallery a click selects the project that the buttons below work on.
    connect(galleryAll, &QListWidget::itemDoubleClicked, this, [this] { dxRibbonBackstageViewGalleryControl1DblClick(); });
    ac->addWidget(galleryAll, 1);
    auto* allButtons = new QHBoxLayout;
    // The positions are used as indexes in the connections below, in localize and in the popup,
    // where 3 is merging and 4 is copying.
    const char* const allNames[] = {"bnOpenProject", "bnPropertyProject", "bnDelProject", "bnMergeProjects",
                                    "bnCopyProjects"};
    for (const char* name : allNames) {
        auto* b = new QPushButton(all);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(commandIcon(b->objectName()));
        allButtons_ << b;
        allButtons->addWidget(b);
    }
    allButtons->addStretch(1);
    connect(allButtons_[0], &QPushButton::clicked, this, [this] { dxRibbonBackstageViewGalleryControl1DblClick(); });
    connect(allButtons_[1], &QPushButton::clicked, this, [this] { bnPropertyProjectClick(); });
    connect(allButtons_[2], &QPushButton::clicked, this, [this] { bnDelProjectClick(); });
    // Merging and copying work when their dialogs are installed.
    connect(allButtons_[3], &QPushButton::clicked, this, [this] { w_.bnMergeProjectsClick(); });
    connect(allButtons_[4], &QPushButton::clicked, this, [this] { w_.bnCopyProjectsClick(); });
    // The popup repeats these two tests, so a dialog installed after the constructor has run is
    // still picked up.
    allButtons_[3]->setEnabled(bool(mainHooks().showMergeProject));
    allButtons_[4]->setEnabled(bool(mainHooks().showCopyProject));
    ac->addLayout(allButtons);
    locationPanes->addWidget(all);
    // Examples.
    auto* ex = new QWidget(locationPanes);
    ex->setObjectName(QStringLiteral("gbExamplePane"));
    auto* ec = new QVBoxLayout(ex);
    lblExamples1_ = new QLabel(ex);
    QFont bold = lblExamples1_->font();
    bold.setBold(true);
    lblExamples1_->setFont(bold);
    ec->addWidget(lblExamples1_);
    examplesPolitic = makeGallery(ex, QStringLiteral("bvgcExamplePoliticGroup1"));
    ec->addWidget(examplesPolitic, 1);
    lblExamples2_ = new QLabel(ex);
    lblExamples2_->setFont(bold);
    ec->addWidget(lblExamples2_);
    examplesWriters = makeGallery(ex, QStringLiteral("bvgcExamplePoliticGroup2"));
    ec->addWidget(examplesWriters, 1);
    for (QListWidget* g : {examplesPolitic, examplesWriters})
        connect(g, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { bvgcRecentProjectsItemClick(item->data(Qt::UserRole).toInt()); });
    locationPanes->addWidget(ex);
    row->addWidget(locationPanes, 1);
}

// Sets the captions by position, so each small array below must keep the order in which its
// controls were created. The constructor calls it last, and it can be called again after a
// language change, when it also rewords the descriptions in two of the lists.
void Backstage::localize()
{
    const LocRes tabs[] = {sInfo, sSync, sCreateSite, sOpen};
    for (int i = 0; i < 4; ++i)
        tabList->item(i)->setText(GetUIString(tabs[i]));
    const LocRes info[] = {sAuthor, sStatistics, sOpenFolderDoc};
    for (int i = 0; i < 3; ++i)
        infoButtons_[i]->setText(GetUIString(info[i]));
    for (int i = 0; i < 13; ++i) {
        QString caption = GetUIString(kSubmCaptions[i]);
        // Three fields share the caption for a phone and are told apart by a number: index 6 gets
        // 1, index 7 gets 2 and index 8 gets 3.
        if (i >= 6 && i <= 8)
            caption += QStringLiteral(" %1").arg(i - 5);
        submLabels_[i]->setText(caption + QLatin1Char(':'));
    }
    submLabels_[13]->setText(GetUIString(sNote) + QLatin1Char(':'));
    bnSaveSubm_->setText(GetUIString(sSave));
    bnLoadAvatar_->setText(GetUIString(sLoad));
    bnPrintStat_->setText(GetUIString(sPrint));
    statFieldsLabel_->setText(GetUIString(sFieldValue) + QLatin1Char(':'));
    grdPersonCommon->setHorizontalHeaderLabels({GetUIString(sTotal), GetUIString(sMen), GetUIString(sWomen)});
    grdPersStat->setHorizontalHeaderLabels({GetUIString(sFieldValue), GetUIString(sQuantity)});
    const LocRes locations[] = {sRecentProj, sAllProj, sExamples};
    for (int i = 0; i < 3; ++i)
        bvgcLocations->item(i)->setText(GetUIString(locations[i]));
    bnClearResent_->setText(GetUIString(sClear));
    const LocRes all[] = {sOpen, sProperties, sDel, sMerge, sCopy};
    for (int i = 0; i < 5; ++i)
        allButtons_[i]->setText(GetUIString(all[i]));
    lblExamples1_->setText(GetUIString(sPoliticians));
    lblExamples2_->setText(GetUIString(sWriters));
    syncLabel_->setText(GetUIString(sSync));
    // No member holds this title, so it is looked up by its object name and passed over when it is
    // not on the page.
    if (auto* t = tabPages->widget(tabSite)->findChild<QLabel*>(QStringLiteral("lblSiteTitle")))
        t->setText(GetUIString(sCreateSite));
    const LocRes site[] = {sCreateSite, sOpen, sUpload};
    const char* const siteNames[] = {"cbCreateSite", "bnOpenBrowser", "bnUploadOnSite"};
    for (int i = 0; i < 3; ++i)
        if (auto* b = tabPages->widget(tabSite)->findChild<QPushButton*>(QString::fromLatin1(siteNames[i])))
            b->setText(GetUIString(site[i]));
    if (auto* shell = w_.findChild<ShellCommands*>(QStringLiteral("shellCommands"), Qt::FindDirectChildrenOnly))
        shell->localize();
    // The template list is read again in the new language on the next visit.
    cbSiteTempl->clear();
    // Emptied together with the combo, whose rows are positions in this list. The site tab was
    // given a pointer to it, so the list is cleared in place.
    fSiteTemplateFiles.clear();
    // The site tab's own captions replace the shell's.
    if (siteTab_)
        siteTab_->localize();
    // The projects' descriptions are worded in the new language too.
    if (master()) {
        // The examples are not refreshed here: fillExamples builds them anew at each popup, with
        // fresh descriptions.
        refreshDescriptions(galleryAll);
        refreshDescriptions(w_.bvgcRecentProjectsGroup1);
    }
}

int Backstage::currentTab() const
{
    return tabPages->currentIndex();
}

void Backstage::setCurrentTab(int tab)
{
    // Setting the row that is already current emits no signal, so the page is set directly and
    // dxRibbonBackstageViewTabChanged does not run. A caller that needs that handler in this case
    // has to call it, as the popup does for the site tab.
    if (tabList->currentRow() == tab) {
        tabPages->setCurrentIndex(tab);
        return;
    }
    // The change of row goes through the connected signal, which switches the page and runs the
    // handler.
    tabList->setCurrentRow(tab);
    tabList->scrollToTop();
}

void Backstage::fitTabList()
{
    // Every shown tab in view, whatever the font and language: the list
    // never scrolls its first tab away.
    int height = 2 * tabList->frameWidth();
    // Each row counts with the larger of its measured height and its 40 pixel hint, and hidden
    // rows do not count. Three shown rows of 40 without a frame give 126 with the 6 pixels below.
    // Run this again whenever a tab is hidden or shown.
    for (int i = 0; i < tabList->count(); ++i)
        if (!tabList->item(i)->isHidden())
            height += qMax(tabList->sizeHintForRow(i), tabList->item(i)->sizeHint().height());
    tabList->setFixedHeight(height + 6);
    tabList->scrollToTop();
}

int Backstage::checkedLocation() const
{
    // Goes by the selection and not by the current row, because checkLocation can clear the
    // highlight while the list still has a current row.
    for (int i = 0; i < 3; ++i)
        if (bvgcLocations->item(i)->isSelected())
            return i;
    return -1;
}

// Moves the highlight without switching the pane. A location out of range, such as -1, leaves no
// row highlighted.
void Backstage::checkLocation(int location)
{
    const QSignalBlocker block(bvgcLocations);
    bvgcLocations->clearSelection();
    if (location >= 0 && location < 3) {
        bvgcLocations->item(location)->setSelected(true);
        // NoUpdate moves the keyboard position along and leaves the selection as just set.
        bvgcLocations->setCurrentRow(location, QItemSelectionModel::NoUpdate);
    }
}

// Returns an empty text when the master database is closed or the project has no row in it;
// refreshDescriptions relies on that to leave such items as they are.
QString Backstage::projectDescription(int projectId)
{
    db::Connection* m = master();
    if (!m)
        return {};
    db::Statement st(*m, QStringLiteral("SELECT NOTES, PERS_COUNT, FILE_NAME, CREATE_DATE FROM PROJ WHERE PROJ_ID = ?"));
    st.bind(1, projectId);
    if (!st.step())
        return {};
    QString created = st.text(3);
    // The first 19 characters are date and time without fractions: "2024-03-05T14:30:00.123" ends
    // up as "05.03.2024". If they do not parse, the first ten are tried as a bare date, and if
    // that fails too the stored text is shown unchanged.
    const QDateTime dt = QDateTime::fromString(created.left(19), Qt::ISODate);
    const QDate d = dt.isValid() ? dt.date() : QDate::fromString(created.left(10), Qt::ISODate);
    if (d.isValid())
        created = d.toString(QStringLiteral("dd.MM.yyyy"));
    // The order of the values belongs to the placeholders of the translated text and differs from
    // the column order of the query. The line break is passed as a value; the delegate reduces it
    // to a plain newline for painting.
    return text::Format(GetUIString(sProjectDescr),
                        {created, static_cast<int>(st.int64(1)), st.text(2), QStringLiteral("\r\n"), st.text(0)});
}

void Backstage::refreshDescriptions(QListWidget* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        const QString d = projectDescription(list->item(i)->data(Qt::UserRole).toInt());
        if (!d.isEmpty()) // an item whose row is gone keeps its text
            setDescription(list->item(i), d);
    }
}

void Backstage::fillAllProjects()
{
    db::Connection* m = master();
    if (!m)
        return;
    // Every registered project, whichever way it came (created, imported,
    // copied, merged, received): the items follow the master table, those
    // already shown keep their place.
    QHash<int, QListWidgetItem*> shown;
    for (int i = 0; i < galleryAll->count(); ++i)
        shown.insert(galleryAll->item(i)->data(Qt::UserRole).toInt(), galleryAll->item(i));
    db::Statement st(*m, QStringLiteral("SELECT PROJ_ID, PROJ_NAME FROM PROJ WHERE IS_EXAMPLE = 0 ORDER BY PROJ_ID"));
    while (st.step()) {
        const int id = static_cast<int>(st.int64(0));
        // take() removes the ID from the hash, so what is left after the loop has no row any more.
        // With 3 and 5 shown and 3 and 7 in the table, 3 is updated, 7 is appended and 5 is
        // deleted.
        if (QListWidgetItem* item = shown.take(id)) {
            item->setText(st.text(1));
            setDescription(item, projectDescription(id));
        } else {
            galleryAll->addItem(projectItem(id, st.text(1), projectDescription(id)));
        }
    }
    // Deleting a QListWidgetItem also takes it out of its list.
    for (QListWidgetItem* gone : std::as_const(shown))
        delete gone;
}

void Backstage::fillExamples()
{
    db::Connection* m = master();
    if (!m)
        return;
    // Both groups are emptied and built again each time, unlike the gallery of all projects, which
    // keeps its items.
    examplesPolitic->clear();
    examplesWriters->clear();
    db::Statement st(*m, QStringLiteral("SELECT PROJ_ID, PROJ_NAME, GROUP_ID FROM PROJ WHERE IS_EXAMPLE <> 0 ORDER BY PROJ_ID"));
    while (st.step()) {
        const int id = static_cast<int>(st.int64(0));
        // Group 2 goes to the writers, any other number to the politicians, so an example with an
        // unknown group still shows up.
        QListWidget* group = st.int64(2) == 2 ? examplesWriters : examplesPolitic;
        group->addItem(projectItem(id, st.text(1), projectDescription(id)));
    }
    // The program ships no example projects: a location or a group with none
    // is not offered at all, rather than shown empty.
    lblExamples1_->setVisible(examplesPolitic->count() > 0);
    examplesPolitic->setVisible(examplesPolitic->count() > 0);
    lblExamples2_->setVisible(examplesWriters->count() > 0);
    examplesWriters->setVisible(examplesWriters->count() > 0);
    if (QListWidgetItem* item = bvgcLocations->item(locExamples))
        item->setHidden(examplesPolitic->count() + examplesWriters->count() == 0);
}

void Backstage::addGalleryItem(int projectId)
{
    // A project that is already listed is left alone, so calling this twice adds no second item.
    for (int i = 0; i < galleryAll->count(); ++i)
        if (galleryAll->item(i)->data(Qt::UserRole).toInt() == projectId)
            return;
    db::Connection* m = master();
    if (!m)
        return;
    const QVariant name = m->scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, projectId}});
    // An invalid value means that the master table has no row with this ID.
    if (!name.isValid())
        return;
    galleryAll->addItem(projectItem(projectId, name.toString(), projectDescription(projectId)));
}

void Backstage::dxRibbonBackstageViewPopup()
{
    // The backstage covers the window below the ribbon.
    navWasVisible_ = !w_.dxNavBar->isHidden();
    // isHidden() gives the widget's own state, while isVisible() would also be false whenever the
    // window itself is not on screen.
    headerWasVisible_ = !w_.gbHeader->isHidden();
    w_.dxNavBar->setVisible(false);
    w_.gbHeader->setVisible(false);
    {
        // The sync tab shows only when the settings hold "ShowSync".
        Registry reg;
        // The presence of the value is enough; what it contains is not read.
        const bool sync = reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), false) &&
                          reg.valueExists(QStringLiteral("ShowSync"));
        tabList->item(tabSync)->setHidden(!sync);
        // Needed after each change of a hidden row, because the list has a fixed height.
        fitTabList();
    }
    w_.UpdateProjectPersonCount(w_.fProjectID);
    // "Инфо" and "Создать сайт" need an open project.
    for (int tab : {int(tabInfo), int(tabSite)}) {
        // A list item has no setEnabled, so the flag is added or removed by hand; -1 stands for no
        // open project.
        QListWidgetItem* item = tabList->item(tab);
        item->setFlags(w_.fProjectID == -1 ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    }
    bnPrintStat_->setEnabled(bool(mainHooks().editors.ShowPreview));
    allButtons_[3]->setEnabled(bool(mainHooks().showMergeProject));
    allButtons_[4]->setEnabled(bool(mainHooks().showCopyProject));
    // Without a project the open tab is forced. With one, the tab last used stays, and the
    // author's form is loaded again from the project, which replaces text typed there but not
    // saved.
    if (w_.fProjectID == -1)
        setCurrentTab(tabOpen);
    else
        bnAuthorClick(1);
    fillAllProjects();
    refreshDescriptions(w_.bvgcRecentProjectsGroup1);
    fillExamples();
    // Shows the recent projects without highlighting their row, so checkedLocation still reports
    // -1 and entering the open tab later can make its own choice.
    if (checkedLocation() < 0)
        bvgcLocationsItemClick(locRecent);
    // Opened again on the site tab: entered as by a click (the templates of
    // the language now, the settings page first).
    if (w_.fProjectID != -1 && tabPages->currentIndex() == tabSite)
        dxRibbonBackstageViewTabChanged(tabSite);
}

// Does nothing until the sync tab has been built. It runs when another tab is entered and when the
// backstage closes, so the server works no longer than its tab is in front.
void Backstage::StopSyncServer()
{
    if (syncTab_)
        syncTab_->StopSyncServer();
}

// Passes the stop on to the site tab, if that has been built by a visit.
void Backstage::StopSiteBuild()
{
    if (siteTab_)
        siteTab_->stop();
}

void Backstage::dxRibbonBackstageViewCloseUp()
{
    StopSyncServer();
    w_.dxNavBar->setVisible(navWasVisible_);
    // Worked out anew and not taken from the state before the popup, since a project may have been
    // opened or closed in the meantime.
    w_.gbHeader->setVisible(w_.settings.ShowHeader && w_.fProjectID != -1);
    // Statistics are computed again on the next opening.
    statisticsShown = false;
}

void Backstage::dxRibbonBackstageViewTabChanged(int tab)
{
    if (tab != tabSync)
        StopSyncServer();
    if (tab == tabSync) {
        // The content is built when the tab is first shown.
        if (!syncTab_ && mainHooks().syncTab)
            syncTab_ = mainHooks().syncTab(w_, syncPage_);
        // Started on every visit, while the content above is created just once.
        if (syncTab_)
            syncTab_->start();
    } else if (tab == tabSite) {
        // An empty combo means not read yet or emptied by localize after a change of language.
        // Files and names are taken from the same result, so a row of the combo finds its file by
        // position.
        if (cbSiteTempl->count() == 0) {
            const SiteTemplates t = readSiteTemplates(programDir(), GetLangCode());
            fSiteTemplateFiles = t.files;
            cbSiteTempl->addItems(t.names);
        }
        // Once the site tab exists, the choice in the combo is left to it.
        if (cbSiteTempl->count() > 0 && !siteTab_)
            cbSiteTempl->setCurrentIndex(0);
        // The content is built when the tab is first shown.
        if (!siteTab_ && mainHooks().siteTab)
            siteTab_ = mainHooks().siteTab(w_, sitePage_, cbSiteTempl, &fSiteTemplateFiles);
        if (siteTab_)
            siteTab_->shown();
    } else if (tab == tabOpen) {
        // If a caller has already highlighted a location, it is kept; otherwise all projects are
        // shown. Highlight and pane are set together here.
        if (checkedLocation() < 0) {
            checkLocation(locAll);
            bvgcLocationsItemClick(locAll);
        }
    }
}

void Backstage::bvgcLocationsItemClick(int location)
{
    // Switches the pane alone; the highlight is the business of checkLocation.
    if (location < 0 || location > 2)
        return;
    locationPanes->setCurrentIndex(location);
}

void Backstage::openFromGallery(int projectId)
{
    // An ID of 0 or below names no project, so nothing is opened.
    if (projectId <= 0)
        return;
    {
        ui::WaitScope wait;
        w_.openFromRecent(projectId);
    }
    // The backstage closes if the wanted project is now the open one; after a failed opening it
    // stays, so the user can pick another. The page is tested as well, because the opening may
    // already have left it.
    if (w_.fProjectID == projectId && w_.pcMain->currentIndex() == TfmMain::pgBackStage)
        close();
}

void Backstage::close()
{
    // The window's showBackstage is called for leaving as well as for entering, so without this
    // test a close from another page would bring the backstage up.
    if (w_.pcMain->currentIndex() == TfmMain::pgBackStage)
        w_.showBackstage();
}

// Serves the double click in the gallery and the open button below it.
void Backstage::dxRibbonBackstageViewGalleryControl1DblClick()
{
    // Done for the project still open, before another one takes its place.
    w_.UpdateProjectPersonCount(w_.fProjectID);
    QListWidgetItem* item = galleryAll->currentItem();
    // An item can remain current after its selection is gone, so both are tested; the other
    // commands of this gallery do the same.
    if (!item || !item->isSelected())
        return;
    openFromGallery(item->data(Qt::UserRole).toInt());
}

// Shared by the recent list and the two example groups.
void Backstage::bvgcRecentProjectsItemClick(int projectId)
{
    openFromGallery(projectId);
}

void Backstage::bnClearResentClick()
{
    if (ui::messageBox(GetUIString(sWarnClearList), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question) != ui::Button::Yes)
        return;
    w_.bvgcRecentProjectsGroup1->clear();
    w_.storeSessionSettings();
}

void Backstage::bnOpenProjLogoClick()
{
    bool user = false;
    bool examples = false;
    if (db::Connection* m = master()) {
        user = m->scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE IS_EXAMPLE = 0 LIMIT 1")).isValid();
        examples = m->scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE IS_EXAMPLE <> 0 LIMIT 1")).isValid();
    }
    // The examples come up when there are some and the user has no project of their own. With
    // projects of their own, or with nothing at all, the recent list is shown.
    const int location = user || !examples ? locRecent : locExamples;
    // The location is highlighted before the tab is entered; otherwise
    // dxRibbonBackstageViewTabChanged would find none and switch to all projects.
    checkLocation(location);
    bvgcLocationsItemClick(location);
    setCurrentTab(tabOpen);
    if (w_.pcMain->currentIndex() != TfmMain::pgBackStage)
        w_.showBackstage();
}

int Backstage::highlightedProject() const
{
    const QListWidgetItem* item = galleryAll->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void Backstage::bnPropertyProjectClick()
{
    QListWidgetItem* item = galleryAll->currentItem();
    if (!item || !item->isSelected())
        return;
    // A copy that the dialog can change, so the lines below take the ID from the item again.
    int id = item->data(Qt::UserRole).toInt();
    bool wizard = false;
    if (!ShowNewProj(1, id, wizard))
        return;
    ui::WaitScope wait;
    if (db::Connection* m = master()) {
        // Name and description are read back from the master table, so the item shows what was
        // stored there and not what was typed.
        const QVariant name = m->scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                        {{{}, item->data(Qt::UserRole).toInt()}});
        if (name.isValid())
            item->setText(name.toString());
        setDescription(item, projectDescription(item->data(Qt::UserRole).toInt()));
    }
}

void Backstage::showAvatar()
{
    QPixmap pm;
    if (!avatarBytes.isEmpty())
        pm = QPixmap::fromImage(image::decodeDataImage(avatarBytes));
    if (pm.isNull() && dmMain)
        pm = dmMain->cxImageCollectionMen.pixmap();
    // The label measures 160 by 200, so the picture has to fit into 156 by 196: one of 400 by 400
    // is shrunk to 156 by 156.
    imgAvatar->setPixmap(pm.isNull() ? pm : pm.scaled(imgAvatar->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
}

void Backstage::bnAuthorClick(int tag)
{
    // A click toggles just the button that was hit, so both are set here from the tag: tag 1
    // presses button 0 and releases button 1. This also gives the right state when the method is
    // called from code.
    for (int i = 0; i < 2; ++i)
        infoButtons_[i]->setChecked(i == tag - 1);
    if (tag == 1) {
        // Emptied first, so a project without the table or without a row shows a blank form and
        // not the author of the project before.
        for (QLineEdit* ed : submEdits)
            ed->clear();
        edSubmNotes->clear();
        avatarBytes.clear();
        if (db::Connection* p = project(); p && p->tableExists(QStringLiteral("SUBMITTER"))) {
            // Of several rows the first one is the author.
            db::Statement st(*p, QStringLiteral("SELECT SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, "
                                                "PHONE2, PHONE3, FAX, EMAIL, WWW, LANG, NOTES, AVATAR FROM SUBMITTER "
                                                "ORDER BY SUBM_ID LIMIT 1"));
            if (st.step()) {
                // Columns 0 to 12 follow the order of the edits; 13 is the note and 14 the
                // picture.
                for (int i = 0; i < 13; ++i)
                    submEdits[i]->setText(st.text(i));
                edSubmNotes->setPlainText(st.text(13));
                if (!st.isNull(14))
                    avatarBytes = st.value(14).toByteArray();
            }
        }
        showAvatar();
        infoPanes->setCurrentIndex(0);
    } else if (tag == 2) {
        infoPanes->setCurrentIndex(1);
        ui::WaitScope wait;
        // Computed on the first visit after the backstage opens; a later visit returns at once
        // with the tables as they are.
        ShowStatistics();
    } else if (tag == 3) {
        // Nothing happens when the project has no documents path or the folder is not there.
        if (!w_.fDocPath.isEmpty() && QFileInfo(w_.fDocPath).isDir())
            shell::openLocalFile(w_.fDocPath);
    }
}

void Backstage::bnSaveSubmClick()
{
    db::Connection* p = project();
    if (!p)
        return;
    ui::WaitScope wait;
    try {
        // The author's row and the picture are written in one transaction, and the commit stands
        // after both.
        db::Transaction tr(*p);
        // Picks the row that bnAuthorClick loads, the one with the lowest ID. On an empty table
        // MIN still returns a row, but with NULL in it, which is why a null value leads to the
        // insert.
        const QVariant existing = p->scalar(QStringLiteral("SELECT MIN(SUBM_ID) FROM SUBMITTER"));
        db::Params params;
        // Each value carries its column name, which must agree with the placeholders in both
        // statements below. These need not list the columns in the same order.
        for (int i = 0; i < 13; ++i)
            params.push_back({QString::fromLatin1(kSubmColumns[i]), submEdits[i]->text()});
        params.push_back({QStringLiteral("NOTES"), edSubmNotes->toPlainText()});
        qint64 id = 0;
        if (existing.isNull() || !existing.isValid()) {
            p->exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, "
                                   "PHONE2, PHONE3, FAX, EMAIL, WWW, LANG, NOTES, CREATE_DATE) VALUES (:SUBM_NAME, "
                                   ":ADDRESS, :CITY, :STATE, :POST, :COUNTRY, :PHONE1, :PHONE2, :PHONE3, :FAX, :EMAIL, "
                                   ":WWW, :LANG, :NOTES, now())"),
                    params);
            // Taken right after the insert, because the picture below is stored under this ID.
            id = p->lastInsertId();
        } else {
            id = existing.toLongLong();
            // Added for the update alone, since the insert has no placeholder for it.
            params.push_back({QStringLiteral("SUBM_ID"), id});
            p->exec(QStringLiteral("UPDATE SUBMITTER SET SUBM_NAME = :SUBM_NAME, ADDRESS = :ADDRESS, CITY = :CITY, "
                                   "STATE = :STATE, POST = :POST, COUNTRY = :COUNTRY, PHONE1 = :PHONE1, "
                                   "PHONE2 = :PHONE2, PHONE3 = :PHONE3, EMAIL = :EMAIL, FAX = :FAX, WWW = :WWW, "
                                   "LANG = :LANG, NOTES = :NOTES, MODIFY_DATE = now() WHERE SUBM_ID = :SUBM_ID"),
                    params);
        }
        // The avatar goes to this row; the silhouette is never stored.
        if (!avatarBytes.isEmpty())
            p->exec(QStringLiteral("UPDATE SUBMITTER SET AVATAR = ? WHERE SUBM_ID = ?"), {{{}, avatarBytes}, {{}, id}});
        // A failure in any statement above jumps to the handler and skips this line. With empty
        // avatarBytes the picture already in the row stays as it was.
        tr.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void Backstage::bnLoadAvatarImageClick()
{
    const QString file = ui::dialogs().openFileName(this, GetUIString(sLoad), QString(),
                                                    QStringLiteral("Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (file.isEmpty())
        return;
    QFile f(file);
    // The size is checked before reading, so a file above 32 MiB (33554432 bytes) is not loaded
    // into memory.
    if (f.size() > 32 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    // A file that does not decode as an image leaves the present avatar in place.
    if (image::decodeDataImage(bytes).isNull())
        return;
    // The file's own bytes are kept, not the scaled picture on the label. They reach the project
    // when the author is saved.
    avatarBytes = bytes;
    showAvatar();
}

void Backstage::ShowStatistics()
{
    // The flag is cleared by the close-up, so the figures are computed once for each time the
    // backstage is open.
    if (statisticsShown)
        return;
    db::Connection* p = project();
    // Emptied before the project is tested, so without a project no old figures remain. The flag
    // stays false in that case, and the next call tries again.
    grdPersonCommon->clearContents();
    grdPersStat->setRowCount(0);
    if (!p)
        return;
    const std::vector<StatFigure> rows = personStatistics(*p, QDate::currentDate().year());
    grdPersonCommon->setRowCount(static_cast<int>(rows.size()));
    QStringList names;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        names << rows[r].name;
        const QVariant values[] = {rows[r].total, rows[r].men, rows[r].women};
        for (int c = 0; c < 3; ++c) {
            // A figure without a value gives an empty cell, not a zero.
            auto* item = new QTableWidgetItem(values[c].isNull() ? QString() : values[c].toString());
            item->setTextAlignment(Qt::AlignCenter);
            grdPersonCommon->setItem(r, c, item);
        }
    }
    grdPersonCommon->setVerticalHeaderLabels(names);
    // The combo below gets its rows in the order of this list, so its current index also selects
    // the field here.
    fieldStore_ = statisticsFields(*p);
    {
        // Clearing and filling would change the current index several times; with the signals
        // blocked, the frequency table is computed once, by the call at the end.
        const QSignalBlocker block(cbFields);
        cbFields->clear();
        for (const StatField& f : fieldStore_)
            cbFields->addItem(f.displayName, f.fieldName);
        cbFields->setCurrentIndex(fieldStore_.empty() ? -1 : 0);
    }
    statisticsShown = true;
    cbFieldsPropertiesEditValueChanged();
}

void Backstage::cbFieldsPropertiesEditValueChanged()
{
    grdPersStat->setRowCount(0);
    const int index = cbFields->currentIndex();
    db::Connection* p = project();
    // An empty combo has the index -1. The table was emptied above, so it stays blank in that case
    // and when the project is closed.
    if (!p || index < 0 || index >= static_cast<int>(fieldStore_.size()))
        return;
    ui::WaitScope wait;
    const std::vector<StatValue> values = frequencyTable(*p, fieldStore_[static_cast<size_t>(index)]);
    grdPersStat->setRowCount(static_cast<int>(values.size()));
    for (int r = 0; r < static_cast<int>(values.size()); ++r) {
        grdPersStat->setItem(r, 0, new QTableWidgetItem(values[r].value));
        auto* count = new QTableWidgetItem(QString::number(values[r].count));
        count->setTextAlignment(Qt::AlignCenter);
        grdPersStat->setItem(r, 1, count);
    }
}

void Backstage::bnNewProjClick()
{
    w_.UpdateProjectPersonCount(w_.fProjectID);
    // Stays -1 unless the dialog fills in the ID of the new project; the test below relies on it.
    int id = -1;
    bool wizard = false;
    if (!ShowNewProj(0, id, wizard) || id <= 0)
        return;
    {
        ui::WaitScope wait;
        // Listed before it is opened, so the project can be found in the gallery even if the
        // opening fails.
        addGalleryItem(id);
        w_.OpenProject(id, true);
        // The opening counts as done when the window reports the new ID; otherwise none of the
        // steps for a fresh project run.
        if (w_.fProjectID == id) {
            w_.ApplyProjectLocale(id);
            // If the persons group is already active there is no group to switch to, so its
            // handler is run directly.
            if (w_.dxNavBar->activeGroup() == TfmMain::grpPers)
                w_.dxNavBarActiveGroupChanged();
            else
                w_.dxNavBar->setActiveGroup(TfmMain::grpPers);
            // A new project opens on "Инфо", with its author to fill in.
            if (w_.pcMain->currentIndex() != TfmMain::pgBackStage)
                w_.showBackstage();
            // Comes after the backstage is shown, because the popup keeps the tab that was last
            // used.
            setCurrentTab(tabInfo);
            // Loads the form for the new project even if the backstage never left the screen and
            // no popup ran for it.
            bnAuthorClick(1);
        }
    }
    // The wizard fills the project just made: its command is enabled here
    // whatever state the persons page left it in before the first open.
    if (wizard && w_.fProjectID == id && mainHooks().editors.ShowFamilyWizard) {
        if (QAction* a = w_.action(QStringLiteral("bnFamWizard"))) {
            // A disabled action ignores trigger(), so it has to be enabled first.
            a->setEnabled(true);
            a->trigger();
        }
    }
}

void Backstage::bnCloseProjClick()
{
    if (ui::messageBox(GetUIString(sWarnCloseProject), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question) != ui::Button::Yes)
        return;
    w_.CloseProject();
    // The info and site tabs need a project, so the open tab is brought to the front after
    // closing.
    setCurrentTab(tabOpen);
}

void Backstage::bnDelProjectClick()
{
    QListWidgetItem* item = galleryAll->currentItem();
    if (!item || !item->isSelected())
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelProject), {item->text()}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question) != ui::Button::Yes)
        return;
    // An open project is closed first, so its database is no longer in use when the files are
    // deleted.
    if (w_.fProjectID == id)
        w_.CloseProject();
    db::Connection* m = master();
    if (!m)
        return;
    // Filled by the deletion with the files it left in place, which are named to the user at the
    // end.
    QStringList kept;
    try {
        // Any result other than Deleted leaves the project in both lists.
        if (deleteProjectFiles(*m, id, programDir(), &kept) != ProjectDeleteResult::Deleted)
            return;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    // takeItem removes the item from the list and hands over its ownership, so it must be deleted
    // here.
    delete galleryAll->takeItem(galleryAll->row(item));
    QListWidget* recent = w_.bvgcRecentProjectsGroup1;
    // Searches from the end and stops at the first match, so one entry is removed.
    for (int i = recent->count() - 1; i >= 0; --i)
        if (recent->item(i)->data(Qt::UserRole).toInt() == id) {
            delete recent->takeItem(i);
            break;
        }
    if (!kept.isEmpty())
        showKeptFiles(kept);
}

void Backstage::showKeptFiles(const QStringList& kept)
{
    // A folder of thousands of the user's files would make a box taller than
    // the screen: the first ones are named, the rest counted.
    constexpr int kNamed = 20;
    QStringList lines;
    // With 23 files the first 20 are named and the last line reads "… (+3)"; with 20 or fewer all
    // are named and no count is added.
    for (int i = 0; i < std::min<int>(kept.size(), kNamed); ++i)
        lines << QDir::toNativeSeparators(kept[i]);
    if (kept.size() > kNamed)
        lines << QStringLiteral("… (+%1)").arg(kept.size() - kNamed);
    ui::showMessage(text::Format(GetUIString(sDelProjectKeptFiles), {lines.join(QLatin1Char('\n'))}), GetUIString(sInfo));
}

} // namespace kl
