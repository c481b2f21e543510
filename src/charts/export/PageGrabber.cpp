#include "charts/export/PageGrabber.h"

#include "platform/web/BrowserView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

constexpr int kPollMs = 25;
constexpr int kTimeoutMs = 20000;

} // namespace

PageGrabber::PageGrabber(QObject* parent)
    : QObject(parent)
{
}

PageGrabber::~PageGrabber()
{
    if (!copyPath_.isEmpty())
        QFile::remove(copyPath_);
}

void PageGrabber::fail(const QString& error)
{
    Done done = std::move(done_);
    done_ = nullptr;
    view_.reset();
    if (done)
        done(QImage(), error);
}

void PageGrabber::start(QByteArray html, const QString& folder, QSize size, double factor, Done done)
{
    done_ = std::move(done);
    const int w = std::max(1, static_cast<int>(std::lround(size.width() * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height() * factor)));
    result_ = QImage(w, h, QImage::Format_RGB32);
    if (result_.isNull()) {
        fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(w).arg(h));
        return;
    }
    result_.fill(Qt::white);
    // The copy is enlarged by the body's zoom (the view's own zoom stops at 5)
    // and carries the sentinel: a fixed row at the foot of the view.
    const QByteArray extra = QByteArray("<style>html, body { margin: 0; padding: 0; } body { zoom: ")
        + QByteArray::number(factor, 'f', 4)
        + "; }</style>\r\n";
    const qsizetype head = html.indexOf("</head>");
    html.insert(head >= 0 ? head : 0, extra);
    // The body's zoom applies to the row too: undone, so that it stays one pixel.
    const QByteArray sentinel =
        "<div id=\"klSentinel\" style=\"position: fixed; left: 0; bottom: 0; width: 100%; height: 1px; "
        "z-index: 2147483647; background: rgb(1,2,3); zoom: "
        + QByteArray::number(1.0 / factor, 'f', 6) + ";\"></div>";
    const qsizetype end = html.lastIndexOf("</body>");
    html.insert(end >= 0 ? end : html.size(), sentinel);
    copyPath_ = QDir(folder).filePath(QStringLiteral("render_copy.html"));
    QFile copy(copyPath_);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(html) != html.size()) {
        fail(copy.errorString());
        return;
    }
    copy.close();
    tilesX_ = (w + kTile - 1) / kTile;
    tilesY_ = (h + kTile - 1) / kTile;
    view_ = std::make_unique<web::BrowserView>();
    view_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view_->resize(std::min(kTile, w), std::min(kTile, h) + 1);
    view_->move(-30000, -30000);
    view_->show();
    connect(view_.get(), &web::BrowserView::pageLoaded, this, &PageGrabber::onLoaded);
    view_->loadUrl(QUrl::fromLocalFile(copyPath_));
    QPointer<PageGrabber> self(this);
    // A chart of thousands of cards takes its browser long to load: the wait
    // grows with the page, 10 s a megabyte, up to 10 minutes.
    const qint64 loadLimitMs = std::min<qint64>(kTimeoutMs + html.size() * 10000 / (1024 * 1024), 600000);
    QTimer::singleShot(static_cast<int>(loadLimitMs), this, [self] {
        if (self && self->done_ && self->tileIndex_ == 0 && !self->view_->isLoaded())
            self->fail(QStringLiteral("The chart page did not load."));
    });
}

void PageGrabber::onLoaded()
{
    tileIndex_ = 0;
    nextTile();
}

void PageGrabber::nextTile()
{
    if (!done_)
        return;
    if (tileIndex_ >= tilesX_ * tilesY_) {
        Done done = std::move(done_);
        done_ = nullptr;
        view_.reset();
        done(result_, QString());
        return;
    }
    requested_ = QPoint((tileIndex_ % tilesX_) * kTile, (tileIndex_ / tilesX_) * kTile);
    // A colour no earlier tile had: the tile's number in the green and blue.
    const int n = tileIndex_ + 1;
    sentinel_ = qRgb(250, (n * 37) % 256, (n * 91 + 17) % 256);
    QPointer<PageGrabber> self(this);
    // Folded cards near the tile are unfolded as it scrolls there; the
    // answer also says how many of their pictures are still loading. Without
    // any, the sentinel is set at once.
    view_->runScript(QStringLiteral("(function () { window.scrollTo(%1, %2);"
                                    " var loading = window.showCardsNear ? showCardsNear() : 0;"
                                    " if (loading === 0) %3"
                                    " return [window.scrollX, window.scrollY, loading]; })()")
                         .arg(requested_.x())
                         .arg(requested_.y())
                         .arg(sentinelScript()),
                     [self](const QVariant& answer) {
                         if (!self || !self->done_)
                             return;
                         const QVariantList xy = answer.toList();
                         self->actual_ = xy.size() == 3 ? QPoint(xy[0].toInt(), xy[1].toInt()) : self->requested_;
                         self->polls_ = 0;
                         if (xy.size() == 3 && xy[2].toInt() > 0)
                             QTimer::singleShot(kPollMs, self, &PageGrabber::waitForPictures);
                         else
                             QTimer::singleShot(kPollMs, self, &PageGrabber::poll);
                     });
}

QString PageGrabber::sentinelScript() const
{
    return QStringLiteral("document.getElementById('klSentinel').style.background = 'rgb(%1,%2,%3)';")
        .arg(qRed(sentinel_))
        .arg(qGreen(sentinel_))
        .arg(qBlue(sentinel_));
}

void PageGrabber::waitForPictures()
{
    if (!done_ || !view_)
        return;
    QPointer<PageGrabber> self(this);
    view_->runScript(QStringLiteral("window.showCardsNear ? showCardsNear() : 0"), [self](const QVariant& answer) {
        if (!self || !self->done_)
            return;
        // A picture that never settles is drawn as far as it came.
        if (answer.toInt() > 0 && ++self->polls_ * kPollMs <= kTimeoutMs)
            QTimer::singleShot(kPollMs, self, &PageGrabber::waitForPictures);
        else
            self->markTile();
    });
}

void PageGrabber::markTile()
{
    QPointer<PageGrabber> self(this);
    view_->runScript(sentinelScript() + QStringLiteral(" 1"),
                     [self](const QVariant&) {
                         if (!self || !self->done_)
                             return;
                         self->polls_ = 0;
                         QTimer::singleShot(kPollMs, self, &PageGrabber::poll);
                     });
}

void PageGrabber::poll()
{
    if (!done_ || !view_)
        return;
    const QImage shot = view_->grab().toImage();
    const int y = shot.height() - 1;
    const bool drawn = !shot.isNull() && y >= 0 && (shot.pixel(0, y) & 0xFFFFFF) == (sentinel_ & 0xFFFFFF);
    if (!drawn) {
        if (++polls_ * kPollMs > kTimeoutMs) {
            fail(QStringLiteral("The browser did not draw the chart."));
            return;
        }
        QTimer::singleShot(kPollMs, this, &PageGrabber::poll);
        return;
    }
    // A tile at the page's end scrolls less than asked: take its part from
    // where the view stands.
    const QPoint skip = requested_ - actual_;
    const int tileW = std::min(kTile, result_.width() - requested_.x());
    const int tileH = std::min(kTile, result_.height() - requested_.y());
    const QImage part = shot.copy(skip.x(), skip.y(), tileW, tileH).convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < part.height() && requested_.y() + row < result_.height(); ++row) {
        const auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(row));
        auto* dst = reinterpret_cast<QRgb*>(result_.scanLine(requested_.y() + row)) + requested_.x();
        std::copy(src, src + std::min(part.width(), result_.width() - requested_.x()), dst);
    }
    ++tileIndex_;
    nextTile();
}

} // namespace kl::charts
