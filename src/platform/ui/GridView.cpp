/*
 * Wraps a table view in a frame with a search box, a group strip, a tree of groups and a footer,
 * keeps these switches in the Registry, and exports the shown rows to files. The table stays the
 * master: searching hides its rows, and the tree is built from the rows left visible, with the
 * model row number stored in each record's first item as the link back. Model signals lead to a
 * new search, a new footer count or a delayed rebuild of the groups. When the view gets another
 * model, watchModel() has to run so that the new one is followed.
 */
#include "platform/ui/GridView.h"

#include "platform/core/Error.h"
#include "platform/office/XlsxSheet.h"
#include "platform/settings/Registry.h"
#include "platform/text/CheckWords.h"
#include "platform/ui/WaitCursor.h"

#include <cmath>
#include <optional>

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QMap>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSaveFile>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QXmlStreamWriter>

namespace kl::ui {

namespace {

QString cellText(const QAbstractItemModel* m, int row, int column)
{
    return m->data(m->index(row, column), Qt::DisplayRole).toString();
}

// A value of a number type (not a yes/no, not a text holding digits).
std::optional<double> numberOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // NaN and infinity are refused, so an export treats them as text.
        if (ok && std::isfinite(d))
            return d;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// A shown text read as a number, in the C locale or the user's.
std::optional<double> readNumber(const QString& text)
{
    bool ok = false;
    // The C locale is tried first, so "1.234" reads as 1.234 even where the user's locale takes
    // the point for a thousands separator.
    double d = text.trimmed().toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Walks the visual positions, so the result holds logical columns in the order the user sees.
// Columns shown as 2, 0, 1 with 0 hidden give 2, 1.
QList<int> visibleColumns(const QTableView* view)
{
    QList<int> out;
    const QHeaderView* h = view->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!view->isColumnHidden(logical))
            out << logical;
    }
    return out;
}

// A cell a spreadsheet would read as a formula starts with a quote instead.
QString formulaSafe(QString s)
{
    // Only the first character counts: "=A1" becomes "'=A1", and a text "-5" gets the quote as
    // well.
    if (!s.isEmpty()
        && (s.at(0) == u'=' || s.at(0) == u'+' || s.at(0) == u'-' || s.at(0) == u'@' || s.at(0) == u'\t' || s.at(0) == u'\r'))
        s.prepend(u'\'');
    return s;
}

QString csvField(QString s)
{
    // The formula quote goes on before the CSV quoting, because afterwards the first character
    // could be a double quote and the test would miss it. The text =A,"B" ends up as "'=A,""B""".
    s = formulaSafe(std::move(s));
    if (s.contains(u'"') || s.contains(u',') || s.contains(u'\n') || s.contains(u'\r'))
        return u'"' + s.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return s;
}

QString htmlEscape(const QString& s)
{
    return s.toHtmlEscaped();
}

// Lines of notes under each row while the preview is on.
constexpr int kPreviewLines = 2;

int previewHeight(const QWidget* view)
{
    // The 4 extra pixels are the margin, 2 above the text and 2 below it. A line spacing of 15
    // gives 34.
    return view->fontMetrics().lineSpacing() * kPreviewLines + 4;
}

} // namespace

// Draws each cell in the upper part of its row through the view's own
// delegate, and its slice of the row-wide preview text below it.
class PreviewDelegate : public QStyledItemDelegate {
public:
    PreviewDelegate(GridView* grid, QAbstractItemDelegate* inner)
        : QStyledItemDelegate(grid)
        , grid_(grid)
        , inner_(inner)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTableView* view = grid_->view();
        const int extra = previewHeight(view);
        QStyleOptionViewItem cell(option);
        // The row is `extra` pixels taller than the inner delegate needs, so it gets the height
        // without them. The lower bound keeps a row dragged very low from yielding a negative
        // height.
        cell.rect.setHeight(std::max(0, option.rect.height() - extra));
        if (inner_)
            inner_->paint(painter, cell, index);
        else
            QStyledItemDelegate::paint(painter, cell, index);
        const QString text = grid_->previewText(index.row());
        if (text.isEmpty())
            return;
        // QRect::bottom() is the last pixel inside, hence the + 1: a row at 0 with height 54 and
        // an extra of 34 gives an area from 20 to 53.
        const QRect area(option.rect.left(), option.rect.bottom() - extra + 1, option.rect.width(), extra);
        const QHeaderView* header = view->horizontalHeader();
        // Laid out once across the whole row; each cell draws the part above it.
        const QRect line(-header->offset() + 16, area.top() + 2, header->length() - 20, extra - 4);
        painter->save();
        // The text rectangle is the same for the cells of one row; scrolled by 100 pixels it
        // starts at -84. The clip cuts out this cell's share, and save() and restore() keep clip
        // and pen from reaching the next cell.
        painter->setClipRect(area);
        const bool selected = option.state & QStyle::State_Selected;
        // The inner delegate was given only the upper part, so the selection colour has to be
        // filled in here too.
        if (selected)
            painter->fillRect(area, option.palette.brush(QPalette::Highlight));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Link));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Adds the preview strip to the height, so that rows sized to their contents leave room
        // for it.
        const QSize s = inner_ ? inner_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
        return {s.width(), s.height() + previewHeight(grid_->view())};
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return inner_ ? inner_->createEditor(parent, option, index) : QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    GridView* grid_;
    // The view's former delegate is not owned here. Should it be deleted first, the pointer turns
    // null and the base class paints instead.
    QPointer<QAbstractItemDelegate> inner_;
};

GridView* GridView::find(const QTableView* view)
{
    // Relies on the object name set in the constructor. Renaming the grid would make of() build a
    // second frame around the same view.
    return view ? view->findChild<GridView*>(QStringLiteral("gridView"), Qt::FindDirectChildrenOnly) : nullptr;
}

GridView* GridView::of(QTableView* view)
{
    if (!view)
        return nullptr;
    if (GridView* g = find(view))
        return g;
    return new GridView(view);
}

GridView::GridView(QTableView* view)
    : QObject(view)
    , view_(view)
{
    setObjectName(QStringLiteral("gridView"));
    QWidget* parent = view->parentWidget();
    // Created without a parent, as the place it goes to depends on whether the view sits in a
    // splitter, in a layout or directly in a widget.
    frame_ = new QWidget;
    frame_->setObjectName(view->objectName() + QStringLiteral("_frame"));
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    groupStrip_ = new QLabel(frame_);
    groupStrip_->setObjectName(QStringLiteral("groupByBox"));
    groupStrip_->setFrameShape(QFrame::StyledPanel);
    groupStrip_->setMinimumHeight(28);
    groupStrip_->setVisible(false);
    column->addWidget(groupStrip_);
    find_ = new QLineEdit(frame_);
    find_->setObjectName(QStringLiteral("findPanel"));
    find_->setClearButtonEnabled(true);
    find_->setVisible(false);
    connect(find_, &QLineEdit::textChanged, this, [this] { applyFind(); });
    column->addWidget(find_);
    // The frame takes the view's place.
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        const int index = splitter->indexOf(view);
        splitter->replaceWidget(index, frame_);
    } else if (parent && parent->layout()) {
        // QLayout::replaceWidget() hands back the layout item that held the view, and the caller
        // owns it. Deleting the item does not delete the view.
        delete parent->layout()->replaceWidget(view, frame_);
    } else if (parent) {
        frame_->setParent(parent);
    }
    // The view moves only after the frame has taken its place. Moved earlier, it would have left
    // the splitter or layout, and its position there could not be found.
    view->setParent(frame_);
    column->addWidget(view, 1);
    tree_ = new QTreeView(frame_);
    tree_->setObjectName(QStringLiteral("groupTree"));
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setVisible(false);
    groups_ = new QStandardItemModel(this);
    tree_->setModel(groups_);
    column->addWidget(tree_, 1);
    // The tree's current row is the view's current row, so the record panel follows it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
        // The row number sits in column 0 only, and group rows carry none, so stepping onto a
        // group leaves the table's current row alone.
        const QVariant row = at.siblingAtColumn(0).data(Qt::UserRole);
        if (view_ && view_->model() && row.isValid())
            view_->setCurrentIndex(view_->model()->index(row.toInt(), std::max(0, view_->currentIndex().column())));
    });
    // A double click on a record opens it as the list's own double click does.
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        const QVariant row = at.siblingAtColumn(0).data(Qt::UserRole);
        if (view_ && view_->model() && row.isValid())
            Q_EMIT view_->doubleClicked(view_->model()->index(row.toInt(), std::max(0, view_->currentIndex().column())));
    });
    // A column header dropped on the group-by strip groups by that column.
    view->horizontalHeader()->viewport()->installEventFilter(this);
    auto* stripRow = new QHBoxLayout(groupStrip_);
    stripRow->setContentsMargins(4, 2, 4, 2);
    stripRow->addStretch(1);
    auto* ungroup = new QToolButton(groupStrip_);
    ungroup->setObjectName(QStringLiteral("ungroup"));
    ungroup->setText(QStringLiteral("\u00D7"));
    ungroup->setAutoRaise(true);
    ungroup->setVisible(false);
    connect(ungroup, &QToolButton::clicked, this, [this] { groupBy(-1); });
    stripRow->addWidget(ungroup);
    footerRow_ = new QWidget(frame_);
    auto* row = new QHBoxLayout(footerRow_);
    row->setContentsMargins(2, 0, 2, 0);
    navigatorBox_ = new QWidget(footerRow_);
    auto* nav = new QHBoxLayout(navigatorBox_);
    nav->setContentsMargins(0, 0, 0, 0);
    const char* const marks[] = {"|<", "<", ">", ">|"};
    // The button's number is the argument moveCurrent() takes: 0 first, 1 previous, 2 next, 3
    // last.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(navigatorBox_);
        b->setObjectName(QStringLiteral("navigator%1").arg(i));
        b->setText(QString::fromLatin1(marks[i]));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { moveCurrent(i); });
        nav->addWidget(b);
    }
    navigatorBox_->setVisible(false);
    row->addWidget(navigatorBox_);
    row->addStretch(1);
    count_ = new QLabel(footerRow_);
    count_->setObjectName(QStringLiteral("footerCount"));
    row->addWidget(count_);
    footerRow_->setVisible(false);
    column->addWidget(footerRow_);
    frame_->show();
    // These two come last because they use the search box, strip, tree and footer made above.
    watchModel();
    updateFooter();
}

// Follows the view's present model and selection model and lets go of the former ones. Both are
// compared with the watched ones first, so a repeated call connects nothing twice.
void GridView::watchModel()
{
    QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    if (m != watched_) {
        if (watched_)
            disconnect(watched_, nullptr, this, nullptr);
        watched_ = m;
        if (m) {
            // A reset may bring the first columns, so a waiting group is tried before the search.
            // applyFind() then refreshes the footer and the groups as well.
            connect(m, &QAbstractItemModel::modelReset, this, [this] { applyPendingGroup(); applyFind(); });
            connect(m, &QAbstractItemModel::rowsInserted, this, [this] { updateFooter(); scheduleRebuild(); });
            connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { updateFooter(); scheduleRebuild(); });
            connect(m, &QAbstractItemModel::dataChanged, this, [this] { scheduleRebuild(); });
        }
    }
    // Checked apart from the model, since QAbstractItemView makes a new selection model when a
    // model is set, and one can also be set by itself.
    QItemSelectionModel* sel = view_ ? view_->selectionModel() : nullptr;
    if (sel != watchedSelection_) {
        if (watchedSelection_)
            disconnect(watchedSelection_, nullptr, this, nullptr);
        watchedSelection_ = sel;
        // The group row of the list's current record opens on it.
        if (sel)
            connect(sel, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& at) {
                if (groupColumn_ < 0 || !at.isValid())
                    return;
                const QModelIndex item = treeRows_.value(at.row());
                // Table and tree set each other's current row. Comparing with the tree's present
                // item ends that round trip, and it keeps the column chosen in the tree.
                if (item.isValid() && tree_->currentIndex().siblingAtColumn(0) != item) {
                    tree_->setCurrentIndex(item);
                    tree_->scrollTo(item);
                }
            });
    }
    applyPendingGroup();
    // applyFind() refreshes the footer itself; without a search text the pass over the rows is
    // spared.
    if (find_->text().isEmpty())
        updateFooter();
    else
        applyFind();
}

QStringList GridView::columnNames(const QStringList& given) const
{
    // The caller's names win over the callback. With neither, the list is empty and columns go by
    // their number.
    if (!given.isEmpty())
        return given;
    return fieldNames_ ? fieldNames_() : QStringList();
}

void GridView::applyPendingGroup()
{
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    // Without a model or columns the key stays waiting, and the next model reset or watchModel()
    // tries again.
    if (pendingGroupKey_.isEmpty() || !m || m->columnCount() == 0)
        return;
    // The key is emptied before grouping, so it is used once. Otherwise a later reset would bring
    // back a grouping the user has since removed.
    const QString key = std::exchange(pendingGroupKey_, QString());
    const QStringList fields = columnNames(pendingFields_);
    for (int c = 0; c < m->columnCount(); ++c) {
        Registry column;
        // The sub-key is the column's field, or its number where the name list is too short:
        // column 3 without a name reads "3". A GroupIndex of 0 marks the group column, and save()
        // writes -1 for the others.
        if (column.openKey(key + QLatin1Char('\\') + fields.value(c, QString::number(c)), false) &&
            column.readInteger(QStringLiteral("GroupIndex"), -1) == 0) {
            groupBy(c);
            return;
        }
    }
}

bool GridView::indicator() const
{
    // isVisibleTo() tells whether the header would show along with the view, so the answer also
    // holds while the table is hidden behind the group tree.
    return view_ && view_->verticalHeader()->isVisibleTo(view_);
}

bool GridView::header() const
{
    return view_ && !view_->horizontalHeader()->isHidden();
}

bool GridView::columnAutoWidth() const
{
    // Section 0 stands for the whole header, because setColumnAutoWidth() gives one mode to all
    // sections. A header without sections answers false.
    return view_ && view_->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Stretch &&
           view_->horizontalHeader()->count() > 0;
}

void GridView::setGroupByBox(bool on)
{
    groupByBox_ = on;
    groupStrip_->setVisible(on);
}

void GridView::setIndicator(bool on)
{
    view_->verticalHeader()->setVisible(on);
}

void GridView::setFooter(bool on)
{
    footer_ = on;
    // The row is shared with the navigator, so it disappears only when both are off.
    footerRow_->setVisible(footer_ || navigator_);
    count_->setVisible(on);
    updateFooter();
}

void GridView::setHeader(bool on)
{
    view_->horizontalHeader()->setVisible(on);
}

void GridView::setNavigator(bool on)
{
    navigator_ = on;
    navigatorBox_->setVisible(on);
    footerRow_->setVisible(footer_ || navigator_);
}

void GridView::setPreview(bool on)
{
    // A repeated call has to stop here: switching on twice would record the preview delegate as
    // the plain one and the enlarged row height as the normal one.
    if (on == preview_ || !view_)
        return;
    preview_ = on;
    QHeaderView* rows = view_->verticalHeader();
    if (on) {
        plainDelegate_ = view_->itemDelegate();
        plainRowHeight_ = rows->defaultSectionSize();
        previewDelegate_ = new PreviewDelegate(this, plainDelegate_);
        view_->setItemDelegate(previewDelegate_);
        rows->setDefaultSectionSize(plainRowHeight_ + previewHeight(view_));
    } else {
        // The plain delegate goes back before the preview one is deleted, so the view is not left
        // holding a deleted delegate.
        view_->setItemDelegate(plainDelegate_);
        delete previewDelegate_;
        previewDelegate_ = nullptr;
        rows->setDefaultSectionSize(plainRowHeight_);
    }
    view_->viewport()->update();
}

QString GridView::previewText(int row) const
{
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    const int column = previewColumn_ ? previewColumn_() : -1;
    // Anything outside the model gives an empty text, which the delegate takes as nothing to draw.
    // Without a callback the column is -1 and ends here too.
    if (!preview_ || !m || column < 0 || column >= m->columnCount() || row < 0 || row >= m->rowCount())
        return {};
    // One paragraph: line breaks of the notes would only cut the preview short.
    return cellText(m, row, column).simplified();
}

void GridView::setFindPanel(bool on)
{
    findPanel_ = on;
    find_->setVisible(on);
    // Clearing the text raises textChanged, and applyFind() then shows the rows again. Otherwise
    // they would stay hidden by a search nobody can see.
    if (!on)
        find_->clear();
}

void GridView::setColumnAutoWidth(bool on)
{
    view_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void GridView::setGridLines(GridLines lines)
{
    lines_ = lines;
    // Both directions are the view's own grid; one direction is drawn as a cell border.
    view_->setShowGrid(lines == LinesBoth);
    QString css;
    if (lines == LinesHorizontal)
        css = QStringLiteral("QTableView::item { border-bottom: 1px solid palette(mid); }");
    else if (lines == LinesVertical)
        css = QStringLiteral("QTableView::item { border-right: 1px solid palette(mid); }");
    // This replaces the whole style sheet set on the view. An empty one takes away the borders of
    // an earlier choice.
    view_->setStyleSheet(css);
}

void GridView::setFindText(const QString& text)
{
    find_->setText(text);
}

QString GridView::findText() const
{
    return find_->text();
}

int GridView::visibleRowCount() const
{
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    if (!m)
        return 0;
    int n = 0;
    for (int r = 0; r < m->rowCount(); ++r)
        if (!view_->isRowHidden(r))
            ++n;
    return n;
}

void GridView::applyFind()
{
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    if (!m)
        return;
    const QString needle = find_->text().trimmed();
    // Only shown columns are searched, so a row is not kept for a match the user cannot see.
    const QList<int> columns = visibleColumns(view_);
    // A long list is read through once; the user sees the wait cursor.
    std::optional<WaitScope> wait;
    if (m->rowCount() > 5000)
        wait.emplace();
    for (int r = 0; r < m->rowCount(); ++r) {
        bool show = needle.isEmpty();
        for (int i = 0; !show && i < columns.size(); ++i)
            show = cellText(m, r, columns[i]).contains(needle, Qt::CaseInsensitive);
        view_->setRowHidden(r, !show);
    }
    // Both follow the loop because they work from the rows left visible: one counts them, the
    // other sorts them into groups.
    updateFooter();
    rebuildGroups();
}

bool GridView::groupBy(int column)
{
    // A column outside the model, such as -1, ends the grouping and counts as success. False is
    // returned only when the list is too long.
    QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    if (!m || column < 0 || column >= m->columnCount()) {
        groupColumn_ = -1;
    } else {
        // A paged list loads its pages up to the bound, never beyond it.
        while (m->canFetchMore({}) && m->rowCount() <= kMaxGroupedRows)
            m->fetchMore({});
        // A partly loaded list would show wrong group sizes, so it is refused like one that is too
        // long. The former grouping stays as it was, though the pages fetched above remain loaded.
        if (m->rowCount() > kMaxGroupedRows || m->canFetchMore({})) {
            Q_EMIT groupingRefused(m->rowCount());
            return false;
        }
        groupColumn_ = column;
    }
    // Table and tree share one place in the frame, and just one of them is shown.
    view_->setVisible(groupColumn_ < 0);
    tree_->setVisible(groupColumn_ >= 0);
    rebuildGroups();
    updateStrip();
    return true;
}

void GridView::updateStrip()
{
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    groupStrip_->setText(groupColumn_ >= 0 && m ? QStringLiteral("  ") + m->headerData(groupColumn_, Qt::Horizontal).toString()
                                                : QString());
    if (auto* b = groupStrip_->findChild<QToolButton*>(QStringLiteral("ungroup")))
        b->setVisible(groupColumn_ >= 0);
}

void GridView::scheduleRebuild()
{
    // Many changes in a row (a reload, cells computed late) rebuild the groups once.
    if (groupColumn_ < 0 || rebuildPending_)
        return;
    rebuildPending_ = true;
    // The zero timer fires when the event loop runs again, after the present burst of signals.
    // With `this` as its context the call is dropped if the grid is deleted before.
    QTimer::singleShot(0, this, [this] {
        // A direct rebuildGroups() in the meantime clears the mark, and the timer then has nothing
        // left to do.
        if (rebuildPending_)
            rebuildGroups();
    });
}

void GridView::rebuildGroups()
{
    rebuildPending_ = false;
    // Emptied before the early returns, so that no table row leads to a tree item that is out of
    // date.
    treeRows_.clear();
    if (!groups_ || groupColumn_ < 0)
        return;
    const QAbstractItemModel* m = view_ ? view_->model() : nullptr;
    // QStandardItemModel::clear() drops the header labels as well, which is why they are set again
    // on each rebuild.
    groups_->clear();
    if (!m || groupColumn_ >= m->columnCount())
        return;
    if (m->rowCount() > kMaxGroupedRows) {
        // The list grew past the bound on a reload: it is shown plain again.
        const int rows = m->rowCount();
        // groupBy(-1) calls back into this method, which then returns near its top as no group
        // column is set. The signal follows when the table is already visible again.
        groupBy(-1);
        Q_EMIT groupingRefused(rows);
        return;
    }
    std::optional<WaitScope> wait;
    if (m->rowCount() > 5000)
        wait.emplace();
    const QList<int> columns = visibleColumns(view_);
    QStringList titles;
    for (int c : columns)
        titles << m->headerData(c, Qt::Horizontal).toString();
    groups_->setHorizontalHeaderLabels(titles);
    const QString caption = m->headerData(groupColumn_, Qt::Horizontal).toString();
    // QMap orders the groups by their text, so "10" comes before "9". Inside a group the rows keep
    // the model's order.
    QMap<QString, QList<QList<QStandardItem*>>> byValue;
    for (int r = 0; r < m->rowCount(); ++r) {
        if (view_->isRowHidden(r))
            continue;
        QList<QStandardItem*> items;
        for (int c : columns) {
            auto* item = new QStandardItem(cellText(m, r, c));
            item->setEditable(false);
            items << item;
        }
        // With all columns hidden a row still needs one item to carry its number.
        if (items.isEmpty())
            items << new QStandardItem;
        items.first()->setData(r, Qt::UserRole);
        byValue[cellText(m, r, groupColumn_)] << items;
    }
    for (auto it = byValue.begin(); it != byValue.end(); ++it) {
        // A column "City" with three rows of "Rome" gives "City: Rome (3)".
        auto* group = new QStandardItem(QStringLiteral("%1: %2 (%3)").arg(caption, it.key()).arg(it.value().size()));
        group->setEditable(false);
        for (const QList<QStandardItem*>& row : it.value())
            group->appendRow(row);
        groups_->appendRow(group);
        // An item has a valid index only once it is part of a model, so this has to follow
        // appendRow(). The map leads from the table's row to the tree's item.
        for (int i = 0; i < group->rowCount(); ++i)
            treeRows_.insert(group->child(i)->data(Qt::UserRole).toInt(), QPersistentModelIndex(group->child(i)->index()));
        // Lets the group's caption run across all columns instead of being cut at the width of the
        // first.
        tree_->setFirstColumnSpanned(groups_->rowCount() - 1, QModelIndex(), true);
    }
    // A rebuild opens all groups again, including those the user had closed.
    tree_->expandAll();
}

void GridView::collapseAll()
{
    if (tree_)
        tree_->collapseAll();
}

void GridView::expandAll()
{
    if (tree_)
        tree_->expandAll();
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events of a header arrive at its viewport, so that is the object watched.
    if (view_ && watched == view_->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            pressedSection_ = view_->horizontalHeader()->logicalIndexAt(e->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Taken and reset before the test, so a release without a press of its own groups
            // nothing.
            const int section = pressedSection_;
            pressedSection_ = -1;
            // Qt sends the release to the widget that got the press, even with the mouse over the
            // strip. Hence the way through global coordinates to find out where it was let go.
            if (section >= 0 && groupByBox_ && groupStrip_->isVisible() &&
                groupStrip_->rect().contains(groupStrip_->mapFromGlobal(e->globalPosition().toPoint())))
                groupBy(section);
        }
    }
    // The event is passed on and not consumed here, so the header still sorts, resizes and moves
    // its sections.
    return QObject::eventFilter(watched, event);
}

void GridView::updateFooter()
{
    // Counting asks the view about each row, so it is skipped while the footer is off. setFooter()
    // therefore sets the flag before it calls this.
    if (count_ && footer_)
        count_->setText(QString::number(visibleRowCount()));
}

void GridView::moveCurrent(int to)
{
    const QAbstractItemModel* m = view_->model();
    if (!m || m->rowCount() == 0)
        return;
    int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : 0;
    const int last = m->rowCount() - 1;
    // Finds the nearest visible row from `from` on in the given direction, or -1. With rows 0 to 4
    // and 3 hidden, next from 2 starts at 3 and gives 4; next from 4 starts at 5, gives -1, and
    // the current row stays.
    auto step = [this, last](int from, int dir) {
        for (int r = from; r >= 0 && r <= last; r += dir)
            if (!view_->isRowHidden(r))
                return r;
        return -1;
    };
    int target = -1;
    switch (to) {
    case 0: target = step(0, 1); break;
    case 1: target = step(row - 1, -1); break;
    case 2: target = step(row + 1, 1); break;
    default: target = step(last, -1); break;
    }
    if (target >= 0)
        view_->setCurrentIndex(m->index(target, std::max(0, view_->currentIndex().column())));
}

void GridView::save(const QString& keyPath, bool withListSwitches, const QStringList& fields) const
{
    const QStringList names = columnNames(fields);
    if (const QAbstractItemModel* m = view_ ? view_->model() : nullptr) {
        for (int c = 0; c < m->columnCount(); ++c) {
            Registry column;
            column.openKey(keyPath + QLatin1Char('\\') + names.value(c, QString::number(c)), true);
            // Written for each column, so the 0 of a former group column is overwritten. Grouped
            // by column 2 of four, the values are -1, -1, 0, -1. A model without columns writes
            // none, which leaves a stored grouping in place.
            column.writeInteger(QStringLiteral("GroupIndex"), c == groupColumn_ ? 0 : -1);
        }
    }
    Registry reg;
    reg.openKey(keyPath, true);
    reg.writeBool(QStringLiteral("GroupByBox"), groupByBox_);
    reg.writeBool(QStringLiteral("Indicator"), indicator());
    reg.writeBool(QStringLiteral("Footer"), footer_);
    reg.writeBool(QStringLiteral("Header"), header());
    reg.writeBool(QStringLiteral("Preview"), preview_);
    reg.writeInteger(QStringLiteral("GridLines"), lines_);
    if (withListSwitches) {
        reg.writeBool(QStringLiteral("FindPanel"), findPanel_);
        reg.writeBool(QStringLiteral("Navigator"), navigator_);
        reg.writeBool(QStringLiteral("ColumnAutoWidth"), columnAutoWidth());
    }
    reg.closeKey();
}

void GridView::restore(const QString& keyPath, bool withListSwitches, const QStringList& fields)
{
    Registry reg;
    // With nothing stored the grid keeps its present state; no switch falls back to a default.
    if (!reg.openKey(keyPath, false))
        return;
    // A list without columns yet (its query opens later) is grouped when they come.
    if (groupColumn_ >= 0)
        groupBy(-1);
    // The former grouping is undone by now, because applyPendingGroup() can set a group but not
    // remove one. The key is kept for later if the model has no columns yet.
    pendingGroupKey_ = keyPath;
    pendingFields_ = fields;
    applyPendingGroup();
    setGroupByBox(reg.readBool(QStringLiteral("GroupByBox"), false));
    setIndicator(reg.readBool(QStringLiteral("Indicator"), false));
    setFooter(reg.readBool(QStringLiteral("Footer"), false));
    setHeader(reg.readBool(QStringLiteral("Header"), true));
    setPreview(reg.readBool(QStringLiteral("Preview"), false));
    // Limited to 0..3 before the cast, so a stored 7 becomes 3.
    setGridLines(static_cast<GridLines>(std::clamp(reg.readInteger(QStringLiteral("GridLines"), 0), 0, 3)));
    if (!withListSwitches)
        return;
    setFindPanel(reg.readBool(QStringLiteral("FindPanel"), false));
    setNavigator(reg.readBool(QStringLiteral("Navigator"), false));
    // Without a stored value the header keeps the resize mode it has, instead of being set to
    // Interactive.
    if (reg.valueExists(QStringLiteral("ColumnAutoWidth")))
        setColumnAutoWidth(reg.readBool(QStringLiteral("ColumnAutoWidth"), false));
}

QString numberText(double value)
{
    // Whole numbers are written in plain digits, as the general format would turn 1000000 into
    // "1e+06". Below 1e15 the cast fits a qint64 and a double still holds whole numbers exactly.
    // Others take the shortest form that reads back the same, such as 40.7128.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Asks the sources in a fixed order, and the first that has something to say decides: the
// delegate, the shown value, the check mark of a cell without text, then the stored number behind
// a shown text.
ExportCell exportCell(const QAbstractItemView* view, const QModelIndex& index)
{
    if (view) {
        // A delegate set for the column goes before the view's general one, as it does when Qt
        // paints the cell.
        const QAbstractItemDelegate* d = view->itemDelegateForColumn(index.column());
        if (!d)
            d = view->itemDelegate();
        if (const auto* cells = dynamic_cast<const ExportedCells*>(d)) {
            const QVariant v = cells->exportedValue(index);
            // An invalid value means the delegate has no answer, and the model is asked. A valid
            // but empty one is final and leaves the cell blank.
            if (v.isValid()) {
                if (const std::optional<double> n = numberOf(v))
                    return {n, {}};
                return {std::nullopt, v.toString()};
            }
        }
    }
    const QVariant shown = index.data(Qt::DisplayRole);
    if (const std::optional<double> n = numberOf(shown))
        return {n, {}};
    const QString text = shown.toString();
    if (text.isEmpty()) {
        const QVariant check = index.data(Qt::CheckStateRole);
        // A partly checked box counts as checked.
        if (check.isValid())
            return {std::nullopt, text::checkWord(check.toInt() != Qt::Unchecked)};
        return {};
    }
    // A list over a dataset shows texts: a stored number shown as itself
    // ("40.712800000000001" for 40.7128) goes out as the number.
    if (const std::optional<double> n = numberOf(index.data(Qt::EditRole))) {
        const std::optional<double> read = readNumber(text);
        // The text gives way only if it reads back as exactly the stored number. "12 %", or a
        // rounded "40.71" for 40.7128, goes out as the user sees it.
        if (read && *read == *n)
            return {n, {}};
    }
    return {std::nullopt, text};
}

// Exports the visible rows and columns in the order shown, and throws Error when there is no
// model, the type is unknown, the progress callback declines or the file cannot be written. The
// text formats are built in memory first, so cancelling one of them does not touch the file at
// `path`. `view` must not be null.
GridExportResult exportGrid(const QTableView* view, const QString& format, const QString& path,
                            const std::function<bool(int, int)>& progress)
{
    const QAbstractItemModel* m = view->model();
    if (!m)
        throw Error(QStringLiteral("The list has nothing to save"));
    const QList<int> columns = visibleColumns(view);
    // The rows are collected beforehand so that the progress callback can be told their total.
    QList<int> rows;
    for (int r = 0; r < m->rowCount(); ++r)
        if (!view->isRowHidden(r))
            rows << r;
    auto title = [m](int c) { return m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); };
    int done = 0;
    auto step = [&] {
        ++done;
        // The callback is asked once in 256 rows: 600 rows report at 256 and 512, and a list of
        // 200 does not report. An answer of false ends the export through the exception.
        if (progress && done % 256 == 0 && !progress(done, static_cast<int>(rows.size())))
            throw Error(QStringLiteral("cancelled"));
    };
    QByteArray out;
    const QString f = format.toLower();
    // A cell's text in a text file: a number as it reads back, a text as shown.
    auto shown = [&](int r, int c) {
        const ExportCell cell = exportCell(view, m->index(r, c));
        return cell.number ? numberText(*cell.number) : cell.text;
    };
    if (f == QStringLiteral("csv") || f == QStringLiteral("txt")) {
        const bool csv = f == QStringLiteral("csv");
        QString text;
        // The formula guard is for texts: a number (-74.006) goes out as written.
        auto field = [csv](const QString& s) {
            // The tab-separated form has no quoting, so a tab or line feed inside a text would
            // break up the row; both become blanks and carriage returns go. The formula test runs
            // before that, while a leading tab can still be seen.
            return csv ? csvField(s) : formulaSafe(s).replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
        };
        auto endLine = [&](const QStringList& fields) {
            text += fields.join(csv ? QStringLiteral(",") : QStringLiteral("\t")) + QStringLiteral("\r\n");
        };
        QStringList head;
        for (int c : columns)
            head << field(title(c));
        endLine(head);
        for (int r : rows) {
            QStringList fields;
            for (int c : columns) {
                const ExportCell cell = exportCell(view, m->index(r, c));
                fields << (cell.number ? numberText(*cell.number) : field(cell.text));
            }
            endLine(fields);
            step();
        }
        // The UTF-8 byte order mark lets a spreadsheet recognise the encoding. The plain text form
        // goes without it.
        if (csv)
            out = QByteArray("\xEF\xBB\xBF");
        out += text.toUtf8();
    } else if (f == QStringLiteral("xml")) {
        QXmlStreamWriter x(&out);
        x.setAutoFormatting(true);
        x.writeStartDocument();
        x.writeStartElement(QStringLiteral("table"));
        for (int r : rows) {
            x.writeStartElement(QStringLiteral("row"));
            for (int c : columns) {
                x.writeStartElement(QStringLiteral("cell"));
                // The title is an attribute and not the element's name, since XML names cannot
                // hold blanks. QXmlStreamWriter escapes both title and text, which the HTML branch
                // has to do through htmlEscape().
                x.writeAttribute(QStringLiteral("column"), title(c));
                x.writeCharacters(shown(r, c));
                x.writeEndElement();
            }
            x.writeEndElement();
            step();
        }
        x.writeEndElement();
        x.writeEndDocument();
    } else if (f == QStringLiteral("html")) {
        QString h = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n<table>\r\n<tr>");
        for (int c : columns)
            h += QStringLiteral("<th>") + htmlEscape(title(c)) + QStringLiteral("</th>");
        h += QStringLiteral("</tr>\r\n");
        for (int r : rows) {
            h += QStringLiteral("<tr>");
            for (int c : columns)
                h += QStringLiteral("<td>") + htmlEscape(shown(r, c)) + QStringLiteral("</td>");
            h += QStringLiteral("</tr>\r\n");
            step();
        }
        h += QStringLiteral("</table>\r\n</body></html>\r\n");
        out = h.toUtf8();
    } else if (f == QStringLiteral("xlsx")) {
        // The sheet is given the path itself, so this branch returns without reaching the shared
        // file writing at the end.
        office::XlsxSheet sheet(path);
        // Cells are numbered by their place among the visible columns, so hidden ones leave no
        // gap.
        for (int i = 0; i < columns.size(); ++i)
            sheet.writeText(0, i, title(columns[i]));
        int line = 1;
        for (int r : rows) {
            for (int i = 0; i < columns.size(); ++i) {
                const ExportCell cell = exportCell(view, m->index(r, columns[i]));
                if (cell.number)
                    sheet.writeNumber(line, i, *cell.number);
                else
                    sheet.writeText(line, i, cell.text);
            }
            ++line;
            step();
        }
        // Comes after the last row, so a cancelled export leaves through the exception without a
        // commit.
        sheet.commit();
        return {sheet.cutCells()};
    } else {
        throw Error(QStringLiteral("Unknown file type: %1").arg(format));
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure leaves
    // an existing file as it was. A short write counts as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw Error(QStringLiteral("The file %1 cannot be written").arg(path));
    return {};
}

} // namespace kl::ui
