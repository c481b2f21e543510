// The butterfly chart's tables: the couple, the two ancestries, the children,
// their person data, and the layout of every card.
#include "charts/engine/butterfly/ButterflyChart.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/butterfly/ButterflyPage.h"
#include "charts/engine/ProjectReader.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kl::charts {

namespace {

constexpr int kGap = 20; // the fixed vertical gap between cards and the margin
constexpr int kFamilyLineGap = 10; // between the children's lines of two families

int intOr(const db::Statement& st, int col, int fallback)
{
    return st.isNull(col) ? fallback : static_cast<int>(st.int64(col));
}

bool isManOrWoman(const QString& sex)
{
    return sex == QLatin1String("M") || sex == QLatin1String("F");
}

// The partner ids of a stored partner order ("7,5"): positive numbers only,
// each once, in list order.
std::vector<int> partnerOrder(const QString& text)
{
    std::vector<int> out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 0 && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

// The places nearest (least squares) to `want` that keep the cards in their
// order, each at least `gap[i - 1]` below the one before it: adjacent cards
// that would stand too close are pooled into one block at their mean.
std::vector<qint64> nearestInOrder(const std::vector<double>& want, const std::vector<qint64>& gap)
{
    const size_t n = want.size();
    std::vector<qint64> lead(n, 0); // each card's least distance below the first
    for (size_t i = 1; i < n; ++i)
        lead[i] = lead[i - 1] + gap[i - 1];
    struct Block {
        double sum;
        double count;
        size_t end;
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < n; ++i) {
        Block b{want[i] - static_cast<double>(lead[i]), 1, i + 1};
        while (!blocks.empty() && blocks.back().sum * b.count >= b.sum * blocks.back().count) {
            b.sum += blocks.back().sum;
            b.count += blocks.back().count;
            blocks.pop_back();
        }
        blocks.push_back(b);
    }
    std::vector<qint64> out(n);
    size_t i = 0;
    for (const Block& b : blocks) {
        // One rounding per block keeps the gaps whole.
        const qint64 z = std::llround(b.sum / b.count);
        for (; i < b.end; ++i)
            out[i] = z + lead[i];
    }
    return out;
}

} // namespace

ButterflyChart::ButterflyChart(ChartContext& ctx)
    : ctx_(ctx), reader_(std::make_unique<ProjectReader>(*ctx.project, ctx.dates))
{
}

ButterflyChart::~ButterflyChart() = default;

int ButterflyChart::coupleGap(int cardOffset, int partners)
{
    // A line per partner and a child line per family, 12 apart.
    return partners <= 1 ? cardOffset : std::max(cardOffset, 12 * (partners + 1));
}

int ButterflyChart::partnerStep(int cardHeight)
{
    return cardHeight + kGap;
}

void ButterflyChart::checkCancel() const
{
    if (ctx_.checkCancel)
        ctx_.checkCancel();
}

ButterflyRow* ButterflyChart::node(int nodeId)
{
    const auto it = nodeIndex_.constFind(nodeId);
    return it == nodeIndex_.constEnd() ? nullptr : &dxNodesT5[static_cast<size_t>(*it)];
}

void ButterflyChart::indexNodes()
{
    nodeIndex_.clear();
    parentRows_.clear();
    for (size_t i = 0; i < dxNodesT5.size(); ++i) {
        nodeIndex_.insert(dxNodesT5[i].NODE_ID, static_cast<int>(i));
        if (dxNodesT5[i].PARENT_ID > 0)
            parentRows_[dxNodesT5[i].PARENT_ID].push_back(static_cast<int>(i));
    }
}

void ButterflyChart::BuildButterfly()
{
    TTabData& tab = *ctx_.tab;
    dxNodesT5.clear();
    dxFamsT5.clear();
    dxChildsT5.clear();
    dxLevelT5.clear();
    walked_.clear();
    firstNode_.clear();
    reader_->clearCache();
    const int root = tab.PersID;
    QString rootSex;
    {
        db::Statement st(*ctx_.project, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, root);
        if (!st.step())
            throw Error(QStringLiteral("There is no person %1.").arg(root));
        rootSex = st.text(0).left(1);
    }

    ButterflyRow r;
    r.NODE_ID = 1;
    r.LEVEL_NO = 0;
    // A root who is neither man nor woman takes the man's side and place.
    r.TYPE = isManOrWoman(rootSex) ? rootSex : QStringLiteral("M");
    r.person.PERS_ID = root;
    r.person.SEX = rootSex;
    dxNodesT5.push_back(r);
    firstNode_.insert(root, 0);
    takeFamilies(root, rootSex);

    // The root's ancestry, then the main partner's.
    walked_.insert(root);
    const ProjectReader::Parents p = reader_->parents(root, 1);
    if (p.father > 0 || p.mother > 0)
        SetAncestorRelations(dxNodesT5.front().TYPE, root, p.father, true, 1, p.mother);
    if (dxNodesT5.size() > 1 && dxNodesT5[1].LEVEL_NO == 0) {
        const ButterflyRow& partner = dxNodesT5[1];
        const int pid = partner.person.PERS_ID;
        if (!walked_.contains(pid)) {
            walked_.insert(pid);
            const ProjectReader::Parents pp = reader_->parents(pid, 1);
            if (pp.father > 0 || pp.mother > 0)
                SetAncestorRelations(partner.TYPE, pid, pp.father, false, 1, pp.mother);
        }
    }

    // With several partners, each family's children stand together, in the
    // partners' order, below the couple's lines of their family.
    if (dxFamsT5.size() > 1) {
        QHash<int, int> order;
        for (const ButterflyFamily& f : dxFamsT5)
            order.insert(f.FAM_ID, f.SORT_NO);
        std::stable_sort(dxChildsT5.begin(), dxChildsT5.end(), [&order](const ButterflyRow& a, const ButterflyRow& b) {
            return order.value(a.FAM_ID) < order.value(b.FAM_ID);
        });
    }
    // Children are numbered past every node, so no two rows share a NODE_ID.
    int top = 300;
    for (const ButterflyRow& n : dxNodesT5)
        top = std::max(top, n.NODE_ID);
    for (size_t i = 0; i < dxChildsT5.size(); ++i)
        dxChildsT5[i].NODE_ID = top + 1 + static_cast<int>(i);

    dxLevelT5.push_back(ButterflyLevel{0, QString()});
    QSet<QString> levels;
    for (const ButterflyRow& n : dxNodesT5) {
        if (n.LEVEL_NO <= 0)
            continue;
        const QString key = QString::number(n.LEVEL_NO) + n.TYPE;
        if (levels.contains(key))
            continue;
        levels.insert(key);
        dxLevelT5.push_back(ButterflyLevel{n.LEVEL_NO, n.TYPE});
    }

    loadPersons();

    QString man, woman;
    bool manFound = false;
    for (const ButterflyRow& n : dxNodesT5) {
        if (n.LEVEL_NO != 0)
            continue;
        if (n.person.SEX == QLatin1String("M") && !manFound) {
            man = n.person.PERSON_NAME;
            manFound = true;
        } else {
            woman = n.person.PERSON_NAME;
        }
    }
    coupleLine = !man.isEmpty() && !woman.isEmpty() ? QString(man + QLatin1Char(' ') + GetUIString(LocRes::sAnd) + QLatin1Char(' ') + woman)
                                                    : QString(man + QLatin1Char(' ') + woman);
    TitleLines = {GetUIString(LocRes::sFamilyChart) + QLatin1Char(':'), coupleLine};
    tab.DisplayName = coupleLine;
    reader_->clearCache();
}

void ButterflyChart::takeFamilies(int root, const QString& rootSex)
{
    TTabData& tab = *ctx_.tab;
    struct Fam {
        int famId, man, woman, type;
        bool divorced;
        int partner;
    };
    std::vector<Fam> fams;
    {
        QString sql = QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD FROM FAM WHERE ");
        if (rootSex == QLatin1String("M"))
            sql += QStringLiteral("PERS1_ID = ?1 ORDER BY PERS2_ID DESC");
        else if (rootSex == QLatin1String("F"))
            sql += QStringLiteral("PERS2_ID = ?1 ORDER BY PERS1_ID DESC");
        else
            sql += QStringLiteral("PERS1_ID = ?1 OR PERS2_ID = ?1 ORDER BY PERS1_ID DESC");
        db::Statement st(*ctx_.project, sql);
        st.bind(1, root);
        while (st.step()) {
            Fam f{intOr(st, 0, 0), intOr(st, 1, -1), intOr(st, 2, -1), intOr(st, 3, 0), intOr(st, 4, 0) != 0, -1};
            if (rootSex == QLatin1String("M"))
                f.partner = f.woman;
            else if (rootSex == QLatin1String("F"))
                f.partner = f.man;
            else
                f.partner = f.man == root ? f.woman : f.man;
            fams.push_back(f);
        }
    }
    tab.HasSeveralPartners = fams.size() > 1;

    // The families shown, in their order: mode 1 only the chosen partner's;
    // otherwise the listed partners first in list order, then the others.
    std::vector<const Fam*> taken;
    if (tab.PartnerMode == 1) {
        for (const Fam& f : fams)
            if (f.partner == tab.PartnerID && f.partner > 0) {
                taken.push_back(&f);
                break;
            }
    } else {
        std::vector<bool> used(fams.size(), false);
        for (const int id : partnerOrder(tab.PartnerOrder))
            for (size_t i = 0; i < fams.size(); ++i)
                if (!used[i] && fams[i].partner == id) {
                    used[i] = true;
                    taken.push_back(&fams[i]);
                }
        for (size_t i = 0; i < fams.size(); ++i)
            if (!used[i])
                taken.push_back(&fams[i]);
    }
    dxNodesT5.front().COUNT_PARTNER = static_cast<int>(taken.size());

    QString partnerType = dxNodesT5.front().TYPE == QLatin1String("M") ? QStringLiteral("F") : QStringLiteral("M");
    std::vector<int> famIds;
    for (size_t i = 0; i < taken.size(); ++i) {
        const Fam& f = *taken[i];
        ButterflyFamily row;
        row.SORT_NO = static_cast<int>(i) + 1;
        row.IS_MAIN = i == 0;
        row.FAM_ID = f.famId;
        row.TYPE_FAM_ID = f.type;
        row.IS_RAZVOD = f.divorced;
        row.person.PERS_ID = f.partner;
        dxFamsT5.push_back(row);
        famIds.push_back(f.famId);
        if (i == 0 && f.partner > 0) {
            ButterflyRow n;
            n.NODE_ID = 2;
            n.LEVEL_NO = 0;
            n.TYPE = partnerType;
            n.COUNT_PARTNER = 1;
            n.person.PERS_ID = f.partner;
            // The partner of a man or a woman stands on the other side as the
            // other sex; a partner of a root of neither sex keeps their own.
            n.person.SEX = isManOrWoman(rootSex) ? partnerType : reader_->sex(f.partner).left(1);
            n.person.RELATION = GetUIString(partnerType == QLatin1String("F") ? LocRes::sWife1 : LocRes::sHusb1);
            dxNodesT5.push_back(n);
            if (!firstNode_.contains(f.partner))
                firstNode_.insert(f.partner, 1);
        }
    }
    if (famIds.empty())
        return;

    db::Statement st(*ctx_.project,
                     QStringLiteral("SELECT C.PERS_ID, C.FAM_ID, C.TYPE_ID, P.SEX, P.FAVORITE FROM CHILD AS C INNER JOIN "
                                    "PERS AS P ON C.PERS_ID = P.PERS_ID WHERE C.FAM_ID IN (SELECT value FROM "
                                    "json_each(?)) AND (C.TYPE_ID = 1 OR (C.TYPE_ID = 2 AND (? = 1 OR NOT EXISTS (SELECT 1 FROM "
                                    "CHILD AS N WHERE N.PERS_ID = C.PERS_ID AND N.TYPE_ID = 1)))) ORDER BY C.CHILD_ID"));
    st.bind(1, jsonIdList(famIds));
    // A hidden adopted child without a birth family would be on no chart.
    st.bind(2, tab.ShowAdopChilds ? 1 : 0);
    while (st.step()) {
        ButterflyRow c;
        c.person.PERS_ID = intOr(st, 0, 0);
        c.FAM_ID = intOr(st, 1, 0);
        c.CHILD_TYPE = intOr(st, 2, 1);
        c.person.SEX = st.text(3).left(1);
        c.person.FAVORITE = intOr(st, 4, 0) != 0;
        const bool adopted = c.CHILD_TYPE == 2;
        if (c.person.SEX == QLatin1String("M"))
            c.person.RELATION = GetUIString(adopted ? LocRes::sSonAdoptive : LocRes::sSon);
        else if (c.person.SEX == QLatin1String("F"))
            c.person.RELATION = GetUIString(adopted ? LocRes::sDauAdoptive : LocRes::sDaughter1);
        dxChildsT5.push_back(c);
    }
}

void ButterflyChart::SetAncestorRelations(const QString& side, int person, int father, bool blood, int level,
                                          int mother)
{
    // Depth first, the father's whole line before the mother's, without
    // recursion so that a long line cannot exhaust the stack.
    struct Step {
        int childNode; // -1: none
        int persId;
        bool man;
        int level;
        QString childSex;
    };
    // The side may be a row's own text: the rows move as the table grows.
    const QString sideType = side;
    const int first = firstNode_.value(person, -1);
    const int childNode = first >= 0 ? dxNodesT5[static_cast<size_t>(first)].NODE_ID : -1;
    const QString partnerSex = first >= 0 ? dxNodesT5[static_cast<size_t>(first)].person.SEX : QString();
    std::vector<Step> stack;
    if (mother > 0)
        stack.push_back({childNode, mother, false, level, partnerSex});
    if (father > 0)
        stack.push_back({childNode, father, true, level, partnerSex});
    while (!stack.empty()) {
        const Step s = stack.back();
        stack.pop_back();
        ButterflyRow n;
        n.NODE_ID = dxNodesT5.back().NODE_ID + 1;
        n.PARENT_ID = s.childNode;
        n.LEVEL_NO = s.level;
        n.TYPE = sideType;
        n.person.PERS_ID = s.persId;
        n.person.SEX = s.man ? QStringLiteral("M") : QStringLiteral("F");
        n.person.RELATION = ancestorKinshipTerm(s.level, n.person.SEX, blood, s.childSex);
        dxNodesT5.push_back(n);
        if (!firstNode_.contains(s.persId))
            firstNode_.insert(s.persId, static_cast<int>(dxNodesT5.size()) - 1);
        if (dxNodesT5.size() % 1024 == 0) {
            if (progress)
                progress(static_cast<qint64>(dxNodesT5.size()));
            checkCancel();
        }
        // A person met again keeps this card, but their ancestry is on the chart already.
        if (walked_.contains(s.persId) || (levelLimit > 0 && s.level >= levelLimit))
            continue;
        walked_.insert(s.persId);
        const ProjectReader::Parents p = reader_->parents(s.persId, 1);
        if (p.mother > 0)
            stack.push_back({n.NODE_ID, p.mother, false, s.level + 1, QString()});
        if (p.father > 0)
            stack.push_back({n.NODE_ID, p.father, true, s.level + 1, QString()});
    }
}

void ButterflyChart::loadPersons()
{
    TTabData& tab = *ctx_.tab;
    // One card-data row per person, however often the person is drawn.
    NodeTables people;
    std::vector<int> rows;
    auto add = [&](int persId) {
        if (persId > 0 && !people.pers(persId)) {
            people.appendPers(persId);
            rows.push_back(people.persRow(persId));
        }
    };
    for (const ButterflyRow& n : dxNodesT5)
        add(n.person.PERS_ID);
    for (const ButterflyFamily& f : dxFamsT5)
        add(f.person.PERS_ID);
    for (const ButterflyRow& c : dxChildsT5)
        add(c.person.PERS_ID);
    QList<int> tags;
    for (const TField& f : ctx_.cardFields)
        if (f.TagId >= 0 && !tags.contains(f.TagId))
            tags.append(f.TagId);
    const bool files = !tab.Folder.isEmpty() && !ctx_.siteMode;
    loadCardData(ctx_, *reader_, people, rows, tags, files);

    qint64 done = 0;
    auto fill = [&](PersNode& target, bool keepSex, bool keepFavorite) {
        const PersNode* src = people.pers(target.PERS_ID);
        if (src) {
            const QString sex = target.SEX, relation = target.RELATION;
            const bool favorite = target.FAVORITE;
            target = *src;
            if (keepSex)
                target.SEX = sex;
            if (keepFavorite)
                target.FAVORITE = favorite;
            target.RELATION = relation;
        }
        if (progress && ++done % 256 == 0)
            progress(done);
    };
    for (ButterflyRow& n : dxNodesT5)
        fill(n.person, true, false);
    for (ButterflyRow& c : dxChildsT5)
        fill(c.person, false, true);
    for (ButterflyFamily& f : dxFamsT5) {
        // The partner's own sex decides the card; the relation by that sex.
        fill(f.person, false, false);
        f.person.RELATION = f.person.SEX == QLatin1String("M")   ? GetUIString(LocRes::sHusb1)
                            : f.person.SEX == QLatin1String("F") ? GetUIString(LocRes::sWife1)
                                                                  : QString();
    }
    std::vector<int> partners;
    for (const ButterflyFamily& f : dxFamsT5)
        if (f.person.PERS_ID > 0)
            partners.push_back(f.person.PERS_ID);
    if (!partners.empty()) {
        db::Statement st(*ctx_.project, QStringLiteral("SELECT PERS_ID, SURN, GIVN, MIDN, MAR_SURN FROM PERS WHERE "
                                                       "PERS_ID IN (SELECT value FROM json_each(?))"));
        st.bind(1, jsonIdList(partners));
        while (st.step()) {
            const int id = intOr(st, 0, 0);
            for (ButterflyFamily& f : dxFamsT5)
                if (f.person.PERS_ID == id) {
                    f.LAST_NAME = st.text(1);
                    f.FIRST_NAME = st.text(2);
                    f.MIDDLE_NAME = st.text(3);
                    f.MAR_LAST_NAME = st.text(4);
                }
        }
    }
    if (files)
        writeStockPictures(tab.Folder);
}

void ButterflyChart::LayoutTreeT5()
{
    TTabData& tab = *ctx_.tab;
    fitCardsToTexts();
    const TemplateRow& t = ctx_.templ;
    const qint64 W = t.CARD_WIDTH, H = t.CARD_HEIGHT, CO = t.CARD_OFFSET, LO = t.LEVEL_OFFSET;
    const qint64 S = W + LO, g = kGap;
    CardWidth = t.CARD_WIDTH;
    CardHeight = t.CARD_HEIGHT;
    TitleHeight = 0;
    indexNodes();

    qint64 canvasW = 0;
    int Dm = 0, Df = 0;
    for (const ButterflyLevel& l : dxLevelT5) {
        if (l.LEVEL_NO == 0)
            continue;
        canvasW += S;
        if (l.TYPE == QLatin1String("M"))
            Dm = std::max(Dm, l.LEVEL_NO);
        else if (l.TYPE == QLatin1String("F"))
            Df = std::max(Df, l.LEVEL_NO);
    }
    const qint64 n = static_cast<qint64>(dxChildsT5.size());
    const qint64 childW = n > 0 ? n * W + (n - 1) * CO + LO : 0;
    // The root's group is as wide as it is drawn: a lone card only when the
    // root has no family on the chart; a family without a partner still
    // takes the partner's place beside the root.
    const bool couple = !dxFamsT5.empty()
                        || std::count_if(dxNodesT5.begin(), dxNodesT5.end(),
                                         [](const ButterflyRow& r) { return r.PARENT_ID == -1; })
                               > 1;
    const qint64 partners = std::max<qint64>(1, static_cast<qint64>(dxFamsT5.size()));
    const qint64 rootW = couple ? LO + 2 * W + coupleGap(t.CARD_OFFSET, static_cast<int>(partners)) : LO + W;
    // The partners' column reaches this far below the root's centre; below
    // it each family's children's line runs at a height of its own.
    const qint64 partnersBelow = (partners - 1) * partnerStep(t.CARD_HEIGHT);
    const qint64 familyLines = (partners - 1) * kFamilyLineGap;
    const qint64 C = std::max(childW, rootW);
    canvasW += C;

    placeAncestries(Dm, S, C);
    placeChildren(Dm, S, C, partnersBelow + H + g + familyLines);
    moveToTopMargin();

    qint64 bottom = 0;
    for (const ButterflyRow& r : dxNodesT5)
        bottom = std::max(bottom, r.LEVEL_NO == 0 ? r.Y + partnersBelow : r.Y);
    for (const ButterflyRow& c : dxChildsT5)
        bottom = std::max(bottom, c.Y);
    constexpr qint64 kMost = std::numeric_limits<int>::max() / 2;
    tab.CanvasWidth = static_cast<int>(std::clamp<qint64>(canvasW, 0, kMost));
    tab.CanvasHeight = static_cast<int>(std::clamp<qint64>(H / 2 + bottom + g, 0, kMost));
    tab.ChartWidth = tab.CanvasWidth;
    tab.ChartHeight = tab.CanvasHeight;
    tab.MaxLevelM = Dm;
    tab.MaxLevelF = Df;
    tab.CenterWidth = static_cast<int>(std::clamp<qint64>(C, 0, kMost));
}

void ButterflyChart::fitCardsToTexts()
{
    const TTabData& tab = *ctx_.tab;
    if (ctx_.master && ctx_.templ.TEMPL_ID != tab.TemplID && tab.TemplID > 0)
        ctx_.templ = TemplateRow::load(*ctx_.master, tab.TemplID);
    // Cards whose dates or lines do not fit are drawn larger.
    ctx_.templ.restoreCardSize();
    std::vector<const PersNode*> cards, children;
    for (const ButterflyRow& r : dxNodesT5)
        cards.push_back(&r.person);
    // Every partner's card, not only the main partner's.
    for (const ButterflyFamily& f : dxFamsT5)
        if (f.person.PERS_ID > 0)
            cards.push_back(&f.person);
    // A child card's lines keep their places.
    for (const ButterflyRow& r : dxChildsT5)
        children.push_back(&r.person);
    const QSize size = fittedCardSize(ctx_.templ, ctx_.cardFields, cards, children);
    ctx_.templ.fitCardSize(size.width(), size.height());
}

std::vector<ButterflyChart::Column> ButterflyChart::ancestorColumns() const
{
    // Table order is the order down a column: the rows are appended depth
    // first, a father's whole line before the mother's.
    std::vector<Column> columns;
    QHash<QString, int> at;
    for (size_t k = 0; k < dxNodesT5.size(); ++k) {
        const ButterflyRow& r = dxNodesT5[k];
        if (r.LEVEL_NO <= 0)
            continue;
        const QString key = r.TYPE + QString::number(r.LEVEL_NO);
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            it = at.insert(key, static_cast<int>(columns.size()));
            columns.push_back(Column{r.LEVEL_NO, {}});
        }
        columns[static_cast<size_t>(*it)].rows.push_back(k);
    }
    // Nearest the couple first: a column is placed after the one its cards hang from.
    std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.level < b.level; });
    return columns;
}

void ButterflyChart::placeAncestries(int maxLevelM, qint64 levelStep, qint64 centreWidth)
{
    const qint64 Dm = maxLevelM, S = levelStep, C = centreWidth;
    for (ButterflyRow& r : dxNodesT5) {
        r.Y = 0;
        if (r.LEVEL_NO == 0)
            r.X = Dm * S + C / 2;
        else
            r.X = r.TYPE == QLatin1String("M") ? (Dm - r.LEVEL_NO) * S + S / 2
                                                : (r.LEVEL_NO - 1) * S + Dm * S + C + S / 2;
    }
    packAncestries();
}

void ButterflyChart::packAncestries()
{
    // Each column holds its cards in their order, no closer than a gap (two
    // parents of one person) or the card offset (other neighbours). A father
    // would stand just above the card he hangs from, a mother just below it,
    // and a card midway between its own father and mother; where a column is
    // crowded its cards give way to one another and stand off those places,
    // so that every column takes about the room of its own cards instead of
    // the room an exact centring of every card would spread it over.
    const TemplateRow& t = ctx_.templ;
    const qint64 H = t.CARD_HEIGHT, CO = t.CARD_OFFSET, g = kGap;
    const qint64 coupleStep = 2 * (g / 2 + H / 2);
    const qint64 singleStep = H / 2 + g / 2;
    const size_t count = dxNodesT5.size();
    std::vector<qint64> aim(count, 0);         // the place beside the card a row hangs from
    std::vector<int> child(count, -1);          // the row a row hangs from
    std::vector<std::vector<int>> parents(count); // the rows hanging from a row
    for (size_t k = 0; k < count; ++k) {
        const auto it = parentRows_.constFind(dxNodesT5[k].NODE_ID);
        if (it == parentRows_.constEnd())
            continue;
        const ButterflyRow* father = nullptr;
        for (const int i : *it) {
            ButterflyRow& p = dxNodesT5[static_cast<size_t>(i)];
            if (p.LEVEL_NO <= 0)
                continue;
            child[static_cast<size_t>(i)] = static_cast<int>(k);
            parents[k].push_back(i);
            if (!father && p.person.SEX == QLatin1String("M"))
                father = &p;
        }
        for (const int i : parents[k]) {
            const bool above = &dxNodesT5[static_cast<size_t>(i)] == father
                               || (!father && i == parents[k].front() && parents[k].size() > 1);
            aim[static_cast<size_t>(i)] = parents[k].size() > 1 ? (above ? -(coupleStep / 2) : coupleStep - coupleStep / 2)
                                                                : (above ? -singleStep : singleStep);
        }
    }
    const std::vector<Column> columns = ancestorColumns();
    auto place = [&](const Column& c, const std::function<double(size_t)>& want) {
        std::vector<double> wanted;
        std::vector<qint64> gaps;
        wanted.reserve(c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            wanted.push_back(want(c.rows[i]));
            if (i > 0)
                gaps.push_back(H + (dxNodesT5[c.rows[i]].PARENT_ID == dxNodesT5[c.rows[i - 1]].PARENT_ID ? coupleStep - H : CO));
        }
        const std::vector<qint64> ys = nearestInOrder(wanted, gaps);
        for (size_t i = 0; i < c.rows.size(); ++i)
            dxNodesT5[c.rows[i]].Y = ys[i];
    };
    // Where its parents would have it: midway between them, or beside its only one.
    auto fromParents = [&](size_t k) {
        if (parents[k].empty())
            return static_cast<double>(dxNodesT5[k].Y);
        double sum = 0;
        for (const int i : parents[k])
            sum += static_cast<double>(dxNodesT5[static_cast<size_t>(i)].Y - aim[static_cast<size_t>(i)]);
        return sum / static_cast<double>(parents[k].size());
    };
    // Outward from the couple each card goes beside the card it hangs from,
    // then inward each goes between its parents; twice, so that crowded
    // columns far out and the columns they hang from settle together.
    for (int round = 0; round < 2; ++round) {
        for (const Column& c : columns) {
            checkCancel();
            place(c, [&](size_t k) {
                const int below = child[k];
                return static_cast<double>(below < 0 ? dxNodesT5[k].Y : dxNodesT5[static_cast<size_t>(below)].Y + aim[k]);
            });
        }
        for (auto c = columns.rbegin(); c != columns.rend(); ++c)
            place(*c, fromParents);
        // The couple shares one height, midway between the parents of both.
        double sum = 0;
        int n = 0;
        for (size_t k = 0; k < count; ++k)
            if (dxNodesT5[k].LEVEL_NO == 0 && !parents[k].empty()) {
                sum += fromParents(k);
                ++n;
            }
        const qint64 coupleY = n > 0 ? std::llround(sum / n) : 0;
        for (ButterflyRow& r : dxNodesT5)
            if (r.LEVEL_NO == 0)
                r.Y = coupleY;
    }
}

void ButterflyChart::placeChildren(int maxLevelM, qint64 levelStep, qint64 centreWidth, qint64 belowRoot)
{
    const TemplateRow& t = ctx_.templ;
    const qint64 W = t.CARD_WIDTH, LO = t.LEVEL_OFFSET;
    const qint64 Dm = maxLevelM, S = levelStep, C = centreWidth;
    const ButterflyRow* first = nullptr;
    for (const ButterflyRow& r : dxNodesT5)
        if (r.LEVEL_NO == 0) {
            first = &r;
            break;
        }
    const qint64 childY = (first ? first->Y : 0) + belowRoot;
    const qint64 n = static_cast<qint64>(dxChildsT5.size());
    for (qint64 k = 0; k < n; ++k) {
        ButterflyRow& c = dxChildsT5[static_cast<size_t>(k)];
        c.Y = childY;
        if (n == 1) {
            c.X = Dm * S + C / 2;
        } else {
            const qint64 q = (C - LO - n * W) / (n - 1);
            c.X = LO / 2 + Dm * S + (W + q) * k + W / 2;
        }
    }
}

void ButterflyChart::moveToTopMargin()
{
    if (dxNodesT5.empty())
        return;
    const qint64 H = ctx_.templ.CARD_HEIGHT, g = kGap;
    qint64 top = std::numeric_limits<qint64>::max();
    for (const ButterflyRow& r : dxNodesT5)
        top = std::min(top, r.Y - H / 2);
    if (top != g) {
        const qint64 shift = top - g;
        for (ButterflyRow& r : dxNodesT5)
            r.Y -= shift;
        for (ButterflyRow& c : dxChildsT5)
            c.Y -= shift;
    }
}

void ButterflyChart::RenderButterfly(int templId)
{
    ButterflyPage(*this, ctx_).write(templId);
}

QString ButterflyChart::ButterflyParentLine(int x0, int y0, int dir, int y1, int x1, int xm) const
{
    return butterflyParentLine(ctx_.templ, x0, y0, dir, y1, x1, xm);
}

QString ButterflyChart::ButterflyChildLine(int x0, int y0, bool mark, int ya, int xa, int ym, int childType) const
{
    return butterflyChildLine(ctx_.templ, x0, y0, mark, ya, xa, ym, childType);
}

int ButterflyChart::personCount() const
{
    QSet<int> shown;
    for (const ButterflyRow& r : dxNodesT5)
        if (r.person.PERS_ID > 0)
            shown.insert(r.person.PERS_ID);
    for (const ButterflyFamily& f : dxFamsT5)
        if (f.person.PERS_ID > 0)
            shown.insert(f.person.PERS_ID);
    for (const ButterflyRow& c : dxChildsT5)
        if (c.person.PERS_ID > 0)
            shown.insert(c.person.PERS_ID);
    return static_cast<int>(shown.size());
}

} // namespace kl::charts
