#pragma once

#include <QObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include "common/strings/LocRes.h"

class QAbstractItemView;
class QAction;
class QActionGroup;
class QMenu;
class QTableView;
class QWidget;

namespace kl {

class TfmMain;
struct RecordPage;

// Adds the column auto-width command to a grid's header menu, once: a
// separator named "_ExtPopupSeparator" and a TcxGridAutoColumnWidth action.
void ExtendGridHeaderMenu(QMenu* menu, QAbstractItemView* view);

// A record grid's property naming the page's own menu (a QMenu*): the grid's
// popup shows its commands before refresh and save as.
inline constexpr char kPageMenuProperty[] = "pageMenu";
// Set (true) on a grid whose page menu is its whole popup, refresh and save as included.
inline constexpr char kPageMenuWholeProperty[] = "pageMenuWhole";

// The list commands of the current-view group and of the lists' popup menus:
// table settings, grid lines, the info panel's position, refresh, save as and
// print, acting on the page shown.
class ViewCommands : public QObject {
    Q_OBJECT
public:
    explicit ViewCommands(TfmMain& window);

    // The page shown and its list (nullptr on the start page and the backstage).
    RecordPage* currentPage() const;
    QTableView* currentGrid() const;

    // Table (2), card (3) or map (4) view of the page shown.
    void bnViewTreeClick(int tag);
    void bnGroupByClick(int tag, bool down);
    void bnGridFullClick(int tag);
    void bnInfoPanelBottomClick(int tag);
    // Opens the item list of the page's info panel (the card layout while the
    // persons or families page shows cards); the result is kept at once.
    void bnInfoSetupClick();
    // The layout that command arranges (nullptr on the tasks page).
    QWidget* infoLayout() const;
    // The list beside the card on the persons and families pages: left (1),
    // right (2) or hidden (3); kept as "gbPersList_Align", "gbFamsList_Align".
    void bnListLeftClick(int tag);
    // 1 left, 2 right, 3 hidden; 0 on a page without a side list.
    int listAlign(int page) const;
    void bnRefreshPersClick();
    // Writes the current list to a file chosen in the save dialog.
    void bnSaveAsDynaClick();
    // Opens the report preview of the current record with the page's code.
    void bnPrintDynaClick();
    // The down states of the table-settings and info-panel menus for a page.
    // The print commands of the record pages are on only while the report preview is installed.
    void enablePrintCommands();
    void UpdateRibbonForPage(int page, int kind);
    // The report code of a page ("" when the page prints nothing).
    static QString printCode(int page, int kind);

    // Table settings of every grid in its layout key (layoutKey), beside its columns.
    QString layoutKey(const QTableView* grid) const;
    void restoreGrids();
    void saveGrids() const;

    QMenu* tableMenu;
    QMenu* infoMenu;
    QActionGroup* linesGroup;
    QActionGroup* infoGroup;
    QMenu* cardMenu;
    QActionGroup* listGroup;

    // Captions of the menus' commands in the current language.
    void localize();

private:
    QList<QPair<QPointer<QAction>, LocRes>> captions_;
    void popup(QTableView* grid, const QPoint& at);
    TfmMain& w_;
    bool updating_ = false;
};

ViewCommands* viewCommands(const TfmMain& window);

} // namespace kl
