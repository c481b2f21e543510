#include "reports/preview/TfmPreview.h"

#include "common/ui/PageLinkOpen.h"
#include "common/utils/WorkRecord.h"

#include "common/ui/BrowserStart.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/LangCodes.h"
#include "common/ui/ShowHelp.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/core/RunFolder.h"
#include "platform/db/MemTable.h"
#include "platform/settings/Registry.h"
#include "platform/shell/BrowserKind.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/web/BrowserView.h"
#include "reports/builders/ReportQuery.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/SheetExport.h"
#include "reports/preview/PreviewExporter.h"
#include "reports/preview/PreviewPages.h"
#include "reports/setup/TfmReportSetup.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QThread>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include <algorithm>
#include <vector>


namespace kl {

namespace {

const QString kSettingsKey = QStringLiteral("SOFTWARE\\KL\\fmPreview");
constexpr int kHelpContext = 1033;
constexpr int kPanelWidth = 750;

QAction* command(QWidget* owner, const char* name, const QIcon& icon, const QKeySequence& key = {})
{
    auto* a = new QAction(icon, QString(), owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    owner->addAction(a);
    return a;
}

QIcon themed(const QStringList& names, const char* mark)
{
    return ui::themedIcon(names, ui::badgeIcon(QString::fromLatin1(mark), QColor(0x3a, 0x6e, 0xa5)));
}

QByteArray pngOf(const QIcon& icon, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return bytes;
}

// The preview's browser outlives its window and serves the next one: the
// browser engine starts a page process for each new view, which takes most of
// a second, so the process starts once and every later preview finds it
// running. The view is kept hidden, without a parent, on an empty page.
QPointer<web::BrowserView>& keptBrowser()
{
    static QPointer<web::BrowserView> kept;
    return kept;
}

void deleteKeptBrowser()
{
    // Before the application object goes: the view's page must go before the
    // browser profile it uses.
    delete keptBrowser().data();
}

// An empty local page: the preview's browser waits on it, so the report's
// first page, a local file too, loads in the same page process and view (a
// page from elsewhere made the engine set up a new view in the window, a
// pause of a tenth of a second). It lies in the reports' own folder, the one
// folder the report's pages may read, which only the user can reach;
// without it the engine's own blank page serves.
QUrl blankPage()
{
    static const QByteArray kBlank = "<html><body></body></html>";
    QString path;
    try {
        path = QDir(outputSubFolder(QStringLiteral("reports"), false)).filePath(QStringLiteral("kl-preview-blank.html"));
    } catch (const Error&) {
        return {};
    }
    QFile f(path);
    const QFileInfo info(path);
    const bool ours = info.isFile() && !info.isSymLink() && info.size() == kBlank.size() && f.open(QIODevice::ReadOnly)
        && f.readAll() == kBlank;
    f.close();
    if (!ours && !RunFolder::writePrivateFile(path, kBlank))
        return {};
    return QUrl::fromLocalFile(path);
}

// Set on a view while its blank page loads. A page asked for meanwhile can
// be lost: the engine may commit the blank after it, and the view then waits
// for a page that never comes. The preview asks for its page once the blank's
// load has ended.
constexpr char kBlankLoading[] = "klBlankLoading";

void showBlankPage(web::BrowserView* view)
{
    const QUrl blank = blankPage();
    view->setProperty(kBlankLoading, true);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(view->page(), &QWebEnginePage::loadingChanged, view,
                              [view, blank, watch](const QWebEngineLoadingInfo& info) {
                                  // The engine's own blank, when ours cannot be written, has an address of its own.
                                  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus
                                      || (!blank.isEmpty()
                                          && QDir::cleanPath(info.url().toLocalFile())
                                              != QDir::cleanPath(blank.toLocalFile())))
                                      return;
                                  view->setProperty(kBlankLoading, false);
                                  QObject::disconnect(*watch);
                              });
    view->showBlank(blank);
}

web::BrowserView* takeBrowser(QWidget* parent)
{
    web::BrowserView* view = keptBrowser().data();
    keptBrowser().clear();
    if (!view) {
        view = new web::BrowserView(parent);
        // The page process starts now, while the first report is being built.
        showBlankPage(view);
        return view;
    }
    view->setParent(parent);
    view->setHidden(false);
    return view;
}

void keepBrowser(web::BrowserView* view)
{
    static const bool once = [] {
        qAddPostRoutine(deleteKeptBrowser);
        return true;
    }();
    Q_UNUSED(once);
    if (web::BrowserView* older = keptBrowser().data())
        older->deleteLater();
    view->hide();
    view->setParent(nullptr);
    showBlankPage(view);
    keptBrowser() = view;
}

// The progress line of a build: the persons written so far, in the plural
// form of the interface language.
QString personsWrittenText(int done)
{
    return formatText(pluralForm(GetUIString(LocRes::sReportBuilding), done, GetLangCode()), {QString::number(done)});
}

// One level of the busy cursor for a scope.
struct BusyLevel {
    BusyLevel() { StartWait(); }
    ~BusyLevel() { StopWait(); }
    BusyLevel(const BusyLevel&) = delete;
    BusyLevel& operator=(const BusyLevel&) = delete;
};

} // namespace

struct TfmPreview::BuildResult {
    QString path;
    QStringList pages;
    ReportSections sections;
    std::exception_ptr error;
};

TfmPreview::TfmPreview(QWidget* parent)
    : QDialog(parent)
    , PageBytes(kPreviewPageBytes)
    , exporter_(std::make_unique<PreviewExporter>(*this))
{
    setObjectName(QStringLiteral("fmPreview"));
    buildUi();
}

TfmPreview::~TfmPreview()
{
    stopWork();
    removeReportPages(ReportPages);
    // A view still printing goes with the window and its printer.
    if (printer_)
        return;
    WebBrowser->disconnect(this);
    WebBrowser->page()->disconnect(this);
    WebBrowser->removeEventFilter(this);
    if (WebBrowser->focusProxy())
        WebBrowser->focusProxy()->removeEventFilter(this);
    keepBrowser(WebBrowser);
}

void TfmPreview::stopWork()
{
    if (buildThread_) {
        // The window goes while a build runs: stop it and wait for its thread.
        buildProgress_->cancelled = true;
        buildThread_->wait();
        delete buildThread_;
        buildThread_ = nullptr;
        if (buildResult_ && !buildResult_->error && !buildResult_->path.isEmpty()) {
            QFile::remove(buildResult_->path);
            removeReportPages(buildResult_->pages);
        }
    }
    exporter_->stop();
}

void TfmPreview::buildUi()
{
    dxMemDataSec = new db::MemTable(this);
    dxMemDataSec->setObjectName(QStringLiteral("dxMemDataSec"));
    dxMemDataSec->addField(QStringLiteral("SEC_CODE"), db::FieldType::WideText, 20);
    dxMemDataSec->addField(QStringLiteral("VIEW_FLAG"), db::FieldType::Integer);

    bnClose = command(this, "bnClose", themed({QStringLiteral("window-close")}, "X"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    bnSaveAs = command(this, "bnSaveAs", themed({QStringLiteral("document-save-as")}, "S"),
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    bnPrint = command(this, "bnPrint", themed({QStringLiteral("document-print")}, "P"), QKeySequence(Qt::CTRL | Qt::Key_P));
    bnPrintSetup = command(this, "bnPrintSetup", themed({QStringLiteral("document-print-preview")}, "PV"));
    bnSetup = command(this, "bnSetup", themed({QStringLiteral("document-properties"), QStringLiteral("preferences-system")}, "T"),
                      QKeySequence(Qt::Key_F12));
    bnExportWord = command(this, "bnExportWord", themed({QStringLiteral("x-office-document")}, "W"));
    bnExportExcel = command(this, "bnExportExcel", themed({QStringLiteral("x-office-spreadsheet")}, "XL"));
    bnExportPDF = command(this, "bnExportPDF", themed({QStringLiteral("application-pdf"), QStringLiteral("x-office-document")}, "PDF"));
    bnExportEI = command(this, "bnExportEI", QIcon());
    bnPagePrev = command(this, "bnPagePrev", themed({QStringLiteral("go-previous")}, "<"), QKeySequence(Qt::ALT | Qt::Key_PageUp));
    bnPageNext = command(this, "bnPageNext", themed({QStringLiteral("go-next")}, ">"), QKeySequence(Qt::ALT | Qt::Key_PageDown));
    showBrowserKind(0);
    // The browser button shows the default browser's kind.
    if (dmMain)
        shell::whenDefaultBrowserKindKnown(this, [this](int kind) { showBrowserKind(kind); });

    ribbon = new ui::Ribbon(this);
    ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    ribbon->applicationButton()->hide();
    ribbon->addTab(QStringLiteral("tabMain"), QString());
    ribbon->helpButton()->setIcon(themed({QStringLiteral("help-contents"), QStringLiteral("help-browser")}, "?"));
    connect(ribbon->helpButton(), &QToolButton::clicked, this, [this] { ShowHelp(this, kHelpContext); });
    auto* actions = ribbon->addGroup(QStringLiteral("tabMain"), QStringLiteral("grActions"), QString());
    actions->addAction(bnClose);
    actions->addAction(bnSaveAs);
    actions->addAction(bnPrint);
    actions->addAction(bnPrintSetup);
    auto* view = ribbon->addGroup(QStringLiteral("tabMain"), QStringLiteral("grView"), QString());
    view->addAction(bnSetup);
    giTempl = new ui::IconGallery(this);
    giTempl->setObjectName(QStringLiteral("giTempl"));
    giTempl->setRibbonLayout(2);
    view->addWidget(giTempl);
    auto* exports = ribbon->addGroup(QStringLiteral("tabMain"), QStringLiteral("grExport"), QString());
    exports->addAction(bnExportWord);
    exports->addAction(bnExportExcel);
    exports->addAction(bnExportPDF);
    exports->addAction(bnExportEI);
    // Shown only while a long report is shown a page at a time.
    auto* pages = ribbon->addGroup(QStringLiteral("tabMain"), QStringLiteral("grPages"), QString());
    pages->addAction(bnPagePrev);
    cbPage = new QComboBox(this);
    cbPage->setObjectName(QStringLiteral("cbPage"));
    cbPage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbPage->setMaxVisibleItems(20);
    pages->addWidget(cbPage);
    pages->addAction(bnPageNext);
    pages->setVisible(false);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnClient"));
    client->setAutoFillBackground(true);
    QPalette grey = client->palette();
    grey.setColor(QPalette::Window, QColor(0xa0, 0xa0, 0xa0));
    client->setPalette(grey);
    gbPreview = new QFrame(client);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    gbPreview->setAutoFillBackground(true);
    QPalette white = gbPreview->palette();
    white.setColor(QPalette::Window, Qt::white);
    gbPreview->setPalette(white);
    // The page's shadow is painted by the grey client behind it: a graphics
    // effect on the page would render the browser through an offscreen
    // picture at every frame, which blocks the window while a page loads.
    client->installEventFilter(this);
    WebBrowser = takeBrowser(gbPreview);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->browserPage()->setKeepPage(true);
    WebBrowser->browserPage()->setFollowedPages({});
    QWebEngineSettings* s = WebBrowser->page()->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    auto* panelLayout = new QVBoxLayout(gbPreview);
    panelLayout->setContentsMargins(20, 20, 20, 20);
    panelLayout->addWidget(WebBrowser);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    ribbon->setMinimumHeight(ribbon->sizeHint().height() + 24);
    layout->addWidget(client, 1);

    connect(bnClose, &QAction::triggered, this, &QDialog::close);
    connect(bnSaveAs, &QAction::triggered, this, &TfmPreview::bnSaveAsClick);
    connect(bnPrint, &QAction::triggered, this, &TfmPreview::bnPrintClick);
    connect(bnPrintSetup, &QAction::triggered, this, &TfmPreview::bnPrintSetupClick);
    connect(bnSetup, &QAction::triggered, this, &TfmPreview::bnSetupClick);
    connect(bnExportWord, &QAction::triggered, this, [this] { ExportWord(true); });
    connect(bnExportExcel, &QAction::triggered, this, [this] { ExportExcel(true); });
    connect(bnExportPDF, &QAction::triggered, this, [this] { ExportPdf(true); });
    connect(bnExportEI, &QAction::triggered, this, [this] { ExportBrowser(true); });
    connect(giTempl, &ui::IconGallery::itemClicked, this, &TfmPreview::giTemplGroup2Item2Click);
    connect(WebBrowser, &web::BrowserView::navigationRefused, this, &TfmPreview::followLink);
    // A link to another page of the report is the engine's own load of it.
    connect(WebBrowser, &web::BrowserView::pageFollowed, this, [this](const QUrl& url) {
        const QString path = QDir::cleanPath(url.toLocalFile());
        for (int i = 0; i < ReportPages.size(); ++i) {
            if (QDir::cleanPath(ReportPages[i]) == path) {
                page_ = i;
                updatePageCommands();
                return;
            }
        }
    });
    connect(bnPagePrev, &QAction::triggered, this, [this] { showPage(page_ - 1); });
    connect(bnPageNext, &QAction::triggered, this, [this] { showPage(page_ + 1); });
    connect(cbPage, &QComboBox::activated, this, [this](int index) { showPage(index); });
    connect(WebBrowser, &web::BrowserView::pageLoaded, this, [this] {
        if (!isQuestionnaire())
            WebBrowser->runScript(QStringLiteral("document.body.style.overflowX = 'hidden';"
                                                 "document.body.style.overflowY = 'auto';"
                                                 "document.body.style.borderStyle = 'none';"));
    });
    // F1 anywhere in the window, the browser included, opens the help.
    installEventFilter(this);
    WebBrowser->installEventFilter(this);
    if (WebBrowser->focusProxy())
        WebBrowser->focusProxy()->installEventFilter(this);
    applyMainFont(this);
    resize(1280, 860);
    updateCommands();
}

void TfmPreview::showBrowserKind(int kind)
{
    static const int kImages[] = {95, 92, 93, 94, 95, 96};
    QIcon icon;
    if (dmMain)
        icon = dmMain->il32.icon(kImages[kind >= 1 && kind <= 5 ? kind : 0]);
    if (icon.isNull())
        icon = themed({QStringLiteral("web-browser"), QStringLiteral("internet-web-browser")}, "WWW");
    bnExportEI->setIcon(icon);
}

void TfmPreview::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sPreview));
    ribbon->setTabCaption(QStringLiteral("tabMain"), GetUIString(LocRes::sPreview));
    ribbon->group(QStringLiteral("grView"))->setCaption(GetUIString(LocRes::sView));
    ribbon->group(QStringLiteral("grActions"))->setCaption(GetUIString(LocRes::sActions));
    ribbon->group(QStringLiteral("grExport"))->setCaption(GetUIString(LocRes::sExport));
    auto caption = [](QAction* a, LocRes text, LocRes hint) {
        a->setText(GetUIString(text));
        a->setToolTip(GetUIString(hint));
    };
    ribbon->helpButton()->setToolTip(GetUIString(LocRes::sHelp));
    caption(bnClose, LocRes::sClose, LocRes::sCloseHintPV);
    caption(bnSaveAs, LocRes::sSaveAs, LocRes::sSaveAs);
    caption(bnPrint, LocRes::sPrint, LocRes::sPrintHintPV);
    caption(bnPrintSetup, LocRes::sPrintSetup, LocRes::sPrintSetup);
    caption(bnSetup, LocRes::sSetup, LocRes::sSetup);
    caption(bnExportWord, LocRes::sExportWord, LocRes::sExportWordHint);
    caption(bnExportExcel, LocRes::sExportExcel, LocRes::sExportExcelHint);
    caption(bnExportPDF, LocRes::sExportPDF, LocRes::sExportPDFHint);
    caption(bnExportEI, LocRes::sExportIE, LocRes::sExportIEHint);
    ribbon->group(QStringLiteral("grPages"))->setCaption(GetUIString(LocRes::sPage).trimmed());
    caption(bnPagePrev, LocRes::sBack, LocRes::sBack);
    caption(bnPageNext, LocRes::sNext, LocRes::sNext);
    bnPagePrev->setToolTip(bnPagePrev->toolTip().remove(QLatin1Char('&')));
    bnPageNext->setToolTip(bnPageNext->toolTip().remove(QLatin1Char('&')));
    updatePageCommands();
}

void TfmPreview::readSettings()
{
    Registry reg;
    if (!reg.openKey(kSettingsKey, false))
        return;
    BirthdayShowAll = reg.readBool(QStringLiteral("BirthdayShowAll"), true);
    EventShowDoc = reg.readBool(QStringLiteral("EventShowDoc"), true);
    TemplID = reg.readInteger(QStringLiteral("TemplID"), 1);
}

void TfmPreview::writeSettings() const
{
    Registry reg;
    if (!reg.openKey(kSettingsKey, true))
        return;
    reg.writeInteger(QStringLiteral("TemplID"), TemplID);
    reg.writeBool(QStringLiteral("BirthdayShowAll"), BirthdayShowAll);
    reg.writeBool(QStringLiteral("EventShowDoc"), EventShowDoc);
    reg.sync();
}

void TfmPreview::FillTemplateGallery(int templId)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    // The master database names its templates and their groups in Russian
    // and English: a Russian interface shows the Russian names, any other
    // the English ones in its own words where it has them (a Ukrainian one
    // must not read Russian).
    const bool russian = GetLangCode() == QLatin1String("RU");
    auto shown = [russian](const ReportQuery& q, const char* ru, const char* en) {
        return russian ? q.text(ru) : GetUIStringByText(q.text(en));
    };
    db::Connection& master = dmMain->ADOConnectionM;
    giTempl->beginUpdate();
    giTempl->clearGroups();
    ReportQuery cats(master, QStringLiteral("SELECT DISTINCT C.CAT_ID, C.CAT_NAME, C.CAT_NAME_EN FROM TEMPLR AS T INNER JOIN "
                                            "CATEGORY AS C ON T.CAT_ID = C.CAT_ID"));
    std::vector<std::pair<QString, int>> groups;
    for (cats.run(); cats.hasRow(); cats.next())
        groups.emplace_back(shown(cats, "CAT_NAME", "CAT_NAME_EN"), cats.integer("CAT_ID"));
    std::sort(groups.begin(), groups.end());
    QHash<int, int> groupOfCategory;
    for (const auto& [name, id] : groups)
        groupOfCategory.insert(id, giTempl->addGroup(name));
    ReportQuery templates(master, QStringLiteral("SELECT TEMPLR_ID, CAT_ID, TEMPLR_NAME, TEMPLR_NAME_EN, IMAGE FROM "
                                                 "TEMPLR ORDER BY CAT_ID, TEMPLR_ID"));
    for (templates.run(); templates.hasRow(); templates.next()) {
        const auto group = groupOfCategory.constFind(templates.integer("CAT_ID"));
        if (group == groupOfCategory.constEnd())
            continue;
        ui::IconGallery::Item item;
        item.encoded = templates.blob("IMAGE");
        item.icon = ui::badgeIcon(QStringLiteral("T"), QColor(0x3a, 0x6e, 0xa5), {QSize(60, 40)});
        item.caption = shown(templates, "TEMPLR_NAME", "TEMPLR_NAME_EN");
        item.tag = templates.integer("TEMPLR_ID");
        giTempl->addItem(*group, item);
    }
    giTempl->checkTag(templId);
    giTempl->endUpdate();
}

namespace {

using PicturePngs = std::array<QByteArray, static_cast<std::size_t>(BuiltInPicture::Count)>;

// What the program's pictures are drawn from: copies of the data module's
// drawings, which any thread may render, and the birthday icon, which only
// the window's thread can draw. Empty when they are encoded already.
struct PictureSources {
    const TdmMain* owner = nullptr;
    std::vector<ui::Picture> drawings;
    QByteArray birthday;
};

// The pictures as PNG, encoded once per data module by the first thread that
// needs them.
struct PictureCache {
    QMutex mutex;
    const TdmMain* owner = nullptr;
    PicturePngs png;
};

PictureCache& pictureCache()
{
    static PictureCache cache;
    return cache;
}

// On the window's thread.
PictureSources pictureSources()
{
    PictureSources sources;
    sources.owner = dmMain;
    {
        QMutexLocker lock(&pictureCache().mutex);
        if (pictureCache().owner == dmMain)
            return sources;
    }
    sources.drawings = {
        dmMain->cxImageCollectionMen,      dmMain->cxImageCollectionMiss,     dmMain->cxImageCollectionBoy,
        dmMain->cxImageCollectionGirl,     dmMain->cxImageCollectionGrandMen, dmMain->cxImageCollectionGrandMiss,
        dmMain->cxImageCollectionPersEven, dmMain->cxImageCollectionSour,     dmMain->cxImageCollectionRepo,
        dmMain->cxImageCollectionReward,   dmMain->cxImageCollectionCemetery, dmMain->cxImageCollectionChurch,
        dmMain->cxImageCollectionPlace,    dmMain->cxImageCollectionGerb,
    };
    sources.birthday = pngOf(dmMain->il32.icon(112), QSize(32, 32));
    return sources;
}

// On any thread: rendering the drawings takes a fifth of a second, which
// the first report of a session spends on its worker, not in the window.
PicturePngs encodePictures(const PictureSources& sources)
{
    QMutexLocker lock(&pictureCache().mutex);
    PictureCache& cache = pictureCache();
    if (cache.owner != sources.owner || cache.owner == nullptr) {
        if (sources.drawings.empty())
            return {};
        for (std::size_t i = 0; i < sources.drawings.size(); ++i)
            cache.png[i] = sources.drawings[i].png();
        cache.png[static_cast<std::size_t>(BuiltInPicture::Birthday)] = sources.birthday;
        cache.owner = sources.owner;
    }
    return cache.png;
}

} // namespace

ReportContext TfmPreview::reportContext() const
{
    ReportContext c = contextWithoutPictures();
    if (dmMain)
        c.pictures = encodePictures(pictureSources());
    return c;
}

ReportContext TfmPreview::contextWithoutPictures() const
{
    ReportContext c;
    if (dmMain) {
        c.project = &dmMain->ADOConnection;
        c.master = &dmMain->ADOConnectionM;
    }
    // Reports and their pictures go into this program's own output folder:
    // their names change only once a second, so two programs (or two users
    // of one temporary folder) must not share the folder they are written to.
    c.tempDir = outputSubFolder(QStringLiteral("reports"), false) + QLatin1Char('/');
    c.docFolder = mainState().fProjectDocPath;
    c.projectId = mainState().fProjectID;
    c.dateCache = mainState().fDateCache;
    c.langCode = GetLangCode();
    c.jpegQuality = mainState().JpegQuality;
    c.EventShowDoc = EventShowDoc;
    c.BirthdayShowAll = BirthdayShowAll;
    return c;
}

bool TfmPreview::isQuestionnaire() const
{
    return ReportCode == QLatin1String("PERS_ANKETA");
}

QString TfmPreview::GetQuestionnairePath()
{
    const QString lang = GetLangCode();
    const bool russian = lang == QLatin1String("RU") || lang == QLatin1String("UA");
    return programDir() + (russian ? QStringLiteral("KL_AnketaRU.pdf") : QStringLiteral("KL_AnketaEN.pdf"));
}

void TfmPreview::BuildReport()
{
    ReportRequest request;
    request.code = ReportCode;
    request.recordId = RecordId;
    request.sex = PersonSex;
    if (dmMain && dmMain->ADOConnectionM.isOpen()) {
        db::Connection& master = dmMain->ADOConnectionM;
        ReportQuery styles(master, QStringLiteral("SELECT ELEM_CSS, TAG_NAME FROM TEMPLR_STYLE WHERE TEMPLR_ID = ? "
                                                  "ORDER BY ELEM_ID"));
        for (styles.run({{{}, TemplID}}); styles.hasRow(); styles.next())
            request.styles.push_back({styles.text("TAG_NAME"), styles.text("ELEM_CSS")});
        ReportQuery items(master, QStringLiteral("SELECT SECTIONS FROM TEMPLR_ITEMS WHERE TEMPLR_ID = ? AND "
                                                 "REPORT_CODE = ?"));
        items.run({{{}, TemplID}, {{}, ReportCode}});
        Sections = items.hasRow() ? items.text("SECTIONS") : defaultReportSections(ReportCode);
    } else {
        Sections = defaultReportSections(ReportCode);
    }
    request.sections = Sections;

    const ReportKind* kind = findReportKind(ReportCode);
    if (isQuestionnaire()) {
        bnExportWord->setVisible(false);
        bnExportExcel->setVisible(false);
        bnSetup->setEnabled(false);
        ReportFile = GetQuestionnairePath();
        ReportTitle = reportHeaderTitle(*kind);
    } else if (kind && kind->builder) {
        startBuild(*kind, request);
        return;
    }
    showReport();
    updateCommands();
}

void TfmPreview::startBuild(const ReportKind& kind, const ReportRequest& request)
{
    if (buildThread_) {
        // One build at a time: the running one stops and this one follows it.
        rebuildPending_ = true;
        buildProgress_->cancelled = true;
        return;
    }
    // The pictures are encoded on the worker.
    const PictureSources pictures = dmMain ? pictureSources() : PictureSources();
    ReportContext context = contextWithoutPictures();
    const QString projectPath = context.project ? context.project->path() : QString();
    const QString masterPath = context.master && context.master->isOpen() ? context.master->path() : QString();
    context.project = nullptr;
    context.master = nullptr;
    buildProgress_ = std::make_shared<ReportProgress>();
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QPointer<TfmPreview> self(this);
    buildProgress_->report = [self, timer](int done, int total) {
        // Throttled: a few updates a second reach the window.
        if (timer->elapsed() < 100)
            return;
        timer->restart();
        QMetaObject::invokeMethod(self, [self, done, total] {
            if (self)
                self->showProgress(done, total);
        }, Qt::QueuedConnection);
    };
    context.progress = buildProgress_;
    startProgress(progressDialog_, "pdBuild", personsWrittenText(0), [this] {
        if (buildProgress_)
            buildProgress_->cancelled = true;
    });
    // Shown only when the build takes longer than the delay.
    QTimer::singleShot(ProgressDelay, progressDialog_, [this, progress = std::weak_ptr<ReportProgress>(buildProgress_)] {
        if (buildThread_ && progress.lock() == buildProgress_)
            progressDialog_->show();
    });

    auto result = std::make_shared<BuildResult>();
    buildResult_ = result;
    const ReportBuilder builder = kind.builder;
    const qint64 pageBytes = PageBytes;
    buildThread_ = QThread::create([builder, context, request, projectPath, masterPath, result, pageBytes, pictures]() mutable {
        try {
            if (pictures.owner)
                context.pictures = encodePictures(pictures);
            db::Connection project, master;
            project.open(projectPath, db::Connection::Mode::ReadOnly, db::Connection::Journal::Wal,
                         db::Connection::Threads::OneThread);
            if (!masterPath.isEmpty()) {
                master.open(masterPath, db::Connection::Mode::ReadOnly, db::Connection::Journal::Wal,
                            db::Connection::Threads::OneThread);
                context.master = &master;
            }
            context.project = &project;
            // One read transaction: the report shows one state of the project.
            project.exec(QStringLiteral("BEGIN"));
            result->path = builder(context, request, result->sections);
            project.exec(QStringLiteral("COMMIT"));
            if (!result->path.isEmpty()) {
                try {
                    result->pages = splitReportPages(result->path, pageBytes);
                } catch (...) {
                    QFile::remove(result->path);
                    result->path.clear();
                    throw;
                }
                // The report, its pages and pictures: the user's alone.
                RunFolder::makePrivate(QFileInfo(result->path).absolutePath());
            }
        } catch (...) {
            result->error = std::current_exception();
        }
    });
    connect(buildThread_, &QThread::finished, this, &TfmPreview::buildFinished, Qt::QueuedConnection);
    updateCommands();
    buildThread_->start();
}

void TfmPreview::startProgress(QProgressDialog*& dialog, const char* name, const QString& label,
                               std::function<void()> cancel)
{
    if (!dialog) {
        dialog = new QProgressDialog(this);
        dialog->setObjectName(QString::fromLatin1(name));
        // Not modal: a modal progress dialog would run the event loop inside setValue.
        dialog->setWindowModality(Qt::NonModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        connect(dialog, &QProgressDialog::canceled, this, std::move(cancel));
    }
    // Reset first: it stops the timer of a dialog shown for an earlier run.
    dialog->reset();
    dialog->setMinimumDuration(ProgressDelay);
    dialog->setCancelButtonText(GetUIString(LocRes::sCancel));
    dialog->setLabelText(label);
    dialog->setRange(0, 0);
    dialog->setValue(0);
}

void TfmPreview::closeProgress()
{
    if (!progressDialog_)
        return;
    // The dialog shows itself once its minimum duration has passed since the
    // build began, even after a hide: reset stops that timer.
    progressDialog_->reset();
    progressDialog_->hide();
}

void TfmPreview::keyPressEvent(QKeyEvent* event)
{
    // Escape while a report is being built stops the build; the window stays.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && buildThread_) {
        buildProgress_->cancelled = true;
        closeProgress();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmPreview::showProgress(int done, int total)
{
    if (!progressDialog_ || !buildThread_)
        return;
    progressDialog_->setLabelText(personsWrittenText(done));
    progressDialog_->setRange(0, total > 0 ? total : 0);
    if (total > 0)
        progressDialog_->setValue(std::min(done, total));
}

void TfmPreview::buildFinished()
{
    if (!buildThread_)
        return;
    buildThread_->wait();
    delete buildThread_;
    buildThread_ = nullptr;
    buildProgress_.reset();
    closeProgress();
    const std::shared_ptr<BuildResult> result = std::move(buildResult_);
    const QString code = ReportCode;
    bool written = false;
    if (rebuildPending_) {
        rebuildPending_ = false;
        if (!result->error && !result->path.isEmpty()) {
            QFile::remove(result->path);
            removeReportPages(result->pages);
        }
        BuildReport();
        return;
    }
    if (result->error) {
        // The previous page stays.
        try {
            std::rethrow_exception(result->error);
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
    } else if (result->path.isEmpty()) {
        // Stopped: the report shown before stays, to read, print and hand on;
        // a first build stopped leaves the empty page.
        if (!hasReport())
            showReport();
    } else {
        ReportFile = result->path;
        // A build within the same second wrote its pages under the same names.
        QStringList gone = ReportPages;
        gone.removeIf([&result](const QString& page) { return result->pages.contains(page); });
        removeReportPages(gone);
        ReportPages = result->pages;
        WebBrowser->browserPage()->setFollowedPages(ReportPages);
        const ReportKind* kind = findReportKind(code);
        ReportTitle = kind ? reportHeaderTitle(*kind) : QString();
        dxMemDataSec->emptyTable();
        for (const ReportSection& s : result->sections)
            dxMemDataSec->appendRecord({s.SEC_CODE, s.VIEW_FLAG ? QVariant(*s.VIEW_FLAG) : QVariant()});
        showReport();
        written = true;
    }
    updateCommands();
    Q_EMIT reportBuilt(written);
}

void TfmPreview::showReport()
{
    if (isQuestionnaire()) {
        if (!QFileInfo::exists(ReportFile)) {
            loadPage(QUrl(QStringLiteral("about:blank")));
            if (!questionnaireShown_)
                ui::messageBox(formatText(GetUIString(LocRes::sQuestionnaireMissing), {ReportFile}), GetUIString(LocRes::sInfo),
                               static_cast<int>(ui::Button::Ok), ui::Icon::Information, ui::Button::None, this);
            questionnaireShown_ = true;
            return;
        }
        QUrl url = QUrl::fromLocalFile(ReportFile);
        url.setFragment(QStringLiteral("toolbar=0&navpanes=0"));
        loadPage(url);
        return;
    }
    if (!ReportPages.isEmpty() && !ReportFile.isEmpty()) {
        showPage(0);
        return;
    }
    page_ = -1;
    updatePageCommands();
    loadPage(ReportFile.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(ReportFile));
}

void TfmPreview::showPage(int index, const QString& fragment)
{
    if (ReportPages.isEmpty() || ReportFile.isEmpty())
        return;
    page_ = std::clamp(index, 0, static_cast<int>(ReportPages.size()) - 1);
    QUrl url = QUrl::fromLocalFile(ReportPages[page_]);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    loadPage(url);
    updatePageCommands();
}

void TfmPreview::loadPage(const QUrl& url)
{
    if (!WebBrowser->property(kBlankLoading).toBool()) {
        WebBrowser->loadUrl(url);
        return;
    }
    // The latest page asked for follows the blank's end.
    const bool waiting = !pendingPage_.isEmpty();
    pendingPage_ = url;
    if (waiting)
        return;
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(WebBrowser->page(), &QWebEnginePage::loadingChanged, this,
                     [this, watch](const QWebEngineLoadingInfo&) {
                         if (WebBrowser->property(kBlankLoading).toBool())
                             return;
                         disconnect(*watch);
                         const QUrl page = pendingPage_;
                         pendingPage_.clear();
                         WebBrowser->loadUrl(page);
                     });
}

void TfmPreview::followLink(const QUrl& url, bool byUser)
{
    // Only what the user clicked leaves for the desktop, never an address a
    // page's script went to by itself; and without a question only a link
    // the page held as the program wrote it.
    const QString shown = page_ >= 0 && page_ < ReportPages.size() ? ReportPages[page_] : ReportFile;
    openClickedLink(url, byUser, shown, this);
}

void TfmPreview::updatePageCommands()
{
    const bool paged = page_ >= 0 && ReportPages.size() > 1;
    ribbon->group(QStringLiteral("grPages"))->setVisible(paged);
    bnPagePrev->setEnabled(paged && page_ > 0);
    bnPageNext->setEnabled(paged && page_ + 1 < ReportPages.size());
    cbPage->setEnabled(paged);
    if (!paged) {
        cbPage->clear();
        return;
    }
    if (cbPage->count() != ReportPages.size() || cbPage->itemText(0) != GetUIString(LocRes::sPage) + QLatin1Char('1')) {
        cbPage->clear();
        for (int i = 0; i < ReportPages.size(); ++i)
            cbPage->addItem(GetUIString(LocRes::sPage) + QString::number(i + 1));
    }
    cbPage->setCurrentIndex(page_);
}

bool TfmPreview::hasReport() const
{
    return !ReportFile.isEmpty() && QFileInfo::exists(ReportFile);
}

void TfmPreview::updateCommands()
{
    const bool has = hasReport() && !buildThread_ && !exporter_->running();
    for (QAction* a : {bnPrint, bnPrintSetup, bnSaveAs, bnExportWord, bnExportExcel, bnExportPDF, bnExportEI})
        a->setEnabled(has);
}

void TfmPreview::bnSetupClick()
{
    if (isQuestionnaire())
        return;
    try {
        if (ShowReportSetup(*this, ReportCode, RecordId, TemplID)) {
            BusyLevel busy;
            BuildReport();
        }
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void TfmPreview::giTemplGroup2Item2Click(int templId)
{
    TemplID = templId;
    try {
        BusyLevel busy;
        BuildReport();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void TfmPreview::withWholeReport(std::function<void(web::BrowserView*)> then)
{
    if (ReportPages.size() <= 1) {
        then(WebBrowser);
        return;
    }
    if (wholeView_ && wholeView_->isLoaded() && wholeFile_ == ReportFile) {
        then(wholeView_);
        return;
    }
    if (!wholeView_) {
        // Kept out of sight behind the page: the engine slows a hidden view's
        // work down.
        wholeView_ = new web::BrowserView(gbPreview->parentWidget());
        wholeView_->setObjectName(QStringLiteral("WholeReport"));
        wholeView_->browserPage()->setKeepPage(true);
        wholeView_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        wholeView_->setGeometry(0, 0, 1, 1);
        wholeView_->lower();
        wholeView_->show();
    }
    wholeFile_ = ReportFile;
    StartWait();
    auto* waiting = new QObject(this);
    connect(wholeView_, &web::BrowserView::pageLoaded, waiting, [this, then = std::move(then), waiting] {
        StopWait();
        waiting->deleteLater();
        // After the load's own signal has reached everyone else.
        QTimer::singleShot(0, this, [this, then] { then(wholeView_); });
    });
    wholeView_->loadUrl(QUrl::fromLocalFile(ReportFile));
}

void TfmPreview::printTo(std::unique_ptr<QPrinter> printer)
{
    printer_ = std::move(printer);
    QPrinter* p = printer_.get();
    withWholeReport([this, p](web::BrowserView* view) {
        if (printer_.get() != p)
            return;
        auto* done = new QObject(this);
        connect(view, &QWebEngineView::printFinished, done, [this, p, done](bool) {
            if (printer_.get() == p)
                printer_.reset();
            done->deleteLater();
        });
        view->print(p);
    });
}

void TfmPreview::bnPrintClick()
{
    if (!hasReport() || printer_)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    printTo(std::move(printer));
}

void TfmPreview::bnPrintSetupClick()
{
    if (!hasReport() || printer_)
        return;
    withWholeReport([this](web::BrowserView* view) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer, this);
        // The preview asks for its pages synchronously while the browser
        // prints asynchronously: a local loop waits for each print to finish.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [view](QPrinter* target) {
            QEventLoop loop;
            connect(view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
            view->print(target);
            loop.exec();
        });
        ui::execModal(dialog);
    });
}

void TfmPreview::closeEvent(QCloseEvent* event)
{
    writeSettings();
    QDialog::closeEvent(event);
}

void TfmPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QWidget* client = gbPreview->parentWidget();
    const int w = std::min(kPanelWidth, client->width());
    gbPreview->setGeometry((client->width() - w) / 2, 14, w, std::max(0, client->height() - 28));
}

bool TfmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == gbPreview->parentWidget()) {
        QPainter painter(gbPreview->parentWidget());
        painter.setPen(Qt::NoPen);
        const QRect page = gbPreview->geometry().translated(3, 3);
        for (int i = 9; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawRoundedRect(page.adjusted(-i, -i, i, i), i, i);
        }
        return false;
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (event->type() == QEvent::KeyPress)
            ShowHelp(this, kHelpContext);
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowPreview(const QString& code, int recordId, const QString& sex)
{
    if (!browserEngineReady(QApplication::activeWindow()))
        return false;
    TfmPreview window(QApplication::activeWindow());
    bool result = false;
    {
        BusyLevel busy;
        window.ReportCode = code;
        window.RecordId = recordId;
        window.PersonSex = sex;
        window.LocalizeCaptions();
        window.readSettings();
        window.FillTemplateGallery(window.TemplID);
        window.dxMemDataSec->open();
        window.BuildReport();
    }
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    result = ui::execModal(window) == QDialog::Accepted;
    window.writeSettings();
    return result;
}

void TfmPreview::startNewSession()
{
    PreviewExporter::startNewSession();
}

void TfmPreview::ExportWord(bool show, const QString& name)
{
    exporter_->ExportWord(show, name);
}

void TfmPreview::ExportExcel(bool show, const QString& name)
{
    exporter_->ExportExcel(show, name);
}

void TfmPreview::ExportPdf(bool show, const QString& name)
{
    exporter_->ExportPdf(show, name);
}

void TfmPreview::ExportBrowser(bool show, const QString& name)
{
    exporter_->ExportBrowser(show, name);
}

void TfmPreview::bnSaveAsClick()
{
    exporter_->bnSaveAsClick();
}

} // namespace kl
