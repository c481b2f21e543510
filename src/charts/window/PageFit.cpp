/*
 * Works out the sizes, scroll position and script calls that fit a chart page to the browser view.
 * A loaded page goes through fitLoadedPage, a zoom change through applyScale and a typed canvas
 * size through canvasSizeCall. Each returns its calls as text for the caller to run and updates
 * the tab's fields at once, so the calls must reach the page in the order given for the two to
 * agree. A picture drawn under the chart takes the place of the canvas as the base for zooming.
 */
#include "charts/window/PageFit.h"

#include "platform/text/Numbers.h"
#include "platform/text/ScriptCall.h"

namespace kl::charts {

namespace {

int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

QString setScaleCall(int w, int h) { return text::scriptCall(QStringLiteral("setScale"), {w, h}); }

QString viewBoxText(int dx, int dy, int w, int h)
{
    // Half of the growth goes to each side. A chart of 800 x 600 on a canvas of 1000 x 700 has dx
    // = 200 and dy = 100, which gives "-100 -50 1000 700".
    return QStringLiteral("%1 %2 %3 %4").arg(-(dx / 2)).arg(-(dy / 2)).arg(w).arg(h);
}

bool pictureUnderChart(const TTabData& tab) { return tab.Back.Enabled && tab.Back.ImageStyle == 1; }

} // namespace

QSize zoomBase(const TTabData& tab)
{
    if (pictureUnderChart(tab))
        return {tab.Back.WidthB, tab.Back.HeightB};
    return {tab.CanvasWidth, tab.CanvasHeight};
}

int wholeChartZoom(const TTabData& tab, QSize view)
{
    const QSize base = zoomBase(tab);
    // An empty canvas has nothing to fit: stay at full size rather than divide by zero.
    if (base.height() < base.width())
        return base.width() > 0 ? rnd((view.width() * 100.0 - 2000) / base.width()) : 100;
    return base.height() > 0 ? rnd((view.height() * 100.0 - 2000) / base.height()) : 100;
}

QString applyScale(TTabData& tab, int percent, QSize view, int* zoomOut)
{
    const int zoom = percent == 0 ? wholeChartZoom(tab, view) : percent;
    tab.Scale = zoom;
    if (zoomOut)
        *zoomOut = zoom;
    // For the whole chart the page gets the view less its margin, not a scaled canvas; the
    // worked-out zoom is only recorded in the tab.
    if (percent == 0)
        return setScaleCall(view.width() - 20, view.height() - 20);
    const QSize base = zoomBase(tab);
    return setScaleCall(rnd(zoom * base.width() / 100.0), rnd(zoom * base.height() / 100.0));
}

PageFitResult fitLoadedPage(TTabData& tab, const PageFitInput& in)
{
    PageFitResult r;
    if (in.firstLoad && in.pedigree && in.rootFound) {
        int x = in.rootX + in.cardWidth / 2;
        int y = in.rootY + in.cardHeight / 2;
        if (tab.Back.Enabled) {
            x += tab.Back.XG;
            y += tab.Back.YG;
        }
        r.scrollSet = true;
        // Puts the card's centre in the middle of the view. A centre at x = 1060 with zoom 50 lies
        // at 530, so a view 800 wide scrolls to 130. The result may be negative.
        r.scrollX = rnd(x * tab.Scale / 100.0 - in.view.width() / 2);
        r.scrollY = rnd(y * tab.Scale / 100.0 - in.view.height() / 2);
    }
    // The picture fixes the canvas, so nothing is centred and no call is made. This test comes
    // before the pedigree check and so covers the fan as well.
    if (pictureUnderChart(tab)) {
        tab.CanvasWidth = tab.CenteredWidth = tab.Back.WidthB;
        tab.CanvasHeight = tab.CenteredHeight = tab.Back.HeightB;
        tab.CenterShiftX = tab.CenterShiftY = 0;
        r.showSize = true;
        r.sizeW = tab.CanvasWidth;
        r.sizeH = tab.CanvasHeight;
        return r;
    }
    if (!in.pedigree)
        return r;
    const int bw = in.view.width() - 20;
    int bh = in.view.height() - 20;
    // Runs after setNewArea has been queued, so the zoom applies to the new area. At 100 percent
    // no call is needed.
    const auto scaleCall = [&] {
        if (tab.Scale == 100)
            return;
        if (in.wholeChart)
            r.calls << setScaleCall(in.view.width() - 20, in.view.height() - 20);
        else
            r.calls << setScaleCall(rnd(tab.Scale * tab.CanvasWidth / 100.0),
                                    rnd((tab.CanvasHeight + in.titleHeight) * tab.Scale / 100.0));
    };
    if (tab.CanvasWidth < bw) {
        // The spare width is split evenly: a canvas of 700 in a usable width of 980 gets a shift
        // of 140, and the canvas then counts as 980 wide.
        const int s = (bw - tab.CanvasWidth) / 2;
        tab.CanvasWidth = bw;
        int added = 0;
        if (tab.CanvasHeight + in.titleHeight < bh) {
            // With a canvas height of 400, a title of 50 and a usable height of 580, 130 is added
            // to fill the view.
            added = bh - tab.CanvasHeight - in.titleHeight;
            tab.CanvasHeight = bh;
        } else {
            tab.CanvasHeight += in.titleHeight;
        }
        r.showSize = true;
        r.sizeW = tab.CanvasWidth;
        r.sizeH = tab.CanvasHeight;
        tab.CenterShiftX = s;
        tab.CenterShiftY = added;
        tab.CenteredWidth = tab.CanvasWidth;
        tab.CenteredHeight = tab.CanvasHeight;
        r.calls << text::scriptCall(QStringLiteral("setNewArea"), {bw, tab.CanvasHeight, s});
        scaleCall();
        return r;
    }
    if (tab.CanvasWidth == bw) {
        // The branch above leaves a centred canvas at exactly this width, so a later load finds no
        // spare width to measure and reuses the shift kept in the tab.
        const int s = tab.CenterShiftX;
        if (tab.CanvasHeight < bh)
            tab.CanvasHeight = bh;
        else
            bh = tab.CanvasHeight;
        r.calls << text::scriptCall(QStringLiteral("setNewArea"), {bw, bh, s});
        scaleCall();
    }
    if (tab.SessionID >= 1 && (tab.SessionCanvasW >= 1 || tab.SessionCanvasH >= 1)) {
        const int W = tab.SessionCanvasW, H = tab.SessionCanvasH;
        // The growth is measured against the current canvas, so it must be taken before the fields
        // below are overwritten.
        const int dx = W - tab.CanvasWidth, dy = H - tab.CanvasHeight;
        r.calls << text::scriptCall(QStringLiteral("setCanvasSize"),
                                    {rnd(W * tab.Scale / 100.0), rnd(H * tab.Scale / 100.0),
                                     viewBoxText(dx, dy, W, H), dx, dy, W, H});
        tab.CanvasWidth = W;
        tab.CanvasHeight = H;
        r.showSize = true;
        r.sizeW = W;
        r.sizeH = H + in.titleHeight;
    }
    return r;
}

QString canvasSizeCall(TTabData& tab, int w, int h)
{
    int dx, dy;
    // Once a chart has been centred, the page's area is larger than the chart, so growth counts
    // from the centred size. From 980 x 580 to 1200 x 700, dx is 220 and dy is 120; at zoom 50 the
    // canvas is drawn at 600 x 350.
    if (tab.CenteredWidth > 0 || tab.CenteredHeight > 0) {
        dx = w - tab.CenteredWidth;
        dy = h - tab.CenteredHeight;
    } else {
        dx = w - tab.ChartWidth;
        dy = h - tab.ChartHeight;
    }
    const QString call = text::scriptCall(QStringLiteral("setCanvasSize"),
                                          {rnd(w * tab.Scale / 100.0), rnd(h * tab.Scale / 100.0),
                                           viewBoxText(dx, dy, w, h), dx, dy, w, h});
    tab.CanvasWidth = tab.SessionCanvasW = w;
    tab.CanvasHeight = tab.SessionCanvasH = h;
    // This mark makes SaveDragSession store the size; without it the session's canvas is left
    // alone.
    tab.CanvasSizeSet = true;
    return call;
}

QString arbitraryZoomCaption(const QString& arbitrary, int position, bool pressed)
{
    // The percent sign before the bracket has no digit after it, so arg() leaves it in the text.
    if (pressed)
        return QStringLiteral("%1 (%2%)...").arg(arbitrary).arg(position);
    return arbitrary + QStringLiteral("...");
}

bool isZoomPreset(int percent)
{
    switch (percent) {
    case 0: case 15: case 25: case 50: case 75: case 100: case 150: case 200: case 250: case 300:
        return true;
    default:
        return false;
    }
}

} // namespace kl::charts
