#pragma once

#include <QObject>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QAbstractItemView;
class QModelIndex;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
#include <QTableView>
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QWidget;

namespace kl::ui {

// The table settings of a page's grid, kept beside a plain QTableView: the
// ribbon's table-settings commands switch them and the layout store keeps
// them. Attaching puts the view in a frame with a group-by strip and a find
// field above it and a footer (row count) with a navigator below it.
class GridView : public QObject {
    Q_OBJECT
public:
    enum GridLines { LinesBoth = 0, LinesHorizontal, LinesVertical, LinesNone };

    // The settings of `view`, attached on first use (the frame replaces the
    // view in its parent's layout or splitter).
    static GridView* of(QTableView* view);
    // Nothing attached yet: nullptr.
    static GridView* find(const QTableView* view);

    QTableView* view() const { return view_; }
    QWidget* frame() const { return frame_; }

    bool groupByBox() const { return groupByBox_; }
    bool indicator() const;
    bool footer() const { return footer_; }
    bool header() const;
    bool navigator() const { return navigator_; }
    bool preview() const { return preview_; }
    bool findPanel() const { return findPanel_; }
    bool columnAutoWidth() const;
    GridLines gridLines() const { return lines_; }

    void setGroupByBox(bool on);
    void setIndicator(bool on);
    void setFooter(bool on);
    void setHeader(bool on);
    void setNavigator(bool on);
    // The preview row: while on, the text of the preview column (NOTES in the
    // pages' lists) is drawn as plain text under each row, across the row.
    void setPreview(bool on);
    // Which logical column the preview row shows (-1: none), asked whenever
    // it is drawn, since a list's columns may change when it is reopened.
    void setPreviewColumn(std::function<int()> column) { previewColumn_ = std::move(column); }
    // The field of each logical column, for the column sub-keys of save and
    // restore when they are given none.
    void setFieldNames(std::function<QStringList()> names) { fieldNames_ = std::move(names); }
    // Call after the view's model was replaced: the footer, the find filter
    // and the groups follow the new model, and a grouping restored before the
    // list had columns is applied.
    void watchModel();
    // The text the preview row of `row` shows ("" while the preview is off).
    QString previewText(int row) const;
    void setFindPanel(bool on);
    void setColumnAutoWidth(bool on);
    void setGridLines(GridLines lines);

    // The find field's text: rows whose shown texts do not contain it (without
    // regard to case) are hidden.
    void setFindText(const QString& text);
    QString findText() const;
    // Rows shown (the find filter applied), for the footer and the exports.
    int visibleRowCount() const;

    // Grouping reads the shown text of every row, so a list longer than this
    // is not grouped (a paged list would have to load every page at once).
    static constexpr int kMaxGroupedRows = 20000;
    // Groups the rows by the shown text of `column` (a logical column; -1
    // ungroups): while grouped, a tree of group rows ("<column>: <value>
    // (<count>)"), each folding its rows, stands in the view's place and its
    // current row moves the view's current row. Dropping a column header on
    // the group-by strip groups by that column. False, with groupingRefused,
    // when the list has more than kMaxGroupedRows rows.
    bool groupBy(int column);
    int groupColumn() const { return groupColumn_; }
    // The tree shown while grouped (hidden otherwise).
    QTreeView* groupTree() const { return tree_; }
    void collapseAll();
    void expandAll();

    // "GroupByBox", "Indicator", "Footer", "Header", "Preview", "GridLines",
    // "FindPanel", "Navigator", "ColumnAutoWidth" under a Registry key, and
    // "GroupIndex" (0 grouped, -1 not) in each column's sub-key, named by
    // `fields` (the field of each logical column; missing: the column number).
    // `withListSwitches` false leaves out "FindPanel", "Navigator" and
    // "ColumnAutoWidth" (a list that keeps them per project elsewhere).
    void save(const QString& keyPath, bool withListSwitches = true, const QStringList& fields = {}) const;
    void restore(const QString& keyPath, bool withListSwitches = true, const QStringList& fields = {});

Q_SIGNALS:
    // A grouping asked for a list of `rows` rows, more than kMaxGroupedRows.
    void groupingRefused(int rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GridView(QTableView* view);
    void updateFooter();
    void applyFind();
    void moveCurrent(int to);
    void rebuildGroups();
    void scheduleRebuild();
    void applyPendingGroup();
    QStringList columnNames(const QStringList& given) const;
    void updateStrip();

    QPointer<QTableView> view_;
    QWidget* frame_ = nullptr;
    QLabel* groupStrip_ = nullptr;
    QLineEdit* find_ = nullptr;
    QWidget* footerRow_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* navigatorBox_ = nullptr;
    bool groupByBox_ = false;
    bool footer_ = false;
    bool navigator_ = false;
    bool preview_ = false;
    bool findPanel_ = false;
    GridLines lines_ = LinesBoth;
    int groupColumn_ = -1;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* groups_ = nullptr;
    int pressedSection_ = -1;
    bool rebuildPending_ = false;
    QPointer<QAbstractItemModel> watched_;
    QPointer<QItemSelectionModel> watchedSelection_;
    QString pendingGroupKey_;
    QStringList pendingFields_;
    std::function<QStringList()> fieldNames_;
    // The tree row of each list row while grouped.
    QHash<int, QPersistentModelIndex> treeRows_;
    std::function<int()> previewColumn_;
    QAbstractItemDelegate* previewDelegate_ = nullptr;
    QAbstractItemDelegate* plainDelegate_ = nullptr;
    int plainRowHeight_ = 0;
};

// A delegate that shows a cell otherwise than the model's text (an icon, a
// check mark, a formatted date) tells the saved files what it shows.
class ExportedCells {
public:
    virtual ~ExportedCells() = default;
    // The cell as a saved file holds it: a number, or the word shown (for an
    // icon, the word it stands for); an invalid value takes the model's own.
    virtual QVariant exportedValue(const QModelIndex& index) const = 0;
};

// A cell of a list as a saved file holds it: a number, or the text shown.
struct ExportCell {
    std::optional<double> number;
    QString text;
};
// What the cell's delegate exports (ExportedCells), else a number the model
// holds and shows as itself (a value of a number type, or a stored number its
// shown text reads back as), else the shown text; a check box with no text
// goes out as its word. `view` may be null (the model's cells alone).
ExportCell exportCell(const QAbstractItemView* view, const QModelIndex& index);
// A number in the shortest form that reads back as the same number (40.7128,
// -74.006, 1e-07); whole numbers without a fraction or exponent.
QString numberText(double value);

// Writes what a view shows (rows not hidden, visible columns in their visual
// order, the shown texts) to a file. Formats: "csv" (RFC 4180, UTF-8 with a
// byte-order mark, CRLF; a text starting with "=", "+", "-" or "@" gets a
// leading "'" so that no spreadsheet runs it as a formula), "txt" (tab-
// separated), "xml" (<table><row><cell column="...">), "html" (one escaped
// table), "xlsx" (a spreadsheet: numbers as numbers, everything else as the
// text shown, never a formula; a text over a cell's 32,767 characters is cut
// and counted). Cells go out as exportCell() gives them: numbers in their
// shortest form, and in CSV and text files without the formula guard, which
// is for texts. `progress` gets rows done and rows in all; false stops the
// export (Error "cancelled", no file left). Throws kl::Error when the file
// cannot be written; an earlier file of that name is replaced only when complete.
struct GridExportResult {
    int cutCells = 0; // cells cut to the spreadsheet's limit
};
GridExportResult exportGrid(const QTableView* view, const QString& format, const QString& path,
                            const std::function<bool(int done, int total)>& progress = {});

} // namespace kl::ui
