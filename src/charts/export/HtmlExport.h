#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The chart page as the window shows it: the page lines up to its "<body>"
// line, the body as the browser serialises it (split at line ends), and the
// end of the document. Lines carry no line ends.
QStringList assembleChartPage(const QStringList& pageLines, const QString& bodyHtml);

// Rewrites the assembled lines so that the page works outside the chart
// window: picture links into `linkName`, no editing script, hooks or links.
// The first rule whose trigger a line holds is applied, on its first
// occurrence only; the plain page keeps the card rectangles hidden.
QStringList rewriteExportLines(QStringList lines, const QString& linkName, bool interactive);

// The pop-up's style rules, sized by the screen class ("SMALL", "MEDIUM",
// "BIG"; anything else sets no size). Lines end in CR LF.
QString exportStyleBlock(const QString& screenClass);
// The pop-up frame and its script; a card's click opens
// "<linkName>/person_<id>.html" in it. Lines end in CR LF.
QString exportPopupBlock(const QString& linkName, const QString& backTitle, const QString& closeTitle);

// The page with the two blocks after its "<style>" and "<body>" lines.
QStringList insertExportBlocks(QStringList lines, const QString& styleBlock, const QString& popupBlock);

// The persons a chart's markup shows: those its cards open (a card's
// "nodeclick") and those its person links name ("PERS_<id>").
QSet<int> chartPersonIds(const QString& markup);
// The lines with the cards of persons outside `paged` opening nothing, and
// the chart's person links pointing to the pages in `linkName` (those of
// persons without a page lose their target).
QStringList linkChartPersons(QStringList lines, const QSet<int>& paged, const QString& linkName);

// The template package of an interface language beside the program:
// "TEMPLATES/template_1_RU.zip" for Russian and Ukrainian, else the English one.
QString chartPackageFile(const QString& programFolder, const QString& langCode);

// The plain page: `fileName` and "<fileName>_images" holding the chart's
// pictures. Throws kl::Error naming what could not be written.
void exportPlainHtml(const QString& fileName, const QStringList& pageLines, const QString& bodyHtml,
                     const QString& imagesDir);

// What the interactive export needs besides the chart.
struct InteractiveHtmlJob {
    QString fileName;    // the page; its resources go to "<fileName>_files"
    QStringList pageLines;
    QString bodyHtml;
    QString imagesDir;   // the tab's pictures
    QString packageFile; // the template package
    QString screenClass;
    db::Connection* project = nullptr;
    // Called before each person page with the pages done and the total;
    // false stops the export, which then removes what it wrote.
    std::function<bool(int done, int total)> progress;
};

enum class HtmlExportOutcome { Done, Cancelled };

// The interactive page, the package's parts, the chart's pictures and a page
// for every person of the chart. A package that is missing, unreadable or holds an unsafe
// entry fails before anything is written beside the page. Throws kl::Error
// with the reason on failure.
HtmlExportOutcome exportInteractiveHtml(const InteractiveHtmlJob& job);

} // namespace kl::charts
