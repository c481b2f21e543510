#pragma once

#include "platform/db/Dataset.h"

namespace kl::db {

// An in-memory table with typed fields and display labels, with the cursor,
// locate, filter and notification interface of Query. It can serve as a tree
// through ID and PARENT_ID columns (see DatasetTreeModel).
class MemTable : public Dataset {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Defines a field; rows already held get a null value in it.
    void addField(const QString& name, FieldType type, int size = 0, const QString& displayLabel = {});

    // Activates the table (rows kept); close() empties it. A table opened
    // empty is filled with its default rows.
    void open() override;
    // Rows, in field order, that the table holds whenever it is opened empty
    // (its stored rows, as opposed to rows filled at run time).
    void setDefaultRows(std::vector<QVariantList> rows) { defaultRows_ = std::move(rows); }
    const std::vector<QVariantList>& defaultRows() const { return defaultRows_; }
    std::vector<QVariantList>& defaultRows() { return defaultRows_; }
    // Removes every row, keeping the table open.
    void emptyTable();

    // Adds an empty row at the end and makes it current.
    void append();
    // Adds a row with values in field order and makes it current.
    void appendRecord(const QVariantList& values);
    // Replaces every row at once with `rows` (one cell per stored field, in
    // field order, values as the fields' types hold them), opens the table on its
    // first row and tells its views once: a list of many thousand rows filled
    // without a row-by-row append.
    void replaceRows(RowStore rows);
    // A value as a field of `def` holds it (a text cut to the field's size);
    // callable on any thread, for rows built away from the table.
    static QVariant coerceValue(const FieldDef& def, const QVariant& value);
    // Kept for the editing protocol of ported code: values are written directly.
    void edit() {}
    void post();
    void cancel() {}
    // Deletes the current row; the cursor stays at the same position.
    void deleteRecord();

    void setValueAt(int storedRow, int column, const QVariant& value) override;

    // A self-describing copy of the table's fields and rows under the table
    // name `tableName`. load() replaces the fields and rows with those of a
    // file written for the same name; a file that is damaged, of another
    // table or too large throws kl::Error naming it, leaving the table as it was.
    void saveToFile(const QString& path, const QString& tableName) const;
    void loadFromFile(const QString& path, const QString& tableName);

private:
    std::vector<QVariantList> defaultRows_;
    QVariant coerce(int column, const QVariant& value) const;
};

} // namespace kl::db
