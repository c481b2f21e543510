#include "editors/panels/CitationsPanel.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/NamesCitations.h"
#include "database/relations/RelationSql.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QPointer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kl {

namespace {

QToolButton* button(QWidget* parent, const char* name, const QStringList& theme, const QString& mark, const QColor& colour)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::themedIcon(theme, ui::badgeIcon(mark, colour)));
    b->setAutoRaise(true);
    return b;
}

// The grid: typing jumps to a matching row only where the kind searches.
class CitationGrid : public QTableWidget {
public:
    CitationGrid(bool search, QWidget* parent)
        : QTableWidget(0, 4, parent)
        , search_(search)
    {
    }
    void keyboardSearch(const QString& text) override
    {
        if (search_)
            QTableWidget::keyboardSearch(text);
    }

private:
    bool search_;
};

CitationLink linkOf(const char* table, const char* key, const char* owner)
{
    return {QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(owner)};
}

const std::vector<CitationKindSpec>& kinds()
{
    //                kind, link, inner join, update rewrites owner, caption, footer, menu, search, fill width, layout, "Changed"
    static const std::vector<CitationKindSpec> table = {
        {CitationKind::PersEven, linkOf("PERS_EVEN_SOUR", "PERS_EVEN_SOUR_ID", "PERS_EVEN_ID"), false, true, LocRes::sLinksSours, true, true,
         false, false, QStringLiteral("grdSour_V1"), false},
        {CitationKind::Doc, linkOf("DOC_SOUR", "DOC_SOUR_ID", "DOC_ID"), true, true, LocRes::sLinksSours, true, false, true, false,
         QStringLiteral("grdSour_V1"), true},
        {CitationKind::Place, linkOf("PLACE_SOUR", "PLACE_SOUR_ID", "PLACE_ID"), false, false, LocRes::sSours, false, false, false, true,
         QString(), false},
        {CitationKind::Pers, linkOf("PERS_SOUR", "PERS_SOUR_ID", "PERS_ID"), false, true, LocRes::sLinksSours, false, false, false, false,
         QStringLiteral("grdSour_V1"), false},
        {CitationKind::Fam, linkOf("FAM_SOUR", "FAM_SOUR_ID", "FAM_ID"), false, true, LocRes::sLinksSours, false, false, false, false,
         QString(), false},
    };
    return table;
}

} // namespace

const CitationKindSpec& citationKindSpec(CitationKind kind)
{
    for (const auto& k : kinds())
        if (k.kind == kind)
            return k;
    throw std::invalid_argument("unknown citation kind");
}

const CitationKindSpec* citationKindSpec(const QString& table)
{
    for (const auto& k : kinds())
        if (k.link.table.compare(table, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

CitationsPanel::CitationsPanel(CitationKind kind, QWidget* parent)
    : QWidget(parent)
    , spec_(&citationKindSpec(kind))
{
    build();
}

CitationsPanel::CitationsPanel(const CitationLink& link, QWidget* parent)
    : QWidget(parent)
    , spec_(citationKindSpec(link.table))
{
    // Only the fixed link tables may name the table and columns of the panel's SQL.
    if (!spec_ || spec_->link.keyColumn != link.keyColumn || spec_->link.ownerColumn != link.ownerColumn)
        throw std::invalid_argument("not a citation link table: " + link.table.toStdString());
    build();
}

void CitationsPanel::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bnAddSour = button(this, "bnAddSour", {QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen);
    bnEditSour = button(this, "bnEditSour", {QStringLiteral("document-edit")}, QStringLiteral("E"), QColor(0x3a, 0x6e, 0xa5));
    bnDelSour = button(this, "bnDelSour", {QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed);
    for (QToolButton* b : {bnAddSour, bnEditSour, bnDelSour})
        bar->addWidget(b);
    bar->addStretch(1);
    layout->addLayout(bar);
    grdSour = new CitationGrid(spec_->search, this);
    grdSour->setObjectName(QStringLiteral("grdSourDBTableView1"));
    grdSour->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSour->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSour->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSour->setTextElideMode(Qt::ElideRight);
    grdSour->setWordWrap(false);
    grdSour->horizontalHeader()->setStretchLastSection(true);
    if (spec_->fillWidth)
        grdSour->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSour->setMouseTracking(true);
    layout->addWidget(grdSour, 1);
    if (spec_->footer) {
        lbFooter = new QLabel(this);
        lbFooter->setObjectName(QStringLiteral("lbSourFooter"));
        lbFooter->setTextFormat(Qt::PlainText);
        layout->addWidget(lbFooter);
    }
    const bool dialog = static_cast<bool>(editorServices().editCitation);
    bnAddSour->setVisible(dialog);
    bnEditSour->setVisible(dialog);
    connect(bnAddSour, &QToolButton::clicked, this, [this] { addClick(); });
    connect(bnEditSour, &QToolButton::clicked, this, [this] { editCitation(grdSour->currentRow()); });
    connect(grdSour, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editCitation(row); });
    connect(bnDelSour, &QToolButton::clicked, this, [this] { deleteCitation(grdSour->currentRow()); });
    connect(grdSour, &QTableWidget::cellClicked, this, [this](int row, int column) { cellClicked(row, column); });
    connect(grdSour, &QTableWidget::cellEntered, this, [this](int row, int column) {
        // The hand pointer over a page shown as a link.
        const QTableWidgetItem* item = grdSour->item(row, column);
        const bool link = column == 1 && item && isLinkPage(item->text());
        grdSour->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    if (spec_->contextMenu) {
        pmSour = new QMenu(this);
        pmSour->setObjectName(QStringLiteral("pmSour"));
        auto add = [this](const char* name, const QStringList& theme, const QString& mark, const QColor& colour, auto run) {
            QAction* a = pmSour->addAction(ui::themedIcon(theme, ui::badgeIcon(mark, colour)), QString());
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, run);
            return a;
        };
        QAction* addAction = add("bnmAddSour", {QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen, [this] { addClick(); });
        QAction* editAction = add("bnmEditSour", {QStringLiteral("document-edit")}, QStringLiteral("E"), QColor(0x3a, 0x6e, 0xa5),
                                  [this] { editCitation(grdSour->currentRow()); });
        add("bnmDelSour", {QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed, [this] { deleteCitation(grdSour->currentRow()); });
        addAction->setVisible(dialog);
        editAction->setVisible(dialog);
        grdSour->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grdSour, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& pos) { pmSour->popup(grdSour->viewport()->mapToGlobal(pos)); });
    }
    Localize();
    refresh();
}

void CitationsPanel::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    bnAddSour->setToolTip(s(LocRes::sAddLinkSour));
    bnEditSour->setToolTip(s(LocRes::sEditLinkSour));
    bnDelSour->setToolTip(s(LocRes::sDelLinkSour));
    grdSour->setHorizontalHeaderLabels({s(LocRes::sSour), s(LocRes::sPageSour), s(LocRes::sTextSour), s(LocRes::sReliability)});
    if (pmSour) {
        const std::pair<const char*, LocRes> items[] = {{"bnmAddSour", LocRes::sAdd}, {"bnmEditSour", LocRes::sEdit}, {"bnmDelSour", LocRes::sDel}};
        for (const auto& [name, key] : items)
            if (auto* a = pmSour->findChild<QAction*>(QString::fromLatin1(name)))
                a->setText(s(key));
    }
    if (lbFooter)
        lbFooter->setText(QStringLiteral("%1: %2").arg(s(LocRes::sQuantity)).arg(dxSour.size()));
}

bool CitationsPanel::isLinkPage(const QString& page)
{
    return page.contains(QLatin1String("www."), Qt::CaseInsensitive) || page.contains(QLatin1String("http://"), Qt::CaseInsensitive)
           || page.contains(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool CitationsPanel::openPage(const QString& page)
{
    return isLinkPage(page) && shell::openDataLink(page);
}

void CitationsPanel::cellClicked(int row, int column)
{
    if (column == 1 && row >= 0 && row < static_cast<int>(dxSour.size()))
        openPage(dxSour[row].values.page);
}

void CitationsPanel::load(int ownerId)
{
    ownerId_ = ownerId;
    dxSour.clear();
    dxSourDelete.clear();
    const CitationLink& link = spec_->link;
    // Table and column names come from the fixed kind table, never from data.
    for (const auto& r : rel::rows(QStringLiteral("SELECT L.%1, L.SOUR_ID, S.SOUR_NAME, L.PAGE, L.SOUR_TEXT, L.QUAY FROM %2 AS L %4 "
                                                  "JOIN SOUR AS S ON L.SOUR_ID = S.SOUR_ID WHERE L.%3 = ? ORDER BY L.%1")
                                       .arg(link.keyColumn, link.table, link.ownerColumn,
                                            spec_->innerJoin ? QStringLiteral("INNER") : QStringLiteral("LEFT OUTER")),
                                   {{{}, ownerId}}))
        dxSour.push_back({r[0], CitationValues{r[1].isNull() ? -1 : r[1].toInt(), r[2].toString(), r[3].toString(), r[4].toString(),
                                               r[5].isNull() ? QVariant() : QVariant(r[5].toInt())}});
    refresh();
    if (!dxSour.empty())
        grdSour->setCurrentCell(0, 0);
}

void CitationsPanel::save(int ownerId, bool ownerIsNew)
{
    const CitationLink& link = spec_->link;
    db::Connection& project = rel::project();
    // The keys of the rows inserted here, by row; taken over only when the
    // owner's transaction commits, so that a later save of the same window
    // updates them instead of inserting them again.
    std::vector<std::pair<std::size_t, qint64>> inserted;
    for (std::size_t i = 0; i < dxSour.size(); ++i) {
        const Row& s = dxSour[i];
        const auto& v = s.values;
        const db::Params values{{{}, v.sourId}, {{}, v.page}, {{}, v.sourText}, {{}, v.quay}};
        if (s.key.isNull() || ownerIsNew) {
            db::Params p{{{}, ownerId}};
            p.insert(p.end(), values.begin(), values.end());
            rel::exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, ?, ?, ?)").arg(link.table, link.ownerColumn),
                      p);
            inserted.emplace_back(i, project.lastInsertIdFor(link.table));
        } else if (spec_->updateRewritesOwner) {
            db::Params p{{{}, ownerId}};
            p.insert(p.end(), values.begin(), values.end());
            // A citation the user left as it was keeps its stored values (an
            // empty page stays NULL, no reliability stays none).
            rel::keepUnchanged(p, rel::firstRow(QStringLiteral("SELECT %1, SOUR_ID, PAGE, SOUR_TEXT, QUAY FROM %2 WHERE %3 = ?")
                                                    .arg(link.ownerColumn, link.table, link.keyColumn),
                                                {{{}, s.key}}));
            p.push_back({{}, s.key});
            rel::exec(QStringLiteral("UPDATE %1 SET %2 = ?, SOUR_ID = ?, PAGE = ?, SOUR_TEXT = ?, QUAY = ? WHERE %3 = ?")
                          .arg(link.table, link.ownerColumn, link.keyColumn),
                      p);
        } else {
            db::Params p = values;
            rel::keepUnchanged(p, rel::firstRow(QStringLiteral("SELECT SOUR_ID, PAGE, SOUR_TEXT, QUAY FROM %1 WHERE %2 = ?")
                                                    .arg(link.table, link.keyColumn),
                                                {{{}, s.key}}));
            p.push_back({{}, s.key});
            rel::exec(QStringLiteral("UPDATE %1 SET SOUR_ID = ?, PAGE = ?, SOUR_TEXT = ?, QUAY = ? WHERE %2 = ?").arg(link.table, link.keyColumn),
                      p);
        }
    }
    for (int id : dxSourDelete)
        rel::exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(link.table, link.keyColumn), {{{}, id}});
    // A rolled-back save drops this action: the rows stay unsaved and the
    // removed keys stay listed for the next attempt.
    const std::size_t rows = dxSour.size();
    project.afterCommit([panel = QPointer<CitationsPanel>(this), inserted, rows] {
        if (!panel || panel->dxSour.size() != rows)
            return;
        for (const auto& [row, key] : inserted)
            panel->dxSour[row].key = key;
        panel->dxSourDelete.clear();
    });
}

void CitationsPanel::refresh()
{
    const int current = grdSour->currentRow();
    grdSour->setRowCount(static_cast<int>(dxSour.size()));
    for (int r = 0; r < static_cast<int>(dxSour.size()); ++r) {
        const auto& v = dxSour[r].values;
        const QString quay = dmMain ? dmMain->edrepSourCitatQuay.displayText(v.quay) : v.quay.toString();
        const QStringList cells = {v.sourName, v.page, v.sourText, quay};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Cell hints show the whole text the grid elides.
            item->setToolTip(c < 3 ? cells[c] : QString());
            if (c == 1 && isLinkPage(cells[c])) {
                QFont f = item->font();
                f.setUnderline(true);
                item->setFont(f);
                item->setForeground(grdSour->palette().link());
            }
            grdSour->setItem(r, c, item);
        }
    }
    if (current >= 0 && current < grdSour->rowCount())
        grdSour->setCurrentCell(current, 0);
    if (lbFooter)
        lbFooter->setText(QStringLiteral("%1: %2").arg(GetUIString(LocRes::sQuantity)).arg(dxSour.size()));
}

void CitationsPanel::markOwner(CitationValues& v, const QVariant& key) const
{
    if (ownerId_ <= 0)
        return;
    CitationOwner owner = CitationOwner::Person;
    switch (spec_->kind) {
    case CitationKind::Pers: owner = CitationOwner::Person; break;
    case CitationKind::Fam: owner = CitationOwner::Family; break;
    case CitationKind::PersEven: owner = CitationOwner::Event; break;
    case CitationKind::Doc: owner = CitationOwner::Document; break;
    case CitationKind::Place: owner = CitationOwner::Place; break;
    }
    v.ownerKind = static_cast<int>(owner);
    v.ownerId = ownerId_;
    v.citationId = key.isNull() ? -1 : key.toInt();
}

void CitationsPanel::addClick()
{
    CitationValues v;
    markOwner(v, QVariant());
    if (editorServices().editCitation && editorServices().editCitation(window(), GetUIString(LocRes::sAddLinkSour), v))
        addCitation(v);
}

void CitationsPanel::addCitation(const CitationValues& values)
{
    dxSour.push_back({QVariant(), values});
    refresh();
    grdSour->setCurrentCell(static_cast<int>(dxSour.size()) - 1, 0);
    Q_EMIT changed();
}

void CitationsPanel::editCitation(int row)
{
    if (row < 0 || row >= static_cast<int>(dxSour.size()) || !editorServices().editCitation)
        return;
    CitationValues v = dxSour[row].values;
    markOwner(v, dxSour[row].key);
    if (!editorServices().editCitation(window(), GetUIString(LocRes::sEditLinkSour), v))
        return;
    dxSour[row].values = v;
    refresh();
    Q_EMIT changed();
}

void CitationsPanel::deleteCitation(int row, bool ask)
{
    if (row < 0 || row >= static_cast<int>(dxSour.size()))
        return;
    if (ask
        && ui::messageBox(text::Format(GetUIString(LocRes::sWarnPlace8), {dxSour[row].values.sourName}), GetUIString(LocRes::sConfirmation),
                          ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, window())
               != ui::Button::Yes)
        return;
    if (!dxSour[row].key.isNull())
        dxSourDelete.push_back(dxSour[row].key.toInt());
    dxSour.erase(dxSour.begin() + row);
    refresh();
    Q_EMIT changed();
}

} // namespace kl
