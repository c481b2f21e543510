// The card charts' entry: the build (its layout passes and card sizes), the
// branch switches, the cards' page positions and data, and the page.
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/PedigreePage.h"
#include "charts/engine/PedigreeWalk.h"
#include "charts/engine/ProjectReader.h"
#include "charts/engine/RowSettling.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kl::charts {

namespace {

int intOr(const db::Statement& st, int col, int fallback)
{
    return st.isNull(col) ? fallback : static_cast<int>(st.int64(col));
}

// The project reader of a chart; the chart needs a project and a tab.
std::unique_ptr<ProjectReader> chartReader(ChartContext& ctx)
{
    if (!ctx.project)
        throw Error(QStringLiteral("The chart has no project connection."));
    if (!ctx.tab)
        throw Error(QStringLiteral("The chart has no tab."));
    auto reader = std::make_unique<ProjectReader>(*ctx.project, ctx.dates);
    reader->exclude(&ctx.excludedPersons, &ctx.excludedFamilies);
    return reader;
}

} // namespace

PedigreeChart::PedigreeChart(ChartContext& context)
    : ctx_(context), reader_(chartReader(context)), s_(context, *this, *reader_), relatives_(s_),
      placement_(s_, relatives_), kinship_(s_), connectors_(s_)
{
    s_.applyTemplateSizes();
}

PedigreeChart::~PedigreeChart() = default;

void PedigreeChart::LoadBranches()
{
    std::vector<TreeRow> rows;
    db::Statement st(*ctx_.project,
                     QStringLiteral("SELECT PERS_ID, SHOW_PARENT FROM TREE_INFO WHERE M_PERS_ID = ? ORDER BY TREE_INFO_ID"));
    st.bind(1, ctx_.tab->PersID);
    while (st.step()) {
        if (st.isNull(0))
            continue;
        TreeRow r;
        r.PERS_ID = static_cast<int>(st.int64(0));
        r.SHOW_PARENT = !st.isNull(1) && st.int64(1) != 0;
        rows.push_back(r);
    }
    s_.tables.setTree(std::move(rows));
}

void PedigreeChart::BuildPedigree(int templId, int rootPersId, bool withData)
{
    if (ctx_.master && ctx_.templ.TEMPL_ID != templId)
        ctx_.templ = TemplateRow::load(*ctx_.master, templId);
    // Each build starts from the template's own card size.
    ctx_.templ.restoreCardSize();
    // The size the cards' texts ask, from the template's own card (a card
    // grows to twice that at most).
    auto fitted = [this]() {
        std::vector<const PersNode*> cards;
        cards.reserve(s_.tables.dxPers.size());
        for (const PersNode& n : s_.tables.dxPers)
            cards.push_back(&n);
        TemplateRow own = ctx_.templ;
        own.restoreCardSize();
        return fittedCardSize(own, ctx_.cardFields, cards);
    };
    // A layout that keeps what it loaded knows its cards' texts before it
    // walks: the cards are sized for them first, and the chart is laid out
    // once unless the walk reaches other persons.
    std::optional<size_t> sizedCards;
    if (!withData && !s_.tables.dxPers.empty()) {
        const QSize size = fitted();
        ctx_.templ.fitCardSize(size.width(), size.height());
        sizedCards = s_.tables.dxPers.size();
    }
    const int laidOutWidth = ctx_.templ.CARD_WIDTH, laidOutHeight = ctx_.templ.CARD_HEIGHT;
    layoutPass(templId, rootPersId, withData);
    // A walk that kept its cards and added none left their texts as they were.
    if (sizedCards == s_.tables.dxPers.size())
        return;
    // Cards whose dates or lines do not fit are drawn larger: the chart is
    // laid out again for wider cards, keeping what it loaded.
    const QSize size = fitted();
    if (size.width() != laidOutWidth) {
        ctx_.templ.fitCardSize(size.width(), size.height());
        layoutPass(templId, rootPersId, false);
    } else if (size.height() != laidOutHeight) {
        // Taller cards move only the rows.
        ctx_.templ.fitCardSize(size.width(), size.height());
        s_.applyTemplateSizes();
        for (PersNode& n : s_.tables.dxPers)
            if (n.Y)
                n.Y = placement_.GetLevelY(n.LEVEL);
        LoadNodeData(false);
    }
}

void PedigreeChart::layoutPass(int templId, int rootPersId, bool withData)
{
    if (ctx_.master && ctx_.templ.TEMPL_ID != templId)
        ctx_.templ = TemplateRow::load(*ctx_.master, templId);
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    caption = t.windowCaption();
    s_.applyTemplateSizes();
    tab.PersID = rootPersId;
    if (withData) {
        s_.tables.clearPersFam();
    } else {
        for (PersNode& n : s_.tables.dxPers) {
            // A kept card is walked from its generation, as a new build would.
            n.LEVEL = n.generation;
            n.X.reset();
            n.Y.reset();
            n.X2 = 0;
            n.Y2 = 0;
        }
    }
    debugLines.clear();
    s_.reader.clearCache();
    clearWorking();
    s_.testCounter = 1;
    s_.genCnt = 0;
    // The rows kept from the last build keep their family links.
    for (int i = 0; i < static_cast<int>(s_.tables.dxPers.size()); ++i)
        if (s_.tables.dxPers[static_cast<size_t>(i)].FAM_ID > 0)
            s_.childRows[s_.tables.dxPers[static_cast<size_t>(i)].FAM_ID].push_back(i);
    try {
        PedigreeWalk walk(s_, completeLines, generationLimit);
        walk.walk(rootPersId);
        RowSettling(s_, placement_).settleRows();
        LoadNodeData(withData);

        walk.listBranches();
        if (!tab.Folder.isEmpty() && !ctx_.siteMode)
            writeStockPictures(tab.Folder);
    } catch (...) {
        clearWorking();
        throw;
    }
    clearWorking();
}

int PedigreeChart::LoadNodeData(bool withData)
{
    TTabData& tab = *ctx_.tab;
    HighLevel = 0;
    LowLevel = 0;
    QHash<int, std::pair<int, int>> drag;
    if (tab.SessionID > 0) {
        db::Statement st(*ctx_.project,
                         QStringLiteral("SELECT PERS_ID, OFFSET_X, OFFSET_Y FROM DRAG_INFO WHERE SESSION_ID = ?"));
        st.bind(1, tab.SessionID);
        while (st.step())
            if (!st.isNull(0) && !drag.contains(intOr(st, 0, 0)))
                drag.insert(intOr(st, 0, 0), {intOr(st, 1, 0), intOr(st, 2, 0)});
    }
    tab.CanvasWidth = 0;
    tab.CanvasHeight = 0;
    int mx = 0, my = 0;
    for (const PersNode& n : s_.tables.dxPers) {
        mx = std::min(mx, n.X.value_or(0));
        my = std::min(my, n.Y.value_or(0));
    }
    int maxX2 = 0, maxY2 = 0;
    int left = 0;
    std::optional<int> right, bottom;
    for (PersNode& n : s_.tables.dxPers) {
        n.X2 = n.X.value_or(0) + std::abs(mx) + s_.G;
        n.Y2 = n.Y.value_or(0) + std::abs(my) + s_.G;
        if (tab.SessionID > 0) {
            const auto it = drag.constFind(n.PERS_ID);
            if (it != drag.constEnd()) {
                n.OFFSET_X = it->first;
                n.OFFSET_Y = it->second;
            }
            if (n.OFFSET_X < 0)
                left = std::min(left, n.X2 + n.OFFSET_X - s_.G);
            if (n.OFFSET_X > 0) {
                const int t = n.X2 + s_.W + s_.G + n.OFFSET_X;
                if (t > maxX2 && (!right || t > *right))
                    right = t;
            }
            if (n.OFFSET_Y > 0) {
                const int t = n.Y2 + s_.H + s_.V + n.OFFSET_Y;
                if (t > maxY2 && (!bottom || t > *bottom))
                    bottom = t;
            }
        }
        maxX2 = std::max(maxX2, n.X2);
        maxY2 = std::max(maxY2, n.Y2);
        HighLevel = std::max(HighLevel, n.LEVEL);
        LowLevel = std::min(LowLevel, n.LEVEL);
    }
    if (withData) {
        QList<int> tags;
        for (const TField& f : ctx_.cardFields)
            if (f.TagId >= 0 && !tags.contains(f.TagId))
                tags.append(f.TagId);
        loadPersonData(tags, !tab.Folder.isEmpty() && !ctx_.siteMode);
    }
    tab.CanvasWidth = maxX2 + s_.W + s_.G;
    tab.CanvasHeight = maxY2 + s_.H + s_.G;
    tab.ChartWidth = tab.CanvasWidth;
    tab.ChartHeight = tab.CanvasHeight;
    LevelCount = std::abs(HighLevel) + std::abs(LowLevel) + 1;
    GenerationCount = s_.tables.generationCount();
    tab.ShiftLeft = left;
    tab.ShiftRight = right ? *right - tab.CanvasWidth : 0;
    tab.ShiftBottom = bottom ? *bottom + s_.G - tab.CanvasHeight - s_.V : 0;
    for (FamNode& f : s_.tables.dxFam)
        if (const ProjectReader::Family* pf = s_.reader.family(f.FAM_ID)) {
            f.TYPE_ID = pf->typeId;
            f.IS_RAZVOD = pf->divorced;
        }
    return 0;
}


void PedigreeChart::clearWorking()
{
    s_.levels.clear();
    s_.levelCards.clear();
    s_.childRows.clear();
    s_.childSlots.clear();
    // What was read of the project belongs to this build only.
    s_.reader.clearCache();
}

void PedigreeChart::loadPersonData(const QList<int>& tags, bool withPhotos)
{
    std::vector<int> rows(s_.tables.dxPers.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    loadCardData(ctx_, s_.reader, s_.tables, rows, tags, withPhotos);
}

void PedigreeChart::RefreshCardTexts(const QList<int>& tags)
{
    if (tags.isEmpty())
        return;
    QList<int> wanted;
    for (const int t : tags)
        if (t >= 0 && !wanted.contains(t))
            wanted.append(t);
    loadPersonData(wanted, false);
}

void PedigreeChart::RenderPedigree(int templId)
{
    PedigreePage(s_).write(templId);
}

void PedigreeChart::RenderConnectors(std::vector<TPathCircleData>* paths, std::vector<TPathCircleData>* circles,
                                     std::vector<TPathCircleData>* rects)
{
    connectors_.RenderConnectors(paths, circles, rects);
}

} // namespace kl::charts
