#pragma once

#include "charts/export/TfmPrintPreview.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kl::charts {

class TfmTree;
struct ChartTab;

// The chart window's picture, SVG, drawing-program and page exports and its
// print command, all taken from the current tab's drawing.
class TreeExports {
public:
    explicit TreeExports(TfmTree& w) : w_(w) {}

    void bnExportImageClick();
    void bnExportVisioClick();
    // "HTML": the interactive page (`interactive`) or the plain one.
    void bnExportHTMLClick(bool interactive);
    void bnPrintClick();
    // The writers; `done` gets success or the reason of a failure.
    void exportSvg(const QString& fileName, std::function<void(bool ok, const QString& error)> done);
    void exportBitmap(int kind, const QString& fileName, std::function<void(bool ok, const QString& error)> done);
    // The print picture of the current tab: its pages are drawn on demand
    // from the chart's drawing; without a drawing `done` gets the reason.
    void printSource(std::function<void(PrintSource source, const QString& error)> done);

private:
    void confirmExport(const QString& format, const QString& fileName);
    // The current tab's page lines (every kind keeps its own).
    const QStringList* tabPageLines() const;
    void exportHtml(bool interactive, const QString& fileName, const QString& bodyHtml);
    void showExportError(const QString& error);
    // Ends an export's busy state; a failure is shown. Returns `ok`.
    bool endExport(bool ok, const QString& error);
    // The current tab's drawing as the SVG export takes it (every folded card
    // unfolded); empty with the reason when there is none.
    void takeDrawing(std::function<void(ChartTab* tab, QString svg, const QString& error)> done);
    // An export's end: the busy state ended, a failure shown, the file offered.
    std::function<void(bool ok, const QString& error)> exportFinish(const QString& format, const QString& fileName);
    // The export chosen instead of a picture its format would shrink: 1 PNG,
    // 2 SVG, 3 PDF through the print preview.
    void exportInstead(int choice, const QString& fileName);

    TfmTree& w_;
};

} // namespace kl::charts
