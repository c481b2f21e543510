// Drag editing of the cards: edit mode, the store chain, reset and typed places.
#include "charts/window/ChartPage.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/window/DragStore.h"
#include "charts/export/HtmlExport.h"
#include "charts/window/TfmTree.h"
#include "charts/window/TreeEditing.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/text/Numbers.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace kl::charts {

namespace {

// Every connector moved, in one script: each round trip to the page lets
// the browser draw a frame, which on a chart of thousands of cards costs
// more than the calls themselves.
QString connectorScript(PedigreeChart& chart)
{
    // Id and geometry of each connector come fresh from the chart's tables, so changed offsets
    // must be in the tables before this is called. Each call ends with a semicolon, which lets the
    // caller append a last expression whose value becomes the script's answer; with no connectors
    // the result is simply empty.
    std::vector<TPathCircleData> paths, circles, rects;
    chart.RenderConnectors(&paths, &circles, &rects);
    QString script;
    // A rough 64 characters per call; it only spares reallocations, and a longer path still fits
    // because the string grows.
    script.reserve(static_cast<qsizetype>(paths.size() + circles.size() + rects.size()) * 64);
    const QString setPath = QStringLiteral("setPath"), setCircle = QStringLiteral("setCircleXY"),
                  setRect = QStringLiteral("setRectXY");
    for (const TPathCircleData& p : paths) {
        text::appendScriptCall(script, setPath, {p.Id, p.Path});
        script += QLatin1Char(';');
    }
    for (const TPathCircleData& c : circles) {
        text::appendScriptCall(script, setCircle, {c.Id, c.X, c.Y});
        script += QLatin1Char(';');
    }
    for (const TPathCircleData& r : rects) {
        text::appendScriptCall(script, setRect, {r.Id, r.X, r.Y});
        script += QLatin1Char(';');
    }
    return script;
}

// Yields a JSON array with one object per card group, such as
// [{"id":"n7","offsetx":"12","offsety":"-5"}]. Attributes arrive as text, or as null where one is
// absent. The class is compared as a whole, so a group carrying one more class name is left out.
constexpr const char* kReadOffsets =
    "JSON.stringify(Array.from(document.getElementsByTagName('g'))"
    ".filter(function (g) { return g.getAttribute('class') === 'g_node static'; })"
    ".map(function (g) { return {id: g.id, offsetx: g.getAttribute('offsetx'), offsety: g.getAttribute('offsety')}; }))";

} // namespace

// Moves the connectors on the loaded page without reloading it, then goes on with `then` once the
// page has answered. The chart's tables are read at the call, not at the answer.
void TreeEditing::redrawConnectors(ChartTab& t, std::function<void()> then)
{
    QPointer<TfmTree> self(&w_);
    ChartTab* tp = &t;
    // setCardPlace and setNodePlace raise this number before loading a new page, so an answer that
    // comes from the former page can be told apart.
    const int serial = t.loadSerial;
    t.page->run(connectorScript(*t.pedigree) + QStringLiteral("1"),
                [self, tp, serial, then = std::move(then)](const QVariant&) {
                    // The order matters: the window is checked first, then the tab's address is
                    // compared, and `tp` is read through only when it is still the current tab.
                    if (!self || self->current() != tp || tp->loadSerial != serial)
                        return;
                    then();
                });
}

void TreeEditing::rewritePage(ChartTab& t, std::function<void()> then, const QString& before)
{
    QPointer<TfmTree> self(&w_);
    ChartTab* tp = &t;
    const int serial = t.loadSerial;
    // `before` has to end in a semicolon or be empty, because the markup expression must come last
    // for its value to be the answer.
    t.page->run(before + markupScript(QStringLiteral("document.body")),
                [this, self, tp, serial, then = std::move(then)](const QVariant& body) {
                    if (!self || self->current() != tp || tp->loadSerial != serial)
                        return;
                    try {
                        // A null answer means the page had no body; the lines and the file then
                        // stay as they were, and the chain still goes on.
                        if (body.isValid() && !body.isNull()) {
                            const QString text = withFoldedCards(*tp, body.toString());
                            // The folded cards are already back in `text` here. The new body is
                            // set into the existing page lines, and those lines are what the HTML
                            // export later reads through tabPageLines.
                            tp->pedigree->PageLines = assembleChartPage(tp->pedigree->PageLines, text);
                            tp->pedigree->PagePath = QDir(tp->data.Folder).filePath(QStringLiteral("output_1.html"));
                            writePageFile(tp->pedigree->PagePath, tp->pedigree->PageLines);
                        }
                    } catch (const std::exception& e) {
                        // An error is shown but does not stop the chain: `then` runs after a
                        // failed write too, so it can't be taken as proof that the file was
                        // written.
                        ShowTrace(e);
                    }
                    then();
                });
}

// `element` goes into the script unquoted and is evaluated once, as the function's argument. A
// page that doesn't define markupLeavingFoldsOut gives its plain outerHTML.
QString TreeEditing::markupScript(const QString& element)
{
    return QStringLiteral("(function (e) { return !e ? null : window.markupLeavingFoldsOut ? markupLeavingFoldsOut(e) "
                          ": e.outerHTML; })(%1)")
        .arg(element);
}

QString TreeEditing::withFoldedCards(const ChartTab& t, const QString& markup)
{
    // Only a pedigree has folded cards to put back; the markup of the other chart kinds passes
    // through unchanged.
    return t.pedigree ? refillFoldedCards(markup, t.pedigree->FoldedCards) : markup;
}

// Switching on finishes at once. Switching off is a chain of page answers: read the offsets, store
// them in the tables and the database, move the connectors, write the page file.
void TreeEditing::bnEditModeClick(bool down, std::function<void()> done)
{
    ChartTab* t = w_.current();
    if (!t || !t->pedigree || !t->page->isLoaded() || w_.busy()) {
        // `done` is called here as well, so a caller waiting to continue isn't left hanging when
        // there is no chart to edit.
        if (done)
            done();
        return;
    }
    QSpinBox* w = w_.canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasWidth"));
    QSpinBox* h = w_.canvasBox->findChild<QSpinBox*>(QStringLiteral("edCanvasHeight"));
    TTabData& d = t->data;
    if (down) {
        t->page->run(QStringLiteral("editModeOn()"));
        w_.lblInfoText->setText(GetUIString(LocRes::sWarnEditMode2));
        w_.lblInfoText->show();
        w_.bnReset->setEnabled(false);
        if (!(d.Back.Enabled && d.Back.ImageStyle == 1)) {
            w_.ribbon->group(QStringLiteral("grCanvas"))->show();
            const bool centred = d.CenteredWidth > 0 || d.CenteredHeight > 0;
            // Setting the minimum and the value would otherwise signal a change as if the user had
            // typed a size. The minimum goes first, and a canvas below it is shown as that
            // minimum.
            QSignalBlocker b1(w), b2(h);
            // Uncentred, a chart 800 wide with a shift of 20 can't go below 840: the shift counts
            // on both sides in width, but once in height.
            w->setMinimum(centred ? d.CenteredWidth : d.ChartWidth + 2 * d.CenterShiftX);
            h->setMinimum(centred ? d.CenteredHeight : d.ChartHeight + d.CenterShiftY);
            w->setValue(d.CanvasWidth);
            h->setValue(d.CanvasHeight);
        }
        if (done)
            done();
        return;
    }
    w_.statusPanel1->show();
    w_.lblInfoText->hide();
    w_.ribbon->group(QStringLiteral("grCanvas"))->hide();
    w_.setChainRunning(true);
    QPointer<TfmTree> self(&w_);
    const int serial = t->loadSerial;
    // Success and failure end the chain alike: the running state is lifted before `done`, so
    // `done` may start other work.
    const auto finish = [self, done](bool) {
        if (!self)
            return;
        self->setChainRunning(false);
        if (done)
            done();
    };
    // One script, so that no frame is drawn between the two.
    t->page->run(QStringLiteral("editModeOff();") + QString::fromLatin1(kReadOffsets),
                 [this, self, t, serial, finish](const QVariant& answer) {
        if (!self)
            return;
        if (self->current() != t || t->loadSerial != serial) {
            finish(false);
            return;
        }
        try {
            // The offsets must reach the tables first, since both SaveDragSession and
            // connectorScript below work from them. If either step throws, the page file is not
            // rewritten.
            applyNodeOffsets(t->pedigree->tables(), answer.toString().toUtf8());
            DragSizes sizes{t->ctx.templ.CARD_WIDTH, t->ctx.templ.CARD_HEIGHT, t->ctx.templ.CARD_OFFSET};
            SaveDragSession(dmMain->ADOConnection, t->data, t->pedigree->tables(), sizes);
        } catch (const std::exception& e) {
            ShowTrace(e);
            finish(false);
            return;
        }
        // The connectors move and the body is read in one script.
        rewritePage(
            *t,
            [self, finish] {
                // printSource in the exports clears this mark again.
                if (self)
                    self->PageEdited = true;
                finish(true);
            },
            connectorScript(*t->pedigree));
    });
}

void TreeEditing::bnResetClick()
{
    ChartTab* t = w_.current();
    if (!t || !t->pedigree || w_.busy())
        return;
    if (ui::messageBox(GetUIString(LocRes::sWarnEditMode), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::None, &w_)
        != ui::Button::Yes)
        return;
    // The stored session goes first: if deleting it fails, the page and the tables are still
    // untouched.
    try {
        deleteDragSession(dmMain->ADOConnection, t->data);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    w_.statusPanel1->hide();
    w_.setChainRunning(true);
    t->page->run(QStringLiteral("setDefaultPosition()"));
    // Zeroed before redrawConnectors, which builds its script from these tables straight away.
    for (PersNode& n : t->pedigree->tables().dxPers)
        n.OFFSET_X = n.OFFSET_Y = 0;
    QPointer<TfmTree> self(&w_);
    redrawConnectors(*t, [this, self, t] {
        if (!self)
            return;
        TTabData& d = t->data;
        // SessionID is cleared only further down, because this test still needs it; without a
        // stored session the canvas keeps its size.
        if (d.SessionID > 0) {
            d.ShiftLeft = d.ShiftRight = d.ShiftBottom = 0;
            d.SessionCanvasW = d.SessionCanvasH = 0;
            const bool centred = d.CenteredWidth > 0 || d.CenteredHeight > 0;
            d.CanvasWidth = centred ? d.CenteredWidth : d.ChartWidth;
            d.CanvasHeight = centred ? d.CenteredHeight : d.ChartHeight;
            // With a canvas of 1000 x 700, a title of 50 and a scale of 50, W x H is 1000 x 750:
            // the page is shown at 500 x 375 with the view box "0 0 1000 750".
            const int W = d.CanvasWidth, H = d.CanvasHeight + t->pedigree->TitleHeight;
            const auto rnd = [](double v) { return static_cast<int>(text::roundHalfEven(v)); };
            t->page->run(text::scriptCall(QStringLiteral("setCanvasSize"),
                                          {rnd(W * d.Scale / 100.0), rnd(H * d.Scale / 100.0),
                                           QStringLiteral("0 0 %1 %2").arg(W).arg(H), 0, 0, W, H}));
            self->statusPanel2->setText(QStringLiteral("%1 x %2 px").arg(W).arg(H));
        }
        d.CanvasSizeSet = false;
        d.SessionID = 0;
        rewritePage(*t, [self] {
            if (self)
                self->setChainRunning(false);
        });
    });
}

void TreeEditing::setCardPlace(int persId, int x2, int y2)
{
    ChartTab* t = w_.current();
    if (!t || !t->pedigree || w_.busy())
        return;
    PersNode* n = t->pedigree->tables().pers(persId);
    if (!n)
        return;
    try {
        n->X2 = x2;
        n->Y2 = y2;
        // Runs after the new place is set, so the moved card counts. Starting from 0 keeps
        // negative places from shrinking the canvas.
        int maxX = 0, maxY = 0;
        for (const PersNode& p : t->pedigree->tables().dxPers) {
            maxX = std::max(maxX, p.X2);
            maxY = std::max(maxY, p.Y2);
        }
        // With the farthest card at 1200, a card width of 180 and an offset of 20, the canvas
        // becomes 1400 wide.
        t->data.CanvasWidth = maxX + t->ctx.templ.CARD_WIDTH + t->ctx.templ.CARD_OFFSET;
        t->data.CanvasHeight = maxY + t->ctx.templ.CARD_HEIGHT + t->ctx.templ.LEVEL_OFFSET / 2;
        t->pedigree->RenderPedigree(t->data.TemplID);
        // Raised only after rendering succeeded: if that throws, the old page stays loaded and its
        // answers still count.
        ++t->loadSerial;
        t->page->loadFile(t->pedigree->PagePath);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void TreeEditing::setNodePlace(int nodeId, qint64 x, qint64 y)
{
    ChartTab* t = w_.current();
    // Only kind 5 has these rows; an unknown node id below likewise changes nothing.
    if (!t || t->data.TreeType != 5 || !t->butterfly || w_.busy())
        return;
    const auto row = std::find_if(t->butterfly->dxNodesT5.begin(), t->butterfly->dxNodesT5.end(),
                                  [nodeId](const ButterflyRow& r) { return r.NODE_ID == nodeId; });
    if (row == t->butterfly->dxNodesT5.end())
        return;
    try {
        row->X = x;
        row->Y = y;
        // The page draws the typed place as it stands: no new layout, and the
        // canvas the layout gave (the page adds its title to it again).
        if (t->layoutCanvas.isValid()) {
            t->data.CanvasWidth = t->layoutCanvas.width();
            t->data.CanvasHeight = t->layoutCanvas.height();
        }
        // Unlike setCardPlace, the canvas isn't widened to reach the typed place.
        t->butterfly->RenderButterfly(t->data.TemplID);
        ++t->loadSerial;
        t->page->loadFile(t->butterfly->PagePath);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

} // namespace kl::charts
