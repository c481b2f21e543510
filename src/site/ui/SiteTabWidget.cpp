/*
 * Builds the tab in which a web site is set up, generated from the open project, previewed and
 * handed to a publisher. The widgets hold the choices: storeSettings copies them into the shared
 * site settings, and currentOptions gathers them into one value for the build runner. A build goes
 * from cbCreateSiteClick through setBuilding to the runner, whose signals come back to
 * buildFinished, buildFailed or buildCancelled. The folder of the last finished build, kept in the
 * site settings, is what the preview, browser, folder and upload buttons work on. A publisher
 * factory must be installed before the tab is constructed, since the constructor asks for it once.
 */
#include "site/ui/SiteTabWidget.h"

#include "common/ui/PageLinkOpen.h"
#include "common/ui/BrowserStart.h"
#include "common/MainState.h"
#include "common/SiteSettings.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/shell/BrowserKind.h"
#include "platform/shell/OpenUrl.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/web/BrowserView.h"
#include "site/core/SiteFiles.h"
#include "site/ui/SiteBuildRunner.h"

#include <QApplication>
#include <QBoxLayout>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QWebEngineHistory>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>

namespace kl::site {

namespace {

// No title chosen yet: empty, or the default title of one of the languages,
// which the tab stored when it was shown in that language.
bool isDefaultSiteName(const QString& name)
{
    // The former built-in title is Russian whatever the language.
    if (name.trimmed().isEmpty() || name == QStringLiteral("Мой семейный сайт"))
        return true;
    // The comparison is exact, unlike the test for an empty title above: a default title with one
    // letter changed or a space added counts as the user's own and is kept.
    for (const char* lang : {"EN", "RU", "UA"})
        if (name == GetUIStringIn(LocRes::sSiteDefaultName, QString::fromLatin1(lang)))
            return true;
    return false;
}

QString t(LocRes key)
{
    return GetUIString(key);
}

// Makes a label without text. The object name is the key by which localize() later finds the label
// and fills it, so a name changed here must be changed there too. Plain text keeps characters such
// as < in a caption or status line from being read as markup.
QLabel* caption(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// ---------------------------------------------------------------- publisher factory

namespace {
// The static inside the function is constructed on first use, so the factory can be set at any
// point of program start without depending on the order in which globals are initialised.
SitePublisherFactory& factorySlot()
{
    static SitePublisherFactory f;
    return f;
}
} // namespace

// Replaces the factory for tabs constructed later; a tab that already exists keeps the publisher
// it got, or stays without one.
void setSitePublisherFactory(SitePublisherFactory factory)
{
    factorySlot() = std::move(factory);
}

SitePublisherFactory sitePublisherFactory()
{
    return factorySlot();
}

// ---------------------------------------------------------------- the tab

SiteTabWidget::SiteTabWidget(TfmMain& window, QWidget* page, QComboBox* templates, const QStringList* templateFiles)
    : QWidget(page), cbSiteTempl(templates), w_(window), templateFiles_(templateFiles),
      runner_(new SiteBuildRunner(this))
{
    setObjectName(QStringLiteral("siteTab"));
    // The shell's buttons move into the tab.
    cbCreateSite = page->findChild<QPushButton*>(QStringLiteral("cbCreateSite"));
    bnOpenBrowser = page->findChild<QPushButton*>(QStringLiteral("bnOpenBrowser"));
    bnUploadOnSite = page->findChild<QPushButton*>(QStringLiteral("bnUploadOnSite"));
    // A button the page does not have is created here, so the rest of the class can use all three
    // pointers without a null test.
    if (!cbCreateSite)
        cbCreateSite = new QPushButton(this);
    if (!bnOpenBrowser)
        bnOpenBrowser = new QPushButton(this);
    if (!bnUploadOnSite)
        bnUploadOnSite = new QPushButton(this);
    cbCreateSite->setObjectName(QStringLiteral("cbCreateSite"));
    bnOpenBrowser->setObjectName(QStringLiteral("bnOpenBrowser"));
    bnUploadOnSite->setObjectName(QStringLiteral("bnUploadOnSite"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    auto* switcher = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* names[] = {"bnSite1", "bnSite2", "bnSite3"};
    const char* icons[] = {"preferences-system", "document-print-preview", "network-server"};
    // The button's id in the group is also the index of its page in the stack. The three pages
    // added below must therefore stay in this order: 0 settings, 1 preview, 2 publishing.
    for (int i = 0; i < 3; ++i) {
        bnSite[i] = new QToolButton(this);
        bnSite[i]->setObjectName(QLatin1String(names[i]));
        bnSite[i]->setCheckable(true);
        bnSite[i]->setAutoRaise(true);
        bnSite[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bnSite[i]->setIcon(ui::fromTheme({QLatin1String(icons[i])}));
        bnSite[i]->setIconSize(QSize(24, 24));
        group->addButton(bnSite[i], i);
        switcher->addWidget(bnSite[i]);
    }
    bnSite[0]->setChecked(true);
    switcher->addStretch(1);
    main->addLayout(switcher);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pcSite"));
    main->addWidget(pages, 1);
    auto* settings = new QScrollArea(pages);
    settings->setWidgetResizable(true);
    settings->setFrameShape(QFrame::NoFrame);
    auto* settingsPage = new QWidget(settings);
    settings->setWidget(settingsPage);
    buildSettingsPage(settingsPage);
    pages->addWidget(settings);
    auto* previewPage = new QWidget(pages);
    buildPreviewPage(previewPage);
    pages->addWidget(previewPage);
    auto* publishPage = new QWidget(pages);
    buildPublishPage(publishPage);
    pages->addWidget(publishPage);
    // idClicked comes only from a click, not from setChecked, so bnSite1Click can check the button
    // itself without being called again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { bnSite1Click(id); });

    connect(runner_, &SiteBuildRunner::status, this, [this](const QString& s) { lblStatus->setText(s); });
    // The maximum is an estimate from row counts, so the value is held at the maximum if the
    // runner reports more steps than were counted.
    connect(runner_, &SiteBuildRunner::stepped, this,
            [this] { pbWwwProgress->setValue(qMin(pbWwwProgress->maximum(), pbWwwProgress->value() + 1)); });
    connect(runner_, &SiteBuildRunner::finished, this, [this](const SiteResult& r) { buildFinished(r); });
    connect(runner_, &SiteBuildRunner::failed, this,
            [this](const QString& m, const QString& trace) { buildFailed(m, trace); });
    connect(runner_, &SiteBuildRunner::cancelled, this, [this] { buildCancelled(); });

    // The publisher adds its controls to the finished publishing page, and this has to happen
    // before localize(), which passes the request for captions on to it.
    if (const SitePublisherFactory f = sitePublisherFactory())
        publisher_ = f();
    if (publisher_)
        publisher_->buildControls(publishPage);
    // localize() comes first because it fills the combo boxes and check lists; loadSettings() then
    // selects among those items. In the other order the stored indexes would be set on empty combo
    // boxes and lost.
    localize();
    loadSettings();
    showBrowserIcon();
}

// Ends a running build and the publisher's work while the widgets and members that their results
// refer to still exist.
SiteTabWidget::~SiteTabWidget()
{
    stop();
}

void SiteTabWidget::buildSettingsPage(QWidget* page)
{
    auto* cols = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    cols->addLayout(left, 1);
    cols->addLayout(right, 1);

    auto* general = new QGroupBox(page);
    general->setObjectName(QStringLiteral("gbSiteGeneral"));
    auto* form = new QFormLayout(general);
    cbSiteTempl->setParent(general);
    cbSiteTempl->setMinimumWidth(260);
    form->addRow(caption(general, "lblSiteTempl"), cbSiteTempl);
    edSiteName = new QLineEdit(general);
    edSiteName->setObjectName(QStringLiteral("edSiteName"));
    form->addRow(caption(general, "lblSiteName"), edSiteName);
    auto* logoRow = new QHBoxLayout;
    imgLogoSite = new QLabel(general);
    imgLogoSite->setObjectName(QStringLiteral("imgLogoSite"));
    imgLogoSite->setFixedSize(320, 57);
    imgLogoSite->setFrameShape(QFrame::StyledPanel);
    imgLogoSite->setAlignment(Qt::AlignCenter);
    logoRow->addWidget(imgLogoSite);
    auto* logoButtons = new QVBoxLayout;
    bnLogoSite = new QPushButton(general);
    bnLogoSite->setObjectName(QStringLiteral("bnLogoSite"));
    bnLogoReset = new QPushButton(general);
    bnLogoReset->setObjectName(QStringLiteral("bnLogoReset"));
    logoButtons->addWidget(bnLogoSite);
    logoButtons->addWidget(bnLogoReset);
    logoRow->addLayout(logoButtons);
    logoRow->addStretch(1);
    form->addRow(caption(general, "lblLogo"), logoRow);
    edSiteBuildFolder = new QLineEdit(general);
    edSiteBuildFolder->setObjectName(QStringLiteral("edSiteBuildFolder"));
    form->addRow(caption(general, "lblSiteBuildFolder"), edSiteBuildFolder);
    cbSiteHideLiving = new QCheckBox(general);
    cbSiteHideLiving->setObjectName(QStringLiteral("cbSiteHideLiving"));
    form->addRow(QString(), cbSiteHideLiving);
    left->addWidget(general);

    auto* pagesBox = new QGroupBox(page);
    pagesBox->setObjectName(QStringLiteral("gbSitePages"));
    auto* pl = new QGridLayout(pagesBox);
    auto box = [pagesBox](const char* name, int tag) {
        auto* c = new QCheckBox(pagesBox);
        c->setObjectName(QLatin1String(name));
        c->setProperty("tag", tag);
        return c;
    };
    cbShowPageMain = box("cbShowPageMain", 1);
    cbShowPageMain->setChecked(true);
    cbShowPageMain->setEnabled(false); // the main page is always there
    cbShowPagePers = box("cbShowPagePers", 2);
    cbShowPageFam = box("cbShowPageFam", 3);
    cbShowPageEven = box("cbShowPageEven", 4);
    cbShowPageDoc = box("cbShowPageDoc", 5);
    cbShowPageTree = box("cbShowPageTree", 6);
    cbShowPageInfo = box("cbShowPageInfo", 7);
    QCheckBox* boxes[] = {cbShowPageMain, cbShowPagePers, cbShowPageFam, cbShowPageEven,
                          cbShowPageDoc,  cbShowPageTree, cbShowPageInfo};
    // Fills two columns row by row: box 0 goes to row 0, column 0, box 1 to row 0, column 1, and
    // box 6 to row 3, column 0. Each toggle refreshes which of the dependent lists are enabled.
    for (int i = 0; i < 7; ++i) {
        pl->addWidget(boxes[i], i / 2, i % 2);
        connect(boxes[i], &QCheckBox::toggled, this, [this] { cbShowPageMainClick(); });
    }
    left->addWidget(pagesBox);

    auto* homeBox = new QGroupBox(page);
    homeBox->setObjectName(QStringLiteral("gbSiteHome"));
    auto* hl = new QHBoxLayout(homeBox);
    hl->addWidget(caption(homeBox, "lblTypeMainPage"));
    cbTypeMainPage = new QComboBox(homeBox);
    cbTypeMainPage->setObjectName(QStringLiteral("cbTypeMainPage"));
    // As wide as its longest item in every language.
    cbTypeMainPage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    hl->addWidget(cbTypeMainPage);
    bnSetupMainPage = new QPushButton(homeBox);
    bnSetupMainPage->setObjectName(QStringLiteral("bnSetupMainPage"));
    hl->addWidget(bnSetupMainPage);
    hl->addStretch(1);
    left->addWidget(homeBox);

    auto* docBox = new QGroupBox(page);
    docBox->setObjectName(QStringLiteral("gbSiteDocs"));
    auto* dl = new QFormLayout(docBox);
    cbCountColDoc = new QComboBox(docBox);
    cbCountColDoc->setObjectName(QStringLiteral("cbCountColDoc"));
    // Settings and build options carry the index in this list, not the number shown: index 0 is 2
    // columns and index 4 is 6. Inserting an item at the front would shift the meaning of every
    // stored choice.
    cbCountColDoc->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                             QStringLiteral("6")});
    dl->addRow(caption(docBox, "lblCountColDoc"), cbCountColDoc);
    cbAlignDoc = new QComboBox(docBox);
    cbAlignDoc->setObjectName(QStringLiteral("cbAlignDoc"));
    dl->addRow(caption(docBox, "lblAlignDoc"), cbAlignDoc);
    left->addWidget(docBox);
    left->addStretch(1);

    auto list = [page, right](const char* name, const char* label) {
        right->addWidget(caption(page, label));
        auto* l = new CheckList(page);
        l->setObjectName(QLatin1String(name));
        right->addWidget(l);
        return l;
    };
    cbListSectionPers = list("cbListSectionPers", "lblListSectionPers");
    cbListSectionFam = list("cbListSectionFam", "lblListSectionFam");
    cbListSectionEven = list("cbListSectionEven", "lblListSectionEven");
    cbShowTrees = list("cbShowTrees", "lblShowTrees");
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(caption(page, "lblTempl"));
    cbTempl = new QComboBox(page);
    cbTempl->setObjectName(QStringLiteral("cbTempl"));
    cbTempl->setMaxVisibleItems(15);
    chartRow->addWidget(cbTempl, 1);
    right->addLayout(chartRow);
    right->addSpacing(12);

    auto* run = new QHBoxLayout;
    cbCreateSite->setParent(page);
    cbCreateSite->setIcon(commandIcon(QStringLiteral("cbCreateSite")));
    cbCreateSite->setMinimumHeight(36);
    run->addWidget(cbCreateSite);
    bnCancelSite = new QPushButton(page);
    bnCancelSite->setObjectName(QStringLiteral("bnCancelSite"));
    bnCancelSite->hide();
    run->addWidget(bnCancelSite);
    run->addStretch(1);
    right->addLayout(run);
    pbWwwProgress = new QProgressBar(page);
    pbWwwProgress->setObjectName(QStringLiteral("pbWwwProgress"));
    pbWwwProgress->hide();
    right->addWidget(pbWwwProgress);
    lblStatus = caption(page, "lblStatus");
    lblStatus->hide();
    right->addWidget(lblStatus);
    right->addStretch(1);

    connect(cbTypeMainPage, &QComboBox::currentIndexChanged, this, [this] { cbTypeMainPagePropertiesChange(); });
    connect(bnSetupMainPage, &QPushButton::clicked, this, [this] { bnSetupMainPageClick(); });
    connect(bnLogoSite, &QPushButton::clicked, this, [this] { bnLogoSiteClick(); });
    connect(bnLogoReset, &QPushButton::clicked, this, [this] { bnLogoResetClick(); });
    // Drops only connections from this button to this tab, so that one click leads to one call of
    // cbCreateSiteClick. Connections to other receivers are not touched.
    cbCreateSite->disconnect(this);
    connect(cbCreateSite, &QPushButton::clicked, this, [this] { cbCreateSiteClick(); });
    // Cancel only passes the request to the runner. The page stays locked until one of the
    // runner's outcome signals reaches the tab.
    connect(bnCancelSite, &QPushButton::clicked, this, [this] { runner_->cancel(); });
}

void SiteTabWidget::buildPreviewPage(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    bnOpenBrowser->setParent(page);
    bnOpenBrowser->setIcon(commandIcon(QStringLiteral("bnOpenBrowser")));
    bar->addWidget(bnOpenBrowser);
    bnPrevPage = new QToolButton(page);
    bnPrevPage->setObjectName(QStringLiteral("bnPrevPage"));
    bnPrevPage->setIcon(ui::fromTheme({QStringLiteral("go-previous")}));
    bnPrevPage->setEnabled(false);
    bnNextPage = new QToolButton(page);
    bnNextPage->setObjectName(QStringLiteral("bnNextPage"));
    bnNextPage->setIcon(ui::fromTheme({QStringLiteral("go-next")}));
    bnNextPage->setEnabled(false);
    bar->addWidget(bnPrevPage);
    bar->addWidget(bnNextPage);
    bar->addStretch(1);
    l->addLayout(bar);
    wpPreview = new QWidget(page);
    wpPreview->setObjectName(QStringLiteral("wpPreview"));
    auto* wl = new QVBoxLayout(wpPreview);
    wl->setContentsMargins(0, 0, 0, 0);
    l->addWidget(wpPreview, 1);
    bnOpenBrowser->setEnabled(true);
    connect(bnOpenBrowser, &QPushButton::clicked, this, [this] { bnOpenBrowserClick(); });
    // The browser view is created by the first successful preview, so until then the pointer is
    // null and the button does nothing.
    connect(bnPrevPage, &QToolButton::clicked, this, [this] {
        if (wvbPreview)
            wvbPreview->back();
    });
    connect(bnNextPage, &QToolButton::clicked, this, [this] {
        if (wvbPreview)
            wvbPreview->forward();
    });
}

void SiteTabWidget::buildPublishPage(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(caption(page, "lblSiteFolder"));
    edSiteFolder = new QLineEdit(page);
    edSiteFolder->setObjectName(QStringLiteral("edSiteFolder"));
    edSiteFolder->setReadOnly(true);
    row->addWidget(edSiteFolder, 1);
    bnOpenFolder = new QPushButton(page);
    bnOpenFolder->setObjectName(QStringLiteral("bnOpenFolder"));
    bnOpenFolder->setIcon(ui::fromTheme({QStringLiteral("folder-open")}));
    row->addWidget(bnOpenFolder);
    l->addLayout(row);
    bnUploadOnSite->setParent(page);
    bnUploadOnSite->setIcon(commandIcon(QStringLiteral("bnUploadOnSite")));
    l->addWidget(bnUploadOnSite, 0, Qt::AlignLeft);
    l->addStretch(1);
    connect(bnOpenFolder, &QPushButton::clicked, this, [this] { bnOpenFolderClick(); });
    connect(bnUploadOnSite, &QPushButton::clicked, this, [this] { bnUploadOnSiteClick(); });
}

void SiteTabWidget::localize()
{
    bnSite[0]->setText(t(sSiteSetting));
    bnSite[1]->setText(t(sPreview));
    bnSite[2]->setText(t(sSitePublishing));
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbSiteGeneral")))
        g->setTitle(t(sGeneral));
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbSitePages")))
        g->setTitle(t(sDisplayedInfo));
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbSiteHome")))
        g->setTitle(t(sDisplayPageHome));
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("gbSiteDocs")))
        g->setTitle(t(sPhotoAlbum));
    // Looks the label up by the name given to caption(); a name without a label is passed over.
    auto label = [this](const char* name, const QString& text) {
        if (auto* l = findChild<QLabel*>(QLatin1String(name)))
            l->setText(text);
    };
    label("lblSiteTempl", t(sSiteTemplate));
    label("lblSiteName", t(sSiteTitle));
    // A title the user never chose follows the language.
    if (isDefaultSiteName(edSiteName->text()) && edSiteName->text() != t(sSiteDefaultName))
        edSiteName->setText(t(sSiteDefaultName));
    label("lblLogo", t(sLogo) + QStringLiteral(" (320x57)"));
    label("lblSiteBuildFolder", t(sSiteBuildFolder));
    label("lblTypeMainPage", t(sTypePage));
    label("lblCountColDoc", t(sSiteColumns));
    label("lblAlignDoc", t(sNavbarLocation));
    label("lblListSectionPers", t(sDisplaySecPers));
    label("lblListSectionFam", t(sDisplaySecFam));
    label("lblListSectionEven", t(sSiteEventSections));
    label("lblShowTrees", t(sGenerateTrees));
    label("lblTempl", t(sChartTemplate));
    label("lblSiteFolder", t(sCurrSiteLoc));
    edSiteBuildFolder->setPlaceholderText(QDir::toNativeSeparators(QDir(dataDir()).filePath(QStringLiteral("site"))));
    bnLogoSite->setText(t(sSelect1));
    bnLogoReset->setText(t(sSiteLogoReset));
    bnLogoReset->setToolTip(t(sSiteLogoResetHint));
    cbSiteHideLiving->setText(t(sSiteHideLiving));
    cbShowPageMain->setText(t(sDisplayPageHome));
    cbShowPagePers->setText(t(sDisplayPagePers));
    cbShowPageFam->setText(t(sDisplayPageFam));
    cbShowPageEven->setText(t(sDisplayPageEvent));
    cbShowPageDoc->setText(t(sDisplayPagePhoto));
    cbShowPageTree->setText(t(sDisplayPageTree));
    cbShowPageInfo->setText(t(sDisplayPageInfo));
    cbListSectionPers->setItems({t(sSiteGeneralData), t(sFamilyTies), t(sFacts), t(sPersEvents), t(sDocs)});
    cbListSectionFam->setItems({t(sSiteGeneralData), t(sChildren), t(sDocs)});
    cbListSectionEven->setItems({t(sSiteGeneralData), t(sParticipants), t(sDocs)});
    // The butterfly and the fan chart under the names the chart window's menu gives them.
    cbShowTrees->setItems({t(sUpTree), t(sDownTree), t(sBaterfly2), t(sPieChat2)});
    // Refilling a combo box loses its selection, so the index is kept and set again. Signals are
    // blocked meanwhile, otherwise the passing index -1 would be stored and would switch the setup
    // button. On the first call the index is -1 because the box is still empty, and qMax turns it
    // into 0, the standard page.
    const int type = cbTypeMainPage->currentIndex();
    cbTypeMainPage->blockSignals(true);
    cbTypeMainPage->clear();
    cbTypeMainPage->addItems({t(sStandard), t(sCustom)});
    cbTypeMainPage->setCurrentIndex(qMax(0, type));
    cbTypeMainPage->blockSignals(false);
    bnSetupMainPage->setText(t(sSiteSetupButton));
    // Read before clear() for the same reason. Signals are not blocked here: once the settings are
    // loaded, passing values are stored too, and the last setCurrentIndex leaves the right one in
    // force.
    const int align = cbAlignDoc->currentIndex();
    cbAlignDoc->clear();
    cbAlignDoc->addItems({t(sRight), t(sLeft)});
    cbAlignDoc->setCurrentIndex(qMax(0, align));
    cbCreateSite->setText(t(sCreateSite));
    bnCancelSite->setText(t(sCancel).remove(QLatin1Char('&')));
    bnOpenBrowser->setText(t(sOpenInBrowser));
    bnPrevPage->setToolTip(t(sPrev));
    bnNextPage->setToolTip(t(sSiteForward));
    bnOpenFolder->setText(t(sOpenFolder) + QStringLiteral("..."));
    bnUploadOnSite->setText(t(sSitePublish));
    if (publisher_)
        publisher_->localize();
}

// Refills the chart templates from the open project and keeps the selection by template id, not by
// position, since another project may hold other rows.
void SiteTabWidget::fillChartTemplates()
{
    const QVariant current = cbTempl->currentData();
    cbTempl->clear();
    // The list is cleared before this test, so without an open project it ends up empty and not
    // with the templates of the project before.
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    const bool russian = GetLangCode() == QLatin1String("RU") || GetLangCode() == QLatin1String("UA");
    auto st = dmMain->ADOConnectionM.prepare(
        QStringLiteral("SELECT TEMPL_ID, TEMPL_NAME, TEMPL_NAME_EN FROM TEMPL ORDER BY TEMPL_ID"));
    while (st->step()) {
        const QString ru = st->isNull(1) ? QString() : st->text(1);
        const QString en = st->isNull(2) ? QString() : st->text(2);
        // The whole condition before the question mark decides: the first name is taken for a
        // Russian or Ukrainian interface, or when the English name is NULL or empty. The id
        // travels as item data and becomes ChartTemplateId in currentOptions.
        cbTempl->addItem(russian || en.isEmpty() ? ru : en, static_cast<int>(st->int64(0)));
    }
    // findData gives -1 when the former template is gone or nothing was selected yet; then the
    // first template is taken, or none if the table is empty.
    const int at = cbTempl->findData(current);
    cbTempl->setCurrentIndex(at >= 0 ? at : (cbTempl->count() > 0 ? 0 : -1));
}

// Puts the stored settings into the widgets and only then connects the widgets to storeSettings.
// It is meant to run once per tab: a second run would connect every signal again and store each
// change twice.
void SiteTabWidget::loadSettings()
{
    const SiteSettings& s = siteSettings();
    // No name chosen yet (or the former built-in Russian one): the default
    // of the interface language.
    edSiteName->setText(isDefaultSiteName(s.mSiteName) ? t(sSiteDefaultName) : s.mSiteName);
    cbShowPagePers->setChecked(s.mShowPagePers);
    cbShowPageFam->setChecked(s.mShowPageFam);
    cbShowPageEven->setChecked(s.mShowPageEven);
    cbShowPageDoc->setChecked(s.mShowPageDoc);
    cbShowPageTree->setChecked(s.mShowPageTree);
    cbShowPageInfo->setChecked(s.mShowPageInfo);
    cbListSectionPers->setValue(s.mListSectionPers);
    cbListSectionFam->setValue(s.mListSectionFam);
    cbListSectionEven->setValue(s.mListSectionEven);
    cbShowTrees->setValue(s.mShowTrees);
    cbCountColDoc->setCurrentIndex(s.mCountColDoc);
    cbAlignDoc->setCurrentIndex(s.mAlignDoc);
    edSiteBuildFolder->setText(s.mSiteBuildFolder);
    cbSiteHideLiving->setChecked(s.mSiteHideLiving);
    logoFile_ = s.mCustomLogoFileName;
    edSiteFolder->setText(QDir::toNativeSeparators(s.mFolderSite));
    // Keeps a stored value within the two items of the box: -3 becomes 0 and 5 becomes 1.
    cbTypeMainPage->setCurrentIndex(qBound(0, s.mTypeMainPage, 1));
    // Called directly because the widgets signal only a change: a stored value equal to the one
    // already shown would otherwise leave the dependent controls in the wrong state.
    cbTypeMainPagePropertiesChange();
    cbShowPageMainClick();
    if (logoFile_.isEmpty())
        bnLogoResetClick();
    else
        imgLogoSite->setPixmap(QPixmap::fromImage(QImageReader(logoFile_).read()).scaled(
            imgLogoSite->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Every change is in force at once, so that closing keeps it.
    auto keep = [this] { storeSettings(); };
    // Connected after the values above were set, so that filling one widget does not write the
    // still unfilled others back over the settings being read.
    for (QCheckBox* c : {cbShowPagePers, cbShowPageFam, cbShowPageEven, cbShowPageDoc, cbShowPageTree, cbShowPageInfo,
                         cbSiteHideLiving})
        connect(c, &QCheckBox::toggled, this, keep);
    for (QLineEdit* e : {edSiteName, edSiteBuildFolder})
        connect(e, &QLineEdit::textChanged, this, keep);
    for (QComboBox* c : {cbTypeMainPage, cbCountColDoc, cbAlignDoc})
        connect(c, &QComboBox::currentIndexChanged, this, keep);
    for (CheckList* l : {cbListSectionPers, cbListSectionFam, cbListSectionEven, cbShowTrees})
        connect(l, &QListWidget::itemChanged, this, keep);
    // Until this point storeSettings returns at once. That matters for bnLogoResetClick above,
    // which calls it in the middle of loading.
    loaded_ = true;
    // The title shown is the one in force (the mail of the publishing page uses it too).
    storeSettings();
}

// Copies the widgets into the settings in memory; cbCreateSiteClick is where the tab has them
// written out. The site folder is not among them, because it changes only when a build finishes.
void SiteTabWidget::storeSettings()
{
    if (!loaded_)
        return;
    SiteSettings& s = siteSettings();
    s.mSiteName = edSiteName->text();
    s.mShowPagePers = cbShowPagePers->isChecked();
    s.mShowPageFam = cbShowPageFam->isChecked();
    s.mShowPageEven = cbShowPageEven->isChecked();
    s.mShowPageDoc = cbShowPageDoc->isChecked();
    s.mShowPageTree = cbShowPageTree->isChecked();
    s.mShowPageInfo = cbShowPageInfo->isChecked();
    s.mListSectionPers = cbListSectionPers->value();
    s.mListSectionFam = cbListSectionFam->value();
    s.mListSectionEven = cbListSectionEven->value();
    s.mShowTrees = cbShowTrees->value();
    s.mCountColDoc = cbCountColDoc->currentIndex();
    s.mAlignDoc = cbAlignDoc->currentIndex();
    s.mTypeMainPage = cbTypeMainPage->currentIndex();
    s.mSiteBuildFolder = edSiteBuildFolder->text().trimmed();
    s.mSiteHideLiving = cbSiteHideLiving->isChecked();
    s.mCustomLogoFileName = logoFile_;
}

// Goes back to the settings page, except during a build, when the user stays on the page they were
// looking at.
void SiteTabWidget::startOnSettings()
{
    if (pages->currentIndex() != 0 && !runner_->running())
        bnSite1Click(0);
}

void SiteTabWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window coming back from the task bar is no new opening.
    if (!event->spontaneous())
        startOnSettings();
}

void SiteTabWidget::shown()
{
    // Each opening starts on the settings page, with the standard logo of the
    // open project's language unless the user chose one; the other choices
    // are the stored ones, which the program keeps between runs.
    startOnSettings();
    if (logoFile_.isEmpty())
        bnLogoResetClick();
    // The templates belong to the open project, which may be another one than at the last opening,
    // so they are read anew each time.
    fillChartTemplates();
    if (cbSiteTempl->count() > 0 && cbSiteTempl->currentIndex() < 0)
        cbSiteTempl->setCurrentIndex(0);
    cbCreateSite->setEnabled(!runner_->running());
    bnOpenBrowser->setEnabled(true);
    bnUploadOnSite->setEnabled(!runner_->running() && publisher_ != nullptr);
}

// The cancel request comes before the wait, otherwise closing would last as long as the whole
// build. The publisher is stopped once the runner has ended. Both Handle::stop and the destructor
// come here, so this can run more than once.
void SiteTabWidget::stop()
{
    runner_->cancel();
    runner_->wait();
    if (publisher_)
        publisher_->stop();
}

// Also called from code, with a page from 0 to 2, which is why it checks the button itself. Every
// switch to page 1 loads the start page of the site again, so a newly built site shows up without
// further steps.
void SiteTabWidget::bnSite1Click(int page)
{
    pages->setCurrentIndex(page);
    bnSite[page]->setChecked(true);
    if (page == 1)
        preview();
}

// Enables the lists whose page is selected. The tree kinds depend on the persons page, not on the
// tree page. setBuilding calls this too, after it has enabled everything.
void SiteTabWidget::cbShowPageMainClick()
{
    cbListSectionPers->setEnabled(cbShowPagePers->isChecked());
    cbShowTrees->setEnabled(cbShowPagePers->isChecked());
    cbListSectionFam->setEnabled(cbShowPageFam->isChecked());
    cbListSectionEven->setEnabled(cbShowPageEven->isChecked());
    cbCountColDoc->setEnabled(cbShowPageDoc->isChecked());
    cbAlignDoc->setEnabled(cbShowPageDoc->isChecked());
}

void SiteTabWidget::cbTypeMainPagePropertiesChange()
{
    const bool custom = cbTypeMainPage->currentIndex() == 1;
    bnSetupMainPage->setEnabled(custom);
    // Empty slides mark a main page that was not set up yet; it then starts with the default
    // slides, all parts shown and no text of its own. Once there are slides, switching between
    // standard and custom leaves the user's setup as it is.
    if (custom && home.fSlides.empty()) {
        home.fShowSlider = home.fBodyStandard = home.fShowHeader = home.fShowFooter = home.fShowSetup = true;
        home.fCustomBodyText.clear();
        home.fSlides = defaultSlidesNow();
    }
}

// The setup is replaced only when the dialog is accepted; after Cancel the former one stays. It
// lives in this tab, since storeSettings does not write it.
void SiteTabWidget::bnSetupMainPageClick()
{
    TfmExportSiteSetup dialog(window());
    dialog.load(home);
    if (dialog.exec() == QDialog::Accepted)
        home = dialog.result();
}

void SiteTabWidget::bnLogoSiteClick()
{
    const QString file = ui::dialogs().openFileName(window(), t(sSelectImage), QString(),
                                                    QStringLiteral("Images|*.png;*.jpg;*.jpeg;*.bmp;*.gif"));
    if (file.isEmpty())
        return;
    // The picture is decoded before anything is changed, so a file that cannot be read as an image
    // leaves the present logo and its setting alone.
    const QImage img = QImageReader(file).read();
    if (img.isNull())
        return;
    logoFile_ = file;
    imgLogoSite->setPixmap(QPixmap::fromImage(img).scaled(imgLogoSite->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    storeSettings();
}

// Goes back to the standard logo. An empty logoFile_ stands for that choice, and shown() relies on
// it to pick the picture again for each opened project.
void SiteTabWidget::bnLogoResetClick()
{
    if (dmMain) {
        // The project's language decides here, not that of the interface. Without an open project
        // the language is empty and the logo of the En collection is shown.
        const QString lang = dmMain->ADOConnectionM.isOpen() ? GetProjectLangCode(dmMain->ADOConnectionM) : QString();
        const bool russian = lang == QLatin1String("RU") || lang == QLatin1String("UA");
        const QPixmap logo = (russian ? dmMain->cxImageCollectionLogo : dmMain->cxImageCollectionLogoEn).pixmap();
        imgLogoSite->setPixmap(logo.scaled(imgLogoSite->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    logoFile_.clear();
    storeSettings();
}

// Estimates the steps of a build: one for each person, one more per person for each selected tree
// kind, and one for each family, event and document. With 100 persons, two tree kinds, 30
// families, 50 events and 20 documents that makes 100 * 3 + 30 + 50 + 20 = 400. Pages switched off
// are counted too.
int SiteTabWidget::progressMaximum() const
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return 0;
    // The table name goes into the SQL text as it is, so only constant names may be passed.
    auto count = [](const char* table) {
        return dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM %1").arg(QLatin1String(table))).toInt();
    };
    // One character stands for each of the four tree kinds, and a 1 marks a selected one: 1010
    // adds two steps per person.
    const QString trees = cbShowTrees->value().left(4);
    return count("PERS") * (1 + static_cast<int>(trees.count(QLatin1Char('1')))) + count("FAM") + count("PERS_EVEN")
        + count("DOC");
}

// Gathers everything the build needs on the window's thread, so that changes to the tab later on
// do not reach a build already started.
SiteOptions SiteTabWidget::currentOptions() const
{
    SiteOptions o;
    // Template names may hold backslashes, which are no separators here, so sub\a.htm becomes
    // sub/a.htm. An index outside the list leaves only the folder as the path, and
    // cbCreateSiteClick turns that down because it is not a file.
    const int i = cbSiteTempl->currentIndex();
    o.TemplateFile = programDir() + QStringLiteral("TEMPLATES/")
        + (i >= 0 && i < templateFiles_->size() ? QString(templateFiles_->at(i)).replace(QLatin1Char('\\'), QLatin1Char('/')) : QString());
    o.SiteName = edSiteName->text();
    o.LogoFile = logoFile_;
    o.ShowPageMain = cbShowPageMain->isChecked();
    // The user's setup counts only while the custom type is selected. The standard type takes the
    // default slides with every part shown, even if a custom setup exists in the tab.
    if (cbTypeMainPage->currentIndex() == 1) {
        o.Slides = home.fSlides;
        o.ShowSlider = home.fShowSlider;
        o.CustomMainText = home.fCustomBodyText;
        o.HeaderShow = home.fShowHeader;
        o.FooterShow = home.fShowFooter;
        o.SetupShow = home.fShowSetup;
    } else {
        o.Slides = defaultSlidesNow();
        o.ShowSlider = true;
        o.HeaderShow = o.FooterShow = o.SetupShow = true;
    }
    o.ShowPagePers = cbShowPagePers->isChecked();
    o.PersSections = cbListSectionPers->value();
    o.TreeKinds = cbShowTrees->value();
    o.ShowPageFam = cbShowPageFam->isChecked();
    o.FamSections = cbListSectionFam->value();
    o.ShowPageEven = cbShowPageEven->isChecked();
    o.EvenSections = cbListSectionEven->value();
    o.ShowPageDoc = cbShowPageDoc->isChecked();
    o.DocColumns = cbCountColDoc->currentIndex();
    o.DocAlign = cbAlignDoc->currentIndex();
    o.ShowPageTree = cbShowPageTree->isChecked();
    o.ShowPageInfo = cbShowPageInfo->isChecked();
    o.ChartTemplateId = cbTempl->currentData().toInt();
    o.buildFolder = edSiteBuildFolder->text().trimmed();
    o.docFolder = w_.fDocPath;
    o.hideLiving = cbSiteHideLiving->isChecked();
    o.texts = SiteTexts::current();
    // The language of the project comes first; that of the interface stands in when no project is
    // open.
    o.projectLang = dmMain && dmMain->ADOConnectionM.isOpen() ? GetProjectLangCode(dmMain->ADOConnectionM) : GetLangCode();
    o.JpegQuality = mainState().JpegQuality;
    o.chart = SiteChartSettings::fromRegistry();
    if (dmMain && dmMain->ADOConnection.isOpen())
        o.fileIcons = fileIconsFor(dmMain->ADOConnection);
    return o;
}

// Checks the input, keeps the settings and starts a build. True means that the runner has started,
// not that the site is ready; the result comes later through the runner's signals.
bool SiteTabWidget::cbCreateSiteClick()
{
    if (runner_->running())
        return false;
    // The focus goes to the first field that lacks a value: the template list if nothing is
    // selected there, otherwise the title. A title of spaces counts as empty.
    if (cbSiteTempl->currentIndex() < 0 || edSiteName->text().trimmed().isEmpty()) {
        ui::messageBox(t(sRequestField), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, window());
        (cbSiteTempl->currentIndex() < 0 ? static_cast<QWidget*>(cbSiteTempl) : edSiteName)->setFocus();
        return false;
    }
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return false;
    const SiteOptions options = currentOptions();
    if (!QFileInfo(options.TemplateFile).isFile()) {
        ui::messageBox(QString(t(sTempFileWarn)).replace(QStringLiteral("%s"), QDir::toNativeSeparators(options.TemplateFile)),
                       t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, window());
        return false;
    }
    // The choices of this build are kept now, not only when the program closes.
    storeSettings();
    // The store function may be unset, hence the test. A failure to write the settings is reported
    // but does not keep the site from being built.
    if (siteSettings().store) {
        try {
            siteSettings().store();
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
    }
    // An empty project gives 0 steps, and Qt shows a progress bar with the range 0 to 0 as a busy
    // indicator; at least 1 keeps it an ordinary bar.
    pbWwwProgress->setRange(0, qMax(1, progressMaximum()));
    pbWwwProgress->setValue(0);
    lblStatus->clear();
    // Locked before the start, so that the page is ready for whatever the runner reports. If the
    // start is refused, the lock has to be taken back here, as otherwise only the outcome handlers
    // release it.
    setBuilding(true);
    // The runner gets the paths of the two databases and not the connections the window is using.
    if (!runner_->start(options, dmMain->ADOConnection.path(), dmMain->ADOConnectionM.path())) {
        setBuilding(false);
        return false;
    }
    return true;
}

// Locks or releases the tab around a build. Each call with true needs one with false on every way
// out, because the wait cursor is started and stopped here. The box of the main page is left out
// of the list, since it stays disabled at all times.
void SiteTabWidget::setBuilding(bool on)
{
    for (QWidget* c : std::initializer_list<QWidget*>{cbCreateSite, cbSiteTempl, edSiteName, bnLogoSite, bnLogoReset,
                                                       cbShowPagePers, cbShowPageFam, cbShowPageEven, cbShowPageDoc,
                                                       cbShowPageTree, cbShowPageInfo, cbTypeMainPage, cbTempl,
                                                       cbListSectionPers, cbShowTrees, cbListSectionFam,
                                                       cbListSectionEven, cbCountColDoc, cbAlignDoc, edSiteBuildFolder,
                                                       cbSiteHideLiving, bnUploadOnSite})
        c->setEnabled(!on);
    // The loop has just enabled everything, so the rules between the controls are applied again.
    // With the families page off, for example, its section list is disabled once more here.
    if (!on) {
        cbShowPageMainClick();
        cbTypeMainPagePropertiesChange();
        bnUploadOnSite->setEnabled(publisher_ != nullptr);
    } else {
        bnSetupMainPage->setEnabled(false);
    }
    pbWwwProgress->setVisible(on);
    lblStatus->setVisible(on);
    bnCancelSite->setVisible(on);
    if (on)
        ui::WaitCursor::start();
    else
        ui::WaitCursor::stop();
}

void SiteTabWidget::buildFinished(const SiteResult& r)
{
    // Released first, so that the wait cursor is gone before the message at the end can open.
    setBuilding(false);
    // Set before the switch to the preview below, because preview() takes the page to load from
    // this setting. The order also lets the publisher and the folder field see the new site.
    siteSettings().mFolderSite = r.siteFolder;
    edSiteFolder->setText(QDir::toNativeSeparators(r.siteFolder));
    if (publisher_)
        publisher_->siteChanged(r.siteFolder);
    bnSite1Click(1);
    if (!r.leftOut.isEmpty()) {
        // The site stands; what it lacks is said, one document a line.
        ui::Task task;
        task.caption = t(sInfo);
        task.title = t(sSiteDocsLeftOut);
        QStringList lines;
        for (const QString& name : r.leftOut)
            lines << QString(t(sSiteDocNotFound)).replace(QStringLiteral("%s"), name);
        task.expandCaption = t(sList);
        task.expandedText = lines.join(QLatin1Char('\n'));
        task.expandedOpen = true;
        task.icon = ui::Icon::Warning;
        ui::taskDialog(task, window());
    }
}

void SiteTabWidget::buildFailed(const QString& message, const QString& trace)
{
    // Comes before the error window so that it does not open under a wait cursor with the tab
    // still locked.
    setBuilding(false);
    // The previous site stays the current one.
    ShowTrace(message, trace);
}

void SiteTabWidget::buildCancelled()
{
    setBuilding(false);
}

// Gives the path of the start page, or an empty string before the first build. Whether the file
// still exists is left to the callers to test, as the folder may have been removed since.
QString SiteTabWidget::siteIndex() const
{
    const QString folder = siteSettings().mFolderSite;
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/index.html");
}

void SiteTabWidget::preview()
{
    const QString index = siteIndex();
    if (index.isEmpty() || !QFileInfo::exists(index))
        return;
    if (!wvbPreview) {
        // If the engine is not ready, no view is created and the pointer stays null, so the next
        // visit to the page tries again.
        if (!browserEngineReady(this))
            return;
        wvbPreview = new web::BrowserView(wpPreview);
        wvbPreview->setObjectName(QStringLiteral("wvbPreview"));
        wpPreview->layout()->addWidget(wvbPreview);
        // Pages of the site stay in the preview; a link elsewhere opens outside.
        wvbPreview->browserPage()->setNavigationHook([this](const QUrl& url) {
            // Read at each navigation and not once, because a later build may use another folder.
            // The canonical path resolves links and dots, and is empty if the folder does not
            // exist.
            const QString root = QDir(siteSettings().mFolderSite).canonicalPath();
            if (url.isLocalFile()) {
                const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
                return !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
            }
            if (url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data"))
                return true;
            // Only a web or mail link the user clicked leaves for the
            // desktop, with its own address, never an address a page's
            // script went to by itself.
            wvbPreview->browserPage()->refuseLeaving(url);
            return false;
        });
        connect(wvbPreview, &web::BrowserView::navigationRefused, this, [this](const QUrl& url, bool byUser) {
            // The site's page the view shows, as the generator wrote it.
            openClickedLink(url, byUser, wvbPreview->url().toLocalFile(), this);
        });
        // Sets the two arrows from the view's history. It listens to both signals, so the arrows
        // follow a change of address at once and are set again when loading has ended.
        auto history = [this] {
            bnPrevPage->setEnabled(wvbPreview->history()->canGoBack());
            bnNextPage->setEnabled(wvbPreview->history()->canGoForward());
        };
        connect(wvbPreview, &QWebEngineView::urlChanged, this, history);
        connect(wvbPreview, &QWebEngineView::loadFinished, this, history);
    }
    wvbPreview->loadUrl(QUrl::fromLocalFile(index));
}

// Shows the program's own icon at once and replaces it when the desktop has named one for the
// default browser.
void SiteTabWidget::showBrowserIcon()
{
    bnOpenBrowser->setIcon(commandIcon(QStringLiteral("bnOpenBrowser")));
    // The desktop's helpers may take a second or more: asked off the window's thread.
    QPointer<SiteTabWidget> self(this);
    QThread* ask = QThread::create([self] {
        const QString icon = shell::defaultBrowserIcon();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Widgets may be touched only on the window's thread, so the result is queued to the
        // application object, which does not depend on the tab. The tab may have been closed in
        // the meantime; the QPointer is then null and the result is dropped.
        QMetaObject::invokeMethod(app, [self, icon] {
            if (!self)
                return;
            // A fixed picture only when the desktop names no browser with an icon.
            const QIcon shown = icon.isEmpty()                    ? QIcon()
                                : icon.startsWith(QLatin1Char('/')) ? QIcon(icon)
                                                                    : QIcon::fromTheme(icon);
            if (!shown.isNull())
                self->bnOpenBrowser->setIcon(shown);
            self->bnOpenBrowser->setProperty("browserIcon", icon);
        }, Qt::QueuedConnection);
    });
    // The thread object has no parent and nobody waits for it, so it deletes itself when it has
    // ended. Closing the tab is therefore not held up by a slow answer.
    connect(ask, &QThread::finished, ask, &QObject::deleteLater);
    ask->start();
}

void SiteTabWidget::bnOpenBrowserClick()
{
    const QString index = siteIndex();
    if (index.isEmpty() || !QFileInfo::exists(index)) {
        ui::messageBox(t(sPageNotFound), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, window());
        return;
    }
    shell::openUrl(QUrl::fromLocalFile(index));
}

void SiteTabWidget::bnOpenFolderClick()
{
    const QString folder = siteSettings().mFolderSite;
    if (folder.isEmpty())
        return;
    // The file manager opens the folder with the main page selected.
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("ShowItems"));
    // ShowItems expects a list of URIs and a startup id, so the second argument has to be sent
    // even though it is empty.
    m << QStringList{QUrl::fromLocalFile(folder + QStringLiteral("/index.html")).toString()} << QString();
    // Sent without waiting for the reply, so a slow file manager does not freeze the window. The
    // reply is not looked at.
    QDBusConnection::sessionBus().asyncCall(m);
}

void SiteTabWidget::bnUploadOnSiteClick()
{
    const QString folder = siteSettings().mFolderSite;
    if (!publisher_) {
        ui::messageBox(t(sSiteNoPublisher), t(sUpload), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Information, ui::Button::None, window());
        return;
    }
    // The folder comes from the settings and may have been deleted or emptied since the build, so
    // the start page is looked for again before the upload.
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/index.html"))) {
        ui::messageBox(t(sPageNotFound), t(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, window());
        return;
    }
    publisher_->upload(window(), folder);
}

// Hands the main window a function that creates the tab, so this has to be called before the
// window builds its pages.
void installSiteTab()
{
    mainHooks().siteTab = [](TfmMain& window, QWidget* page, QComboBox* templates,
                             const QStringList* templateFiles) -> std::unique_ptr<SiteTab> {
        // Created before the clearing below: the constructor finds the shell's buttons by name and
        // moves them and the template list into the tab, which keeps them from being deleted with
        // the shell's rows.
        auto* tab = new SiteTabWidget(window, page, templates, templateFiles);
        if (auto* l = qobject_cast<QBoxLayout*>(page->layout())) {
            // The tab fills the page below its title; the shell's rows go.
            while (l->count() > 1) {
                // Always index 1: taking an item moves the next one up, while item 0, the title,
                // stays. A taken item belongs to the caller and is deleted here, but deleting it
                // does not delete its widget, which needs its own deleteLater.
                QLayoutItem* item = l->takeAt(1);
                if (QLayout* sub = item->layout())
                    while (sub->count() > 0) {
                        QLayoutItem* inner = sub->takeAt(0);
                        if (inner->widget() && inner->widget() != templates)
                            inner->widget()->deleteLater();
                        delete inner;
                    }
                else if (item->widget() && item->widget() != tab)
                    item->widget()->deleteLater();
                delete item;
            }
            l->addWidget(tab, 1);
        }
        // The page owns the tab as its Qt parent, while the main window owns this handle, and
        // either may go first. The QPointer becomes null with the tab, so late calls do nothing,
        // and dropping the handle does not delete the tab.
        struct Handle : SiteTab {
            QPointer<SiteTabWidget> tab;
            void shown() override
            {
                if (tab)
                    tab->shown();
            }
            void stop() override
            {
                if (tab)
                    tab->stop();
            }
            void localize() override
            {
                if (tab)
                    tab->localize();
            }
        };
        auto h = std::make_unique<Handle>();
        h->tab = tab;
        return h;
    };
}

} // namespace kl::site
