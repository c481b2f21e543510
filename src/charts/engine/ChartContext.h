#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/TemplateRow.h"

#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <random>
#include <vector>

namespace kl {
class DateCache;
namespace db {
class Connection;
}
} // namespace kl

namespace kl::charts {

inline constexpr int kFoldCardsFrom = 500;

// Everything one chart engine works with: the connections, the template and
// card fields, the tab, the date lookup and the window settings. Nothing the
// engine reads or writes is global, so charts can be built on a worker thread
// with a connection of its own.
struct ChartContext {
    db::Connection* project = nullptr; // the open project
    db::Connection* master = nullptr;  // templates; may be null when `templ` is set
    TemplateRow templ;
    std::vector<TField> cardFields;
    TTabData* tab = nullptr;
    // The open project's date cache; null reads DATES rows as they are needed.
    const DateCache* dates = nullptr;
    QString language = QStringLiteral("EN"); // the project's: "RU" writes a couple's names surname first
    // Site mode: no title block, links to the site's person pages, no file written.
    bool siteMode = false;
    // Records kept off a published chart: the relation index treats them as absent.
    QSet<int> excludedPersons;
    QSet<int> excludedFamilies;
    // The whole-chart button: the page's displayed size is the browser's less 20.
    bool wholeChart = false;
    QSize browserSize;
    // A page of at least this many cards is written with its cards folded
    // (see `foldCardMarkup`): a browser pays for every element it holds,
    // so it then holds a few per card until the card comes near the view.
    // Site pages are never folded.
    int foldCardsFrom = kFoldCardsFrom;
    // Each card of the card charts and the butterfly drawn at the origin of its group, which the
    // group's transform puts in its place: cards then differ only in their
    // person, kind, picture and texts, and a page that keeps many of them
    // (the site's) can share the rest of their markup.
    bool cardsAtOrigin = false;
    // Line colours (0 the template's, 1 one random colour per family, 2 per line),
    // the shift between colliding runs and the largest corner radius.
    int LineStyle = 0;
    int VShift = 6;
    int Radius = 10;
    // Called now and then while a chart is built, laid out and written: a
    // caller that lets the user cancel throws from here to stop.
    std::function<void()> checkCancel;
    std::mt19937 random{std::random_device{}()};
};

} // namespace kl::charts
