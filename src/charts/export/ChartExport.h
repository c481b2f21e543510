#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace kl::charts {

struct TTabData;

// The script that serialises the page's chart, "svg2", as it stands. Its
// result is the SVG text (null without a chart), folded cards with their
// attributes left empty (`refillFoldedCards` puts them back).
QString svgExportScript();
// That text as a stand-alone SVG: without its load call and person links
// (their content kept), its picture links pointing into "<file name>_images/".
// Empty, with the reason, when the text is not well-formed.
QString standaloneSvg(QString svgText, const QString& svgFileName, QString* error);
// The same with the picture links pointing into `prefix` (the picture
// exports draw it from the tab's folder: "images/"). A text moved in is let
// go as soon as it is unfolded.
QString drawingSvg(QString svgText, const QString& prefix, QString* error);

// Writes an exported SVG: byte-order mark, XML declaration, CR LF lines, and
// the folder "<file>_images" with a copy of every file of `imagesDir`. False
// with the reason when the folder or the file cannot be written (no file is
// left behind then).
bool writeSvgExport(const QString& fileName, const QString& svgText, const QString& imagesDir, QString* error);

// The part of the drawn page a picture export keeps (the writers' crop).
// kind: 3 JPEG, 4 PNG, 5 BMP.
QRect exportCrop(const TTabData& tab, double factor, int kind, int titleHeight);
// The part of the print bitmap that is kept.
QRect printCrop(const TTabData& tab, double factor);

// The largest factor at most `factor` at which a w x h drawing's picture
// fits the format's limits (JPEG 65,500 px a side, the library's limit; BMP a file under 4 GiB;
// PNG holds any chart).
double fittingFactor(double factor, int w, int h, int kind);
// The factor the setting asks for a drawing of `drawn` size: its own, but 1
// for a JPEG or PNG wider than 10,000 px.
double wantedFactor(double factor, QSize drawn, int kind);
// The factor a picture export draws at: the wanted one, held to the format's limits.
double exportFactor(double factor, QSize drawn, int kind);

} // namespace kl::charts
