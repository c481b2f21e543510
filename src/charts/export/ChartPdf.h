#pragma once

#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace kl::charts {

class DrawingRaster;

// The most text of cards and lines one run of pages is drawn from. The
// renderer's work for each page grows with the drawing it holds: runs of a
// quarter of a million characters draw the 5,000-card chart's 862 pages a
// sixth faster than runs of a million, and hold less; smaller ones gain
// nothing more.
inline constexpr qsizetype kPdfBlockChars = 256 * 1024;

// The pages of a chart's PDF: each shows one area of the drawing (drawing
// pixels) stretched over paper of `layout`, with its number written on it
// (none where `numbers` is shorter) and its edge drawn with `frame`.
struct PdfPages {
    std::vector<QRectF> areas;
    std::vector<int> numbers;
    bool frame = false;
    QPageLayout layout;
    // The most text of cards and lines a run of pages is drawn from.
    qsizetype runChars = kPdfBlockChars;
};

// Writes the pages of a loaded drawing as a PDF file, without a browser: the
// chart as vector drawing with real texts, each page written as it is drawn.
// What is not a card or line (rows, title, background) is drawn for every
// page from one drawing; the cards and lines come from drawings of a run of
// pages at a time, at most `runChars` of their text, so that memory
// holds that run and not the chart. The parts' pictures are drawn from one
// drawing of them all, each picture stored once at its own size. `progress` is told the pages written and their number;
// false stops. False with the reason (none when stopped); the file is then
// not there, nor anything else.
bool writeChartPdf(DrawingRaster& drawing, const PdfPages& pages, const QString& fileName,
                   const std::function<bool(int done, int total)>& progress, QString* error);

} // namespace kl::charts
