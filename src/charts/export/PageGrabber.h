#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace kl::web {
class BrowserView;
}

namespace kl::charts {

// Draws a chart page into one picture of any size: a hidden browser loads a
// copy of the page enlarged by `factor`, scrolls it tile by tile (folded
// cards near the tile unfold, their pictures load) and grabs each tile once
// the browser has drawn it (a sentinel row under the tile shows the colour
// set for that tile). The answer comes through `done`.
class PageGrabber : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage& image, const QString& error)>;
    static constexpr int kTile = 2048;

    explicit PageGrabber(QObject* parent = nullptr);
    ~PageGrabber() override;

    // Draws the area (0, 0, size) of the page `html` at `factor`; its copy
    // is written into `folder`, beside the files the page links to.
    void start(QByteArray html, const QString& folder, QSize size, double factor, Done done);

private:
    void onLoaded();
    void nextTile();
    void waitForPictures();
    void markTile();
    QString sentinelScript() const;
    void poll();
    void fail(const QString& error);

    std::unique_ptr<web::BrowserView> view_;
    QString copyPath_;
    QImage result_;
    Done done_;
    int tileIndex_ = 0;
    int tilesX_ = 0, tilesY_ = 0;
    QPoint requested_, actual_;
    QRgb sentinel_ = 0;
    int polls_ = 0;
};

} // namespace kl::charts
