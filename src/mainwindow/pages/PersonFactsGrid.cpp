#include "mainwindow/pages/PersonFactsGrid.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/db/Query.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStandardItemModel>

#include <algorithm>
#include <vector>

namespace kl {

namespace {

struct FactColumn {
    const char* field;
    LocRes caption;
};

const FactColumn kColumns[] = {
    {"FACT_TYPE_NAME", sFacts},
    {"FACT_VALUE", sValue},
    {"DATE_STR", sDate},
    {"PLACE_NAME", sPlace},
};

QStandardItem* cell(const QString& text)
{
    // Item views draw their texts literally: names from the project stay plain text.
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

PersonFactsGrid::PersonFactsGrid(QWidget* parent)
    : QTreeView(parent)
    , model_(new QStandardItemModel(0, static_cast<int>(std::size(kColumns)), this))
{
    setObjectName(QStringLiteral("grdFact"));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(true);
    const QStringList names = fields();
    for (int c = 0; c < names.size(); ++c)
        model_->setHeaderData(c, Qt::Horizontal, names.at(c), Qt::UserRole);
    localize();
}

QStringList PersonFactsGrid::fields()
{
    QStringList out;
    for (const FactColumn& c : kColumns)
        out << QString::fromLatin1(c.field);
    return out;
}

void PersonFactsGrid::localize()
{
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
        model_->setHeaderData(c, Qt::Horizontal, GetUIString(kColumns[c].caption));
    viewport()->update();
}

void PersonFactsGrid::setPerson(int persId)
{
    wanted_ = persId;
    if (persId < 0) {
        if (dmMain)
            dmMain->qryPersFact->close();
        model_->removeRows(0, model_->rowCount());
        read_ = -1;
        return;
    }
    if (isVisible())
        fill();
}

void PersonFactsGrid::reload()
{
    read_ = -1;
    if (wanted_ >= 0 && isVisible())
        fill();
}

void PersonFactsGrid::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    if (wanted_ >= 0 && read_ != wanted_)
        fill();
}

void PersonFactsGrid::fill()
{
    // One repaint for the whole refill, not one per row.
    setUpdatesEnabled(false);
    model_->removeRows(0, model_->rowCount());
    read_ = wanted_;
    const QFontMetrics fm(font());
    std::vector<int> widest(std::size(kColumns), 0);
    if (dmMain && dmMain->ADOConnection.isOpen()) {
        db::Query* q = dmMain->qryPersFact;
        q->close();
        q->setParam(QStringLiteral("PERS_ID"), wanted_);
        q->open();
        // The rows come in the categories' order: one group per run of a
        // category. Each group joins the grid with its rows, in one step.
        QList<QStandardItem*> groups;
        QStandardItem* group = nullptr;
        QString groupName;
        for (q->first(); !q->eof(); q->next()) {
            const QString category = q->fieldByName(QStringLiteral("FACT_TYPE_CAT_NAME")).asString();
            if (!group || category != groupName) {
                groupName = category;
                group = cell(category);
                groups << group;
            }
            QList<QStandardItem*> row;
            for (size_t c = 0; c < std::size(kColumns); ++c) {
                const QString text = q->fieldByName(QString::fromLatin1(kColumns[c].field)).asString();
                widest[c] = std::max(widest[c], fm.horizontalAdvance(text));
                row << cell(text);
            }
            row.first()->setData(q->fieldByName(QStringLiteral("PERS_FACT_ID")).asInteger(), Qt::UserRole);
            group->appendRow(row);
        }
        q->first();
        for (QStandardItem* g : groups) {
            model_->appendRow(g);
            setFirstColumnSpanned(model_->rowCount() - 1, QModelIndex(), true);
        }
    }
    expandAll();
    // Fact names and values are shown whole: a column narrower than what it
    // holds grows (the grid scrolls sideways), a wider one keeps its width.
    // The fact names stand two levels in.
    widest[0] += 2 * indentation();
    for (int c = 0; c + 1 < static_cast<int>(widest.size()); ++c)
        if (widest[static_cast<size_t>(c)] > 0 && columnWidth(c) < widest[static_cast<size_t>(c)] + 12)
            setColumnWidth(c, widest[static_cast<size_t>(c)] + 12);
    setUpdatesEnabled(true);
}

void PersonFactsGrid::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (model_->rowCount() > 0)
        return;
    // An empty list says so in the grid's own words.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
               QLatin1Char('<') + GetUIString(sListFactEmpty) + QLatin1Char('>'));
}

} // namespace kl
