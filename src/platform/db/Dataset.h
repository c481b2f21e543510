#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/db/RowStore.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kl::db {

enum class FieldType { Unknown, Integer, Text, WideText, Boolean, Memo, Blob, Float, DateTime };

struct FieldDef {
    FieldDef() = default;
    // The fields in their order; those left out keep their defaults.
    FieldDef(QString fieldName, FieldType fieldType, int textSize = 0, QString label = {}, bool isCalculated = false,
             bool isVisible = true)
        : name(std::move(fieldName)), type(fieldType), size(textSize), displayLabel(std::move(label)),
          calculated(isCalculated), visible(isVisible)
    {
    }

    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;            // characters of a text field; 0 = unlimited
    QString displayLabel;    // column title; the name when empty
    bool calculated = false; // computed per row by a callback, never stored
    bool visible = true;     // shown by the Qt model adapters
};

class Dataset;

// One value of a dataset: a field of the current row (row == -1) or of a given
// stored row. Null reads as 0, 0.0, false or an empty text.
class Field {
public:
    Field() = default;
    Field(const Dataset* dataset, int column, int row = -1)
        : dataset_(dataset), column_(column), row_(row) {}

    bool isValid() const { return dataset_ && column_ >= 0; }
    const QString& name() const;
    QString displayLabel() const;
    FieldType type() const;
    int index() const { return column_; }

    QVariant value() const;
    bool isNull() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QString asString() const;
    QByteArray asBlob() const;
    // The text a grid shows: the display-text callback's, else the value as text.
    QString displayText() const;

    // Only for editable datasets (MemTable).
    void setValue(const QVariant& value) const;
    void clear() const { setValue(QVariant()); }

private:
    const Dataset* dataset_ = nullptr;
    int column_ = -1;
    int row_ = -1;
};

// A stored row of a dataset, as handed to calculated-field, display and filter callbacks.
class RowRef {
public:
    RowRef(const Dataset* dataset, int row) : dataset_(dataset), row_(row) {}
    Field field(const QString& name) const;
    Field fieldByName(const QString& name) const { return field(name); }
    QVariant value(const QString& name) const { return field(name).value(); }
    int row() const { return row_; }
    const Dataset& dataset() const { return *dataset_; }

private:
    const Dataset* dataset_;
    int row_;
};

// A field named once and read per row: its column is looked up again only when
// the dataset's rows were replaced, so that callbacks computing a value for
// every row of a large dataset do not search the field names each time.
class FieldRef {
public:
    explicit FieldRef(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    // The column in `dataset`, -1 when it has no such field.
    int column(const Dataset& dataset) const;
    // The row's value; throws kl::Error when the dataset has no such field.
    QVariant value(const RowRef& row) const;

private:
    QString name_;
    mutable const Dataset* dataset_ = nullptr;
    mutable quint64 generation_ = ~quint64(0);
    mutable int fieldCount_ = -1;
    mutable int column_ = -1;
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// The cursor interface shared by Query and MemTable: rows held in memory, a
// current row, calculated fields computed lazily per row, an optional record
// filter, lookups through a hash index built on first use, and change
// notification that nests with disableControls()/enableControls().
class Dataset : public QObject {
    Q_OBJECT
public:
    using CalcFn = std::function<QVariant(const RowRef&)>;
    using DisplayFn = std::function<QString(const RowRef&, const QVariant&)>;
    using FilterFn = std::function<bool(const RowRef&)>;
    // A filter that names the passing stored rows at once (std::nullopt: every row).
    // The rows may come in any order and with repeats; the dataset sorts them.
    using FilterRowsFn = std::function<std::optional<std::vector<int>>()>;

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    virtual void open() = 0;
    virtual void close();
    bool active() const { return active_; }
    bool isActive() const { return active_; }

    // Cursor over the rows that pass the filter; recNo() is 0-based, -1 when empty.
    int recordCount() const;
    int recNo() const { return recordCount() ? cursor_ : -1; }
    bool isEmpty() const { return recordCount() == 0; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int visibleRow);

    // Fields
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& fieldDef(int column) const { return fields_[static_cast<size_t>(column)]; }
    FieldDef& fieldDef(int column) { return fields_[static_cast<size_t>(column)]; }
    int fieldIndex(const QString& name) const;
    Field fieldByName(const QString& name) const; // throws kl::Error when missing
    Field findField(const QString& name) const;    // invalid when missing
    Field field(int column) const { return Field(this, column); }
    // Adds a calculated field; it is computed for a row when first read, then cached until reopened.
    void addCalculatedField(const FieldDef& def, CalcFn fn);
    void setDisplayText(const QString& fieldName, DisplayFn fn);
    void setDisplayLabel(const QString& fieldName, const QString& label);

    // Access by visible row (for models) and by stored row (for callbacks).
    int storedRow(int visibleRow) const;
    // Every row held, whatever the filter.
    int storedRowCount() const { return rows_.rowCount(); }
    int visibleRowOf(int storedRow) const;
    QVariant valueAt(int storedRow, int column) const;
    QString displayTextAt(int storedRow, int column) const;
    int currentStoredRow() const;

    // Record filter: a callback per row, or a row list (which wins when both are set).
    void setFilterFn(FilterFn fn);
    void setFilterRowsFn(FilterRowsFn fn);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    // Re-applies the filter (after its inputs changed) and goes to the first row.
    void refilter();

    // Moves to the first visible row whose field equals `value`; false (cursor
    // unchanged) when none does. Exact lookups go through a hash built on first use.
    bool locate(const QString& fieldName, const QVariant& value, int options = 0);
    // Several fields at once (linear scan).
    bool locate(const QStringList& fieldNames, const QVariantList& values, int options = 0);
    // Finds without moving; returns the visible row or -1.
    int find(const QString& fieldName, const QVariant& value, int options = 0) const;

    // Changes whenever the stored rows are replaced (open, close), so that
    // callers can rebuild lookups of their own over the rows; no two datasets
    // share a value other than 0.
    quint64 rowsGeneration() const { return rowsGeneration_; }

    // Change notification
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Editing (MemTable); read-only datasets throw.
    virtual void setValueAt(int storedRow, int column, const QVariant& value);

Q_SIGNALS:
    // The current row moved or its data changed (a data source's OnDataChange).
    void dataChanged();
    // Rows were reloaded, added, removed or re-filtered: views must reset.
    void rowsReset();
    // One stored row's values changed.
    void rowUpdated(int visibleRow);

protected:
    // Called by subclasses when their rows were replaced.
    void setRows(std::vector<FieldDef> fields, RowStore rows);
    void clearRows();
    void invalidateIndexes();
    void notifyDataChanged();
    void notifyRowsReset();
    void setActive(bool on) { active_ = on; }
    virtual QVariant fetchValue(int storedRow, int column) const;

    std::vector<FieldDef> fields_;
    RowStore rows_;

private:
    struct CalcField {
        int column;
        CalcFn fn;
    };
    void rebuildVisible();
    bool filterActive() const;
    void setCursor(int visibleRow);
    QVariant calcValue(int storedRow, int column) const;
    void ensureCalcStorage() const;

    bool active_ = false;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool filtered_ = false;
    FilterFn filterFn_;
    FilterRowsFn filterRowsFn_;
    quint64 rowsGeneration_ = 0;
    std::vector<int> visible_; // stored rows passing the filter (used when filtered_)
    std::vector<CalcField> calcFields_;
    QHash<QString, DisplayFn> displayFns_;
    // Calculated values, one column per calculated field for each stored row:
    // compact cells, texts as UTF-8, as a large list computes them for every row.
    mutable RowStore calcCache_;
    mutable std::vector<char> calcDone_;
    mutable QHash<QString, int> fieldIndexCache_; // hints, checked on use
    mutable QHash<QString, QMultiHash<QString, int>> locateIndex_; // key text -> stored rows
    // Columns holding only integers and nulls (keys, flags) are looked up by
    // number: (value, stored row) sorted, and the null rows.
    struct IntIndex {
        bool usable = false;
        std::vector<std::pair<qint64, int>> rows;
        std::vector<int> nullRows;
    };
    mutable std::unordered_map<int, IntIndex> intLocateIndex_; // by column
    int disableCount_ = 0;
    bool pendingChange_ = false;
    bool pendingReset_ = false;
};

// Normalised hash key for a value (integers and integral doubles compare equal).
QString locateKey(const QVariant& value, bool caseInsensitive);

} // namespace kl::db
