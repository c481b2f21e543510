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
QString standaloneSvg(const QString& svgText, const QString& svgFileName, QString* error);
// The same with the picture links pointing into `prefix` (the picture
// exports draw it from the tab's folder: "images/").
QString drawingSvg(const QString& svgText, const QString& prefix, QString* error);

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

// The largest factor at most `factor` at which a w x h picture fits the
// format's limits (JPEG 65,535 px a side; every format 256 megapixels).
double fittingFactor(double factor, int w, int h, int kind);
// The factor a picture export draws a page of `drawn` size at: the setting's
// factor, but 1 for a JPEG or PNG wider than 10,000 px, then the largest that fits.
double exportFactor(double factor, QSize drawn, int kind);

// The area of a picture without a copy of its pixels: the result reads
// `image`'s, which must outlive it (a picture of hundreds of megabytes).
QImage croppedInPlace(const QImage& image, const QRect& area);
// Saves a picture: 3 JPEG (quality 100), 4 PNG, 5 BMP. False with the
// reason; a failed write leaves no file.
bool savePicture(const QImage& image, const QString& fileName, int kind, QString* error);

} // namespace kl::charts
