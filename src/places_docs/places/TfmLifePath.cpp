/*
 * Shows a person's events as a table below a map and feeds the same rows to the map page as script
 * calls. The constructor numbers the rows, fills the table and loads the page; pageLoaded then
 * triggers ShowMarkers, which sends the calls. When the last of them has completed, one closing
 * call redraws markers and lines. The flags sent_ and finalSent_ make both steps happen once, and
 * the window placement is restored on the first show and saved when the dialog ends.
 */
#include "places_docs/places/TfmLifePath.h"

#include "common/MainState.h"
#include "common/ui/BrowserStart.h"
#include "common/places/MapPages.h"
#include "common/strings/UIStrings.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"

#include <QApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl {

TfmLifePath::TfmLifePath(std::vector<LifePathRow> rows, QWidget* parent)
    : QDialog(parent)
    , dxPersEvenPlace(std::move(rows))
{
    setObjectName(QStringLiteral("fmLifePath"));
    setWindowTitle(GetUIString(LocRes::sLifePath));
    // Has to come before the table is filled: REC_NO decides both the first cell and the greying.
    numberLifePath(dxPersEvenPlace);
    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    WVBrowser = new web::BrowserView(split);
    WVBrowser->setObjectName(QStringLiteral("WVBrowser"));
    grdPersEven = new QTableWidget(0, 8, split);
    grdPersEven->setObjectName(QStringLiteral("grdPersEven"));
    grdPersEven->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPersEven->setHorizontalHeaderLabels({QStringLiteral("№"), GetUIString(LocRes::sTypeEven), GetUIString(LocRes::sDate),
                                            GetUIString(LocRes::sPlace), GetUIString(LocRes::sLatitude), GetUIString(LocRes::sLongitude),
                                            GetUIString(LocRes::sAddInformation), GetUIString(LocRes::sNote)});
    grdPersEven->horizontalHeader()->setStretchLastSection(true);
    grdPersEven->setRowCount(static_cast<int>(dxPersEvenPlace.size()));
    const QLocale locale;
    for (int i = 0; i < static_cast<int>(dxPersEvenPlace.size()); ++i) {
        const LifePathRow& r = dxPersEvenPlace[i];
        // A REC_NO of 0 leaves the number cell blank, and a missing coordinate leaves its cell
        // empty. Coordinates show at most ten significant digits, so 55.7558261234 reads
        // 55.75582612, with the locale's decimal sign.
        const QStringList cells = {r.REC_NO > 0 ? QString::number(r.REC_NO) : QString(), r.EVEN_TYPE_NAME, r.DATE_STR, r.PLACE_NAME,
                                   r.LATITUDE ? locale.toString(*r.LATITUDE, 'g', 10) : QString(),
                                   r.LONGITUDE ? locale.toString(*r.LONGITUDE, 'g', 10) : QString(), r.ADD_INFO, r.NOTES};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Events without a marker are drawn greyed.
            if (r.REC_NO == 0)
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            grdPersEven->setItem(i, c, item);
        }
    }
    split->addWidget(WVBrowser);
    split->addWidget(grdPersEven);
    // Index 0 is the map and 1 the table, the order of the two addWidget calls; extra height is
    // shared three to one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    outer->addWidget(split);
    connect(WVBrowser, &web::BrowserView::pageLoaded, this, &TfmLifePath::ShowMarkers);
    connect(WVBrowser, &web::BrowserView::scriptCompleted, this, [this](int stillPending) {
        // The last completion of the marker calls shows the markers and lines once more.
        if (sent_ && !finalSent_ && stillPending == 0) {
            // Set before the script is run, because that script's own completion arrives here too
            // and would otherwise send it again.
            finalSent_ = true;
            WVBrowser->runScript(QStringLiteral("ShowMarkerAndLines()"));
        }
    });
    WVBrowser->browserPage()->setAllowedHosts(mapProviderHosts());
    // The page is loaded after the slots are connected and the allowed hosts are set, so neither
    // can come too late for it.
    WVBrowser->setPageHtml(mapPage(MapKind::Main, mainState().TypeMaps, PlaceSearchPanel::projectLangCode()));
    resize(900, 700);
}

TfmLifePath::~TfmLifePath() = default;

void TfmLifePath::ShowMarkers()
{
    // A second pageLoaded would add the markers again.
    if (sent_)
        return;
    sent_ = true;
    const LifePathLabels labels{GetUIString(LocRes::sPlace), GetUIString(LocRes::sDate), GetUIString(LocRes::sAddInformation),
                                GetUIString(LocRes::sComment)};
    for (const QString& call : lifePathCalls(dxPersEvenPlace, mainState().TypeMaps, labels))
        WVBrowser->runScript(call);
}

void TfmLifePath::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    // Later shows keep the position the user gave the window since the first one.
    shown_ = true;
    Registry::restorePlacement(this, QString::fromLatin1(kRegistryKey));
    applyMainFont(this);
}

void TfmLifePath::done(int result)
{
    // Runs for OK and cancel alike, and before QDialog::done hides the window.
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::done(result);
}

void ShowLifePath(std::vector<LifePathRow> rows)
{
    // The window is all map: without the browser engine's helper it is not opened.
    if (!browserEngineReady(QApplication::activeWindow()))
        return;
    TfmLifePath window(std::move(rows), QApplication::activeWindow());
    ui::execModal(window);
}

} // namespace kl
