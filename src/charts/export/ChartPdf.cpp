#include "charts/export/ChartPdf.h"

#include "charts/export/DrawingRaster.h"
#include "charts/export/PartPictures.h"
#include "common/utils/WorkRecord.h"
#include "platform/core/FreedMemory.h"
#include "platform/image/SvgPdf.h"

#include <QDir>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace kl::charts {

namespace {

// The name a part has in a run's drawing.
QByteArray partId(std::size_t part) { return "klPart" + QByteArray::number(static_cast<qulonglong>(part)); }
// The name of a part's pictures in the drawing of every picture.
QByteArray pictureId(std::size_t part) { return "klPictures" + QByteArray::number(static_cast<qulonglong>(part)); }

// The drawing of every part's pictures, each part's as one element named
// for it and each picture defined once, as the renderer reads it; `pictured` marks
// the parts that have pictures. Empty when no part has one. Only the bytes
// are left when it returns: the texts it was made from (several times the
// pictures' data) and the pictures the raster keeps for its tiles are let go
// before the renderer reads it, which holds the pictures for the whole file.
QByteArray picturesDrawing(DrawingRaster& drawing, const std::function<QString(std::size_t)>& partDrawn,
                           std::vector<char>& pictured)
{
    const std::vector<DrawingCut::Part>& parts = drawing.cut().parts();
    QByteArray bytes;
    {
        PartPictures shared([&drawing](const QString& href) { return drawing.pictureIdentity(href); });
        QString placed;
        for (std::size_t j = 0; j < parts.size(); ++j) {
            if (parts[j].everywhere)
                continue;
            const QString own = shared.picturesOf(partDrawn(j), QLatin1String(pictureId(j)));
            if (own.isEmpty())
                continue;
            pictured[j] = 1;
            placed += own + QLatin1Char('\n');
        }
        if (placed.isEmpty())
            return bytes;
        placed.prepend(QStringLiteral("<defs>") + shared.definitions() + QStringLiteral("</defs>\n"));
        shared = PartPictures();
        QString text = drawing.drawingWith(placed, drawing.drawingSize(), false);
        placed = QString();
        bytes = text.toUtf8();
    }
    // The photos are in the drawing now; the runs of pages draw none of them.
    drawing.forgetPictures();
    releaseFreedMemory();
    return bytes;
}

} // namespace

bool writeChartPdf(DrawingRaster& drawing, const PdfPages& pages, const QString& fileName,
                   const std::function<bool(int done, int total)>& progress, QString* error)
{
    QString why;
    const auto fail = [error, &why](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const DrawingCut& cut = drawing.cut();
    const QSize size = drawing.drawingSize();
    if (size.isEmpty() || pages.areas.empty())
        return fail(QStringLiteral("The chart has no drawing."));
    const QSizeF paper = pages.layout.fullRect(QPageLayout::Point).size();
    // What earlier work (a picture export) freed goes back before the
    // drawings of the pages are read.
    releaseFreedMemory();
    // The file appears only when it is whole; a note says, should the
    // program die meanwhile, that it was never written.
    WorkNote note;
    note.kind = QStringLiteral("pdf");
    note.subject = QDir::toNativeSeparators(fileName);
    const WorkRecord record(note);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    image::SvgPdf pdf;
    if (!pdf.begin(&out, paper, &why))
        return fail(why);

    // Each page's parts; a part whose place is not known is drawn with the
    // rest, on every page.
    const std::vector<DrawingCut::Part>& parts = cut.parts();
    const int total = static_cast<int>(pages.areas.size());
    std::vector<std::vector<std::size_t>> onPage(pages.areas.size());
    QString everywhere;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        if (parts[j].everywhere) {
            everywhere += cut.partText(parts[j]);
            everywhere += QLatin1Char('\n');
            continue;
        }
        for (std::size_t i = 0; i < pages.areas.size(); ++i)
            if (DrawingCut::meets(parts[j], pages.areas[i]))
                onPage[i].push_back(j);
    }
    const int rest = pdf.load(drawing.drawingWith(everywhere, size, true).toUtf8(), &why);
    if (rest < 0)
        return fail(why);
    // The parts' pictures (photos, stock portraits, marks) come from one
    // drawing for the whole file, each picture defined once in it: the PDF
    // stores each once, however many runs of pages draw cards that show it.
    // A part's text as a run draws it, its pictures left out.
    const std::function<QString(std::size_t)> partDrawn = [&](std::size_t j) {
        return drawing.stockPicturesDrawn(cut.partText(parts[j]).toString(),
                                          QStringLiteral("klStock%1_").arg(static_cast<qulonglong>(j)));
    };
    std::vector<char> pictured(parts.size(), 0);
    int pictures = -1;
    QByteArray placed = picturesDrawing(drawing, partDrawn, pictured);
    if (!placed.isEmpty()) {
        pictures = pdf.load(placed, &why);
        if (pictures < 0)
            return fail(why);
        // The renderer keeps its own copy.
        placed = QByteArray();
        releaseFreedMemory();
    }

    std::vector<int> inRun(parts.size(), -1);
    for (std::size_t first = 0; first < pages.areas.size();) {
        // A run of pages whose parts stay within the block's text.
        QString text;
        std::size_t end = first;
        const int run = static_cast<int>(first);
        while (end < pages.areas.size()) {
            qsizetype more = 0;
            for (std::size_t j : onPage[end])
                if (inRun[j] != run)
                    more += parts[j].length;
            if (end > first && text.size() + more > pages.runChars)
                break;
            for (std::size_t j : onPage[end])
                if (inRun[j] != run) {
                    inRun[j] = run;
                    text += QStringLiteral("<g id=\"%1\">").arg(QLatin1String(partId(j)))
                        + (pictured[j] ? PartPictures::withoutPictures(partDrawn(j)) : cut.partText(parts[j]).toString())
                        + QStringLiteral("</g>\n");
                }
            ++end;
        }
        const int cards = text.isEmpty() ? -1 : pdf.load(drawing.drawingWith(text, size, false).toUtf8(), &why);
        if (!text.isEmpty() && cards < 0)
            return fail(why);
        text.clear();
        for (std::size_t i = first; i < end; ++i) {
            // The page's area over the whole paper, as the drawing's own box placed.
            const QRectF& a = pages.areas[i];
            const double kx = paper.width() / a.width(), ky = paper.height() / a.height();
            const QRectF box(-a.x() * kx, -a.y() * ky, size.width() * kx, size.height() * ky);
            // The page's parts, each with its pictures over it, drawn in one
            // go: one drawing thread per page, however many cards it shows.
            std::vector<image::SvgPdf::Layer> layers{{rest, QByteArray()}};
            for (std::size_t j : onPage[i]) {
                layers.push_back({cards, partId(j)});
                if (pictured[j])
                    layers.push_back({pictures, pictureId(j)});
            }
            if (!pdf.drawLayers(layers, box, &why))
                return fail(why);
            if (pages.frame)
                pdf.frame();
            if (i < pages.numbers.size())
                pdf.number(pages.numbers[i]);
            if (!pdf.endPage(&why))
                return fail(why);
            if (progress && !progress(static_cast<int>(i) + 1, total))
                return fail(QString());
        }
        if (cards >= 0)
            pdf.unload(cards);
        // A run's drawing is freed in many pieces: given back before the
        // next one is read, the process never holds two.
        releaseFreedMemory();
        first = end;
    }
    if (!pdf.finish(&why))
        return fail(why);
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

} // namespace kl::charts
