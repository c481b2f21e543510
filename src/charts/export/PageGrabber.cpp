#include "charts/export/PageGrabber.h"

#include "charts/export/ChartPicture.h"
#include "platform/web/BrowserView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kl::charts {

namespace {

constexpr int kTimeoutMs = 20000;
// A large chart's tile on a busy machine.
constexpr int kDrawTimeoutMs = 120000;
// The view's side before the first area sets its size.
constexpr int kFirstView = 256;

int& tileSideSet()
{
    static int side = PageGrabber::kTileSide;
    return side;
}

// The time a page of `bytes` takes its browser to read: 10 s a megabyte on
// a busy machine, up to 10 minutes.
int readingLimitMs(qint64 bytes) { return static_cast<int>(std::min<qint64>(kTimeoutMs + bytes * 10000 / (1024 * 1024), 600000)); }

QString colourCss(QRgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

} // namespace

PageGrabber::PageGrabber(QObject* parent)
    : QObject(parent)
{
}

PageGrabber::~PageGrabber()
{
    view_.reset();
    if (!copyPath_.isEmpty())
        QFile::remove(copyPath_);
}

void PageGrabber::setTileSide(int side) { tileSideSet() = side > 0 ? side : kTileSide; }

int PageGrabber::tileSide() { return tileSideSet(); }

QSize PageGrabber::viewBoxOf(const QString& svgText)
{
    const qsizetype start = svgText.indexOf(QLatin1String("<svg"));
    if (start < 0)
        return {};
    const qsizetype end = svgText.indexOf(QLatin1Char('>'), start);
    static const QRegularExpression box(QStringLiteral("viewBox\\s*=\\s*\"\\s*([-\\d.]+)[\\s,]+([-\\d.]+)[\\s,]+([\\d.]+)[\\s,]+([\\d.]+)"));
    const QRegularExpressionMatch m = box.match(svgText.mid(start, end < 0 ? -1 : end - start));
    if (!m.hasMatch())
        return {};
    return QSize(static_cast<int>(std::ceil(m.captured(3).toDouble())), static_cast<int>(std::ceil(m.captured(4).toDouble())));
}

bool PageGrabber::waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The wait sleeps until an event comes, and the tick wakes it to look
    // again: a loop that never sleeps takes a processor from the browser's
    // own drawing.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QVariant PageGrabber::evaluate(const QString& script, bool* ok, int ms)
{
    bool answered = false;
    QVariant result;
    view_->runScript(script, [&answered, &result](const QVariant& v) {
        result = v;
        answered = true;
    });
    *ok = waitUntil([&answered] { return answered; }, ms);
    if (!*ok)
        // The answer may still come: it must find nothing of this frame.
        view_.reset();
    return result;
}

bool PageGrabber::load(const QString& svgText, const QString& folder, QString* error)
{
    drawing_ = viewBoxOf(svgText);
    if (drawing_.isEmpty()) {
        if (error)
            *error = QStringLiteral("The chart has no drawing.");
        return false;
    }
    // The page starts with the parts every area needs; the rest come with
    // the area drawn.
    cut_ = DrawingCut(svgText);
    shown_ = QRectF();
    const QString drawingText = cut_.isCut() ? cut_.drawingFor(QRectF()) : svgText;
    copyPath_ = QDir(folder).filePath(QStringLiteral("render_copy.html"));
    view_ = std::make_unique<web::BrowserView>();
    // Drawn but never put on the screen: no window flashes up while it works.
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // Small until an area is drawn: the view keeps copies of its size in
    // the program, each many megabytes at a tile's size.
    view_->resize(kFirstView, kFirstView + 1);
    view_->show();
    if (!loadCopy(drawingText, error)) {
        view_.reset();
        return false;
    }
    factor_ = 0;
    return true;
}

bool PageGrabber::loadFile(const QString& path, int ms, QString* error)
{
    web::BrowserView* view = view_.get();
    view->loadUrl(QUrl::fromLocalFile(path));
    if (waitUntil([view] { return view->isLoaded(); }, ms))
        return true;
    if (error)
        *error = QStringLiteral("The chart page did not load.");
    return false;
}

bool PageGrabber::loadCopy(const QString& drawingText, QString* error)
{
    // Only the drawing, on white; its size is set per factor. The sentinel is
    // a fixed row at the foot of the view, above everything. The drawing is
    // laid out first at its factor: the browser lays a drawing's texts out
    // for the scale they are drawn at, which takes seconds on a large chart.
    const QByteArray page = QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>"
                                       "html, body { margin: 0; padding: 0; background: #fff; }"
                                       " #svg2 { display: none; }"
                                       " #klSentinel { position: fixed; left: 0; bottom: 0; width: 100%; height: 1px;"
                                       " z-index: 2147483647; background: rgb(1,2,3); }"
                                       "</style></head><body>")
        + drawingText.toUtf8() + "<div id=\"klSentinel\"></div></body></html>";
    QFile copy(copyPath_);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(page) != page.size()) {
        if (error)
            *error = copy.errorString();
        return false;
    }
    copy.close();
    // A chart of thousands of cards takes its browser long to load.
    return loadFile(copyPath_, readingLimitMs(page.size()), error);
}

bool PageGrabber::setFactor(double factor, QString* error)
{
    if (factor == factor_)
        return true;
    bool ok = false;
    evaluate(QStringLiteral("(function () { var s = document.getElementById('svg2'); if (!s) return 0;"
                            " s.style.width = '%1px'; s.style.height = '%2px'; s.style.display = 'block'; return 1; })()")
                 .arg(drawing_.width() * factor, 0, 'f', 3)
                 .arg(drawing_.height() * factor, 0, 'f', 3),
             &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("The browser did not answer.");
        return false;
    }
    factor_ = factor;
    return true;
}

bool PageGrabber::show(const QRectF& needed, const QRectF& area, QString* error)
{
    if (!cut_.isCut() || (!shown_.isNull() && shown_.contains(needed)))
        return true;
    // A fresh page for each area: a page whose parts are replaced in place
    // keeps growing in its browser, while the next page starts from nothing.
    factor_ = 0;
    shown_ = QRectF();
    if (!loadCopy(cut_.drawingFor(area), error))
        return false;
    shown_ = area;
    return true;
}

bool PageGrabber::grabTile(QPoint at, QSize tile, QImage& into, QPoint intoAt, QString* error)
{
    // A colour no earlier tile had.
    const int n = ++sentinelCount_;
    const QRgb sentinel = qRgb(250, (n * 37) % 256, (n * 91 + 17) % 256);
    bool ok = false;
    const QVariantList xy = evaluate(QStringLiteral("(function () { window.scrollTo(%1, %2);"
                                                    " document.getElementById('klSentinel').style.background = '%3';"
                                                    " return [window.scrollX, window.scrollY]; })()")
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(colourCss(sentinel)),
                                     &ok)
                                .toList();
    if (!ok) {
        if (error)
            *error = QStringLiteral("The browser did not answer.");
        return false;
    }
    const QPoint actual = xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : at;
    web::BrowserView* view = view_.get();
    // The sentinel is looked at alone, often: a look at one pixel costs
    // nothing, while a copy of the whole view is paid once, when it is drawn.
    const QRect sentinelPixel(0, view->height() - 1, 1, 1);
    const bool drawn = waitUntil(
        [&] {
            const QImage pixel = view->grab(sentinelPixel).toImage();
            return !pixel.isNull() && (pixel.pixel(0, pixel.height() - 1) & 0xFFFFFF) == (sentinel & 0xFFFFFF);
        },
        kDrawTimeoutMs);
    if (!drawn) {
        if (error)
            *error = QStringLiteral("The browser did not draw the chart (the part at %1, %2 of %3 x %4 pixels).")
                         .arg(at.x())
                         .arg(at.y())
                         .arg(tile.width())
                         .arg(tile.height());
        return false;
    }
    // A tile at the page's end scrolls less than asked: its part is taken
    // from where the view stands.
    const QPoint skip = at - actual;
    // Only what the view shows of the drawing: past its end the picture stays white.
    const int w = std::min({tile.width(), into.width() - intoAt.x(), view->width() - skip.x()});
    const int h = std::min({tile.height(), into.height() - intoAt.y(), view->height() - 1 - skip.y()});
    if (w <= 0 || h <= 0)
        return true;
    const QRect wanted(skip, QSize(w, h));
    QImage shot = view->grab(wanted).toImage();
    // On a screen of more than one device pixel per pixel the grab is larger than the view.
    if (shot.size() != wanted.size())
        shot = shot.scaled(wanted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage part = shot.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < part.height(); ++row) {
        const auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(row));
        auto* dst = reinterpret_cast<QRgb*>(into.scanLine(intoAt.y() + row)) + intoAt.x();
        std::copy(src, src + part.width(), dst);
    }
    return true;
}

QSize PageGrabber::pictureSize(double factor) const { return pictureSizeOf(drawing_, factor); }

QImage PageGrabber::draw(const QRectF& area, double factor, QString* error)
{
    const QRect target(static_cast<int>(std::lround(area.x() * factor)), static_cast<int>(std::lround(area.y() * factor)),
                       std::max(1, static_cast<int>(std::lround(area.width() * factor))),
                       std::max(1, static_cast<int>(std::lround(area.height() * factor))));
    return drawPixels(target, factor, error);
}

QImage PageGrabber::drawPixels(const QRect& target, double factor, QString* error)
{
    if (!view_ || factor <= 0 || target.isEmpty()) {
        if (error)
            *error = QStringLiteral("The chart page did not load.");
        return {};
    }
    QImage result(target.size(), QImage::Format_RGB32);
    if (result.isNull()) {
        if (error)
            *error = QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(target.width()).arg(target.height());
        return {};
    }
    result.fill(Qt::white);
    // The view is one tile and the sentinel row. The browser draws every
    // pixel of its view, so the view is the part asked for (a strip of a
    // picture, a print page) cut into tiles of bounded area, never more: a
    // view larger than the part is drawn for nothing. A view a little larger
    // serves as it is (a picture's last strip is shorter).
    const QSize whole = pictureSize(factor);
    const int side = tileSide();
    // The page holds the parts of this area and of the rows under it, so that
    // the next parts of a column need nothing new.
    const QRectF needed(target.x() / factor, target.y() / factor, target.width() / factor, target.height() / factor);
    if (!show(needed, QRectF(needed.topLeft(), QSizeF(needed.width(), std::max(target.height(), side) / factor)), error)
        || !setFactor(factor, error))
        return {};
    const int wantH = std::clamp(target.height(), 64, side);
    const int wantW = static_cast<int>(std::clamp<qint64>(std::min(target.width(), whole.width()), 64,
                                                          std::min<qint64>(side, std::max<qint64>(64, kTileArea / wantH))));
    const QSize shown = view_->size() - QSize(0, 1);
    if (shown.width() != wantW || shown.height() < wantH || shown.height() > 2 * wantH)
        view_->resize(wantW, wantH + 1);
    const int tileW = view_->width(), tileH = view_->height() - 1;
    for (int y = 0; y < target.height(); y += tileH)
        for (int x = 0; x < target.width(); x += tileW)
            if (!grabTile(target.topLeft() + QPoint(x, y), QSize(tileW, std::min(tileH, target.height() - y)), result,
                          QPoint(x, y), error))
                return {};
    return result;
}

} // namespace kl::charts
