// The chart pages of the site: up to four charts per person and the full tree,
// drawn by the chart engine in site mode.
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"
#include "site/core/SiteButterfly.h"
#include "site/core/SiteFiles.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartContext.h"
#include "charts/engine/FullTreeRoot.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/TemplateRow.h"
#include "charts/engine/fan/FanChart.h"
#include "platform/db/Connection.h"
#include "platform/text/Escape.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace kl::site {

namespace {
const QString kCrlf = QStringLiteral("\r\n");

// The generations a person's chart page draws above and below the person's
// own. A page of every relative grows with the tree: in a house whose lines
// meet again and again, each page held half of the tree, and the site grew
// with the square of its persons. Bounded, each page holds the persons near
// its root, and a person at the edge leads on through his own pages.
constexpr int kPageGenerations = 4;

// The persons a chart's body links to, in the order their cards come, as a
// plain list of links: what a reader or a search engine without scripts
// finds on the page, where the cards are put back only by the page's script.
QString personList(const QString& body, const QHash<int, QString>& names)
{
    static const QRegularExpression link(QStringLiteral("href=\"\\.\\./person/person_(\\d+)\\.html\""));
    QSet<int> listed;
    QString items;
    for (auto it = link.globalMatch(body); it.hasNext();) {
        const int id = it.next().captured(1).toInt();
        if (listed.contains(id) || !names.contains(id))
            continue;
        listed.insert(id);
        items += QStringLiteral("<li><a href=\"../person/person_%1.html\">%2</a></li>").arg(id).arg(text::escapeHtml(names.value(id)));
    }
    return items.isEmpty() ? QString() : QStringLiteral("<noscript><ul class=\"chart-persons\">") + items + QStringLiteral("</ul></noscript>") + kCrlf;
}
} // namespace

// The engine's context for one chart kind of the site: template and card
// fields once, a fresh tab record per kind.
class SiteTree {
public:
    SiteTree(SiteBuild& b) : b_(b)
    {
        ctx_.project = &b.project;
        ctx_.master = &b.master;
        ctx_.dates = &b.dates();
        ctx_.siteMode = true;
        ctx_.language = b.opt.projectLang;
        ctx_.LineStyle = b.opt.chart.LineStyle;
        ctx_.VShift = b.opt.chart.VShift;
        ctx_.Radius = b.opt.chart.Radius;
        ctx_.excludedPersons = b.hiddenPersons();
        ctx_.excludedFamilies = b.hiddenFamilies();
        ctx_.cardFields = charts::loadCardFields(b.master);
        ctx_.cardsAtOrigin = true;
        // A page of a long ancestry takes a while: Cancel is read inside it too.
        ctx_.checkCancel = [&b]() { b.checkCancel(); };
    }

    void PrepareSiteTree(int kind, int templId)
    {
        tab_ = charts::TTabData();
        ctx_.tab = &tab_;
        const SiteChartSettings& c = b_.opt.chart;
        if (kind == 4) {
            templId_ = 1;
            ctx_.templ = charts::TemplateRow::loadFan(b_.master, 1);
        } else {
            templId_ = templId;
            ctx_.templ = charts::TemplateRow::load(b_.master, templId);
            tab_.ShowFormerSpouse = c.ShowFormerSpouse;
            tab_.ShowFormerSpouseTypeId = c.ShowFormerSpouseTypeId;
            tab_.ShowNoOfficialSpouse = c.ShowNoOfficialSpouse;
            tab_.ShowNoOfficialSpouseTypeId = c.ShowNoOfficialSpouseTypeId;
            tab_.ShowAdopChilds = c.ShowAdopChilds;
            tab_.ShowAdopParents = c.ShowAdopParents;
            tab_.ShowEmpty = c.ShowEmpty;
            tab_.ChildOrder = c.ChildOrder;
            tab_.CollapseStyle = c.CollapseStyle;
            tab_.MWLine = c.MWLine;
            tab_.ShowSpouse = c.ShowSpouse;
            tab_.ShowStatC = tab_.ShowStatL = false;
        }
        tab_.TemplID = templId_;
        // The cards' stock pictures (silhouettes by sex and age, the
        // favourite mark) lie beside the chart pages, as in the chart window.
        charts::writeStockPictures(b_.siteFolder + QStringLiteral("/tree"));
        pedigree_.reset();
        fan_.reset();
    }

    // Draws one chart and writes its page; false when the kind cannot be drawn here.
    bool WriteSiteTreePage(int kind, int persId, const QString& displayName, const QString& sex)
    {
        tab_.PersID = persId;
        tab_.DisplayName = displayName;
        tab_.Sex = sex;
        tab_.Scale = 100;
        tab_.SizeLineIndex = -1;
        QStringList lines;
        if (kind == 1 || kind == 2 || kind == 5) {
            tab_.TreeType = kind == 5 ? 3 : 1;
            tab_.OrderType = kind == 1 ? 2 : 1;
            pedigree_ = std::make_unique<charts::PedigreeChart>(ctx_);
            // A page per person: each person's ancestors walked once,
            // however many lines lead to him.
            pedigree_->completeLines = false;
            // The full tree is one page for the whole site; a person's page
            // shows the generations near him.
            if (kind != 5)
                pedigree_->generationLimit = kPageGenerations;
            pedigree_->LoadBranches();
            pedigree_->BuildPedigree(templId_, persId, true);
            pedigree_->RenderPedigree(templId_);
            lines = pedigree_->PageLines;
        } else if (kind == 4) {
            tab_.TreeType = 4;
            if (!fan_) {
                fan_ = std::make_unique<charts::FanChart>(ctx_);
                // A page per person: each ancestor's sectors once, however
                // many lines lead to him.
                fan_->completeRings = false;
                // The root's ring and the generations above it.
                if (kPageGenerations > 0)
                    fan_->maxGenerations = kPageGenerations + 1;
            }
            fan_->BuildFanChart();
            fan_->RenderFanChart(templId_);
            lines = fan_->PageLines;
        } else {
            tab_.TreeType = 5;
            tab_.PartnerMode = 2;
            tab_.PartnerID = -1;
            if (!siteButterflyLines(ctx_, templId_, kPageGenerations, lines))
                return false;
        }
        // The chart body: the lines after "<body>", without the closing tags.
        QString body;
        bool inBody = false;
        for (const QString& item : lines)
            for (const QString& line : item.split(QStringLiteral("\r\n"))) {
                if (!inBody) {
                    inBody = line == QLatin1String("<body>");
                    continue;
                }
                if (line == QLatin1String("</body>") || line == QLatin1String("</html>"))
                    continue;
                body += line + kCrlf;
            }
        body = forwardSlashLinks(body);
        const QString persons = personList(body, names());
        body = b_.chartCards.fold(body) + persons;
        const QString file = kind == 5
            ? b_.siteFolder + QStringLiteral("/tree/trees.html")
            : b_.copyModel(QStringLiteral("/tree/tree_t0_0.html"), QStringLiteral("/tree/tree_t%1_%2.html").arg(kind).arg(persId));
        Placeholders p = b_.common();
        p.text(QStringLiteral("PERS_NAME"), displayName)
            .text(QStringLiteral("TREE_TYPE_NAME"), kindName(kind))
            .markup(QStringLiteral("SVG_DATA"), body);
        addChartFrame(p, tab_.CanvasWidth);
        b_.fillModel(file, p);
        ++b_.result.chartPages;
        return true;
    }

    // The kinds' names as the chart window's menu gives them.
    QString kindName(int kind) const
    {
        switch (kind) {
        case 1:
            return b_.tx.sUpTree;
        case 2:
            return b_.tx.sDownTree;
        case 3:
            return b_.tx.sBaterfly2;
        case 4:
            return b_.tx.sPieChat2;
        default:
            return b_.tx.sGraph3;
        }
    }

    charts::TTabData& tab() { return tab_; }

private:
    // The published persons' names, read once for every page of the site's charts.
    const QHash<int, QString>& names()
    {
        if (names_.isEmpty()) {
            Rows q(b_.project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS"));
            while (q.next())
                if (!b_.personHidden(q.num("PERS_ID")))
                    names_.insert(q.num("PERS_ID"), q.str("DISPLAY_NAME"));
        }
        return names_;
    }

    SiteBuild& b_;
    charts::ChartContext ctx_;
    charts::TTabData tab_;
    int templId_ = 0;
    std::unique_ptr<charts::PedigreeChart> pedigree_;
    std::unique_ptr<charts::FanChart> fan_;
    QHash<int, QString> names_;
};

void GenerateTreePages(SiteBuild& b)
{
    SiteTree tree(b);
    Rows q(b.project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME, SEX FROM PERS ORDER BY PERS_ID"));
    for (int k = 1; k <= 4; ++k) {
        if (!b.character(b.opt.TreeKinds, k))
            continue;
        tree.PrepareSiteTree(k, b.opt.ChartTemplateId);
        q.reset();
        while (q.next()) {
            const int id = q.num("PERS_ID");
            if (b.personHidden(id))
                continue;
            b.status(tree.kindName(k) + QStringLiteral(" - ") + q.str("DISPLAY_NAME"));
            tree.WriteSiteTreePage(k, id, q.str("DISPLAY_NAME"), q.str("SEX"));
            b.step();
        }
    }
    b.chartCards.write(b.siteFolder + QStringLiteral("/tree"));
}

void GenerateFullTreePage(SiteBuild& b)
{
    // Drawn around the largest group of related persons that is published,
    // so that the page shows the family rather than someone without relatives.
    const int root = charts::fullTreeRoot(b.project, b.hiddenPersons(), b.hiddenFamilies());
    Rows q(b.project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME, SEX FROM PERS ORDER BY PERS_ID"));
    while (q.next()) {
        if (b.personHidden(q.num("PERS_ID")) || q.num("PERS_ID") != root)
            continue;
        SiteTree tree(b);
        tree.PrepareSiteTree(5, b.opt.ChartTemplateId);
        b.status(b.tx.sGraph3);
        tree.WriteSiteTreePage(5, q.num("PERS_ID"), q.str("DISPLAY_NAME"), q.str("SEX"));
        b.step();
        b.chartCards.write(b.siteFolder + QStringLiteral("/tree"));
        return;
    }
}

void addChartFrame(Placeholders& p, int canvasWidth)
{
    const bool wide = canvasWidth > 1220;
    p.markup(QStringLiteral("TAG_1"),
             wide ? QStringLiteral("style=\"background-image: url('../images/header-01-bg.jpg');\"") : QString())
        .markup(QStringLiteral("TAG_2"), wide ? QStringLiteral("class=\"full-sections\"") : QString())
        .markup(QStringLiteral("TAG_3"), wide ? QStringLiteral("style=\"width:%1px;\"").arg(canvasWidth) : QString())
        .markup(QStringLiteral("TAG_4"), wide ? QString() : QStringLiteral("class=\"boxed-page\""))
        .markup(QStringLiteral("TAG_5"),
                wide ? QString() : QStringLiteral("<div class=\"container\"><div class=\"row\"><div class=\"col-md-12\">"))
        .markup(QStringLiteral("TAG_6"), wide ? QString() : QStringLiteral("</div></div></div>"));
}

} // namespace kl::site
