/*
 * Implements an in-memory table with a cursor, where stored rows come from a subclass and a filter
 * may narrow them to visible rows. Cursor positions count visible rows, while values, caches and
 * lookup indexes use stored row numbers; storedRow() and visibleRowOf() translate between the two.
 * Reads go from Field through valueAt(), which either fetches the stored cell or runs the
 * calculated-field callbacks once per row. Replacing rows must drop the caches and take a new
 * generation number, since FieldRef relies on it to know when its column is stale. Signals pass
 * through a nesting counter that can hold them back.
 */
#include "platform/db/Dataset.h"

#include "platform/core/Error.h"

#include <algorithm>
#include <atomic>

namespace kl::db {

namespace {

// Field::name() returns a reference, so an invalid field needs a string that outlives the call.
const QString& emptyName()
{
    static const QString s;
    return s;
}

// Writes `out` only when it returns true. Booleans count as 1 or 0, and a floating value qualifies
// only without a fraction: 3.0 gives 3, 3.5 is refused.
bool isIntegral(const QVariant& v, qint64* out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = v.toLongLong();
        return true;
    case QMetaType::Bool:
        *out = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d))) {
            *out = static_cast<qint64>(d);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

// The prefix keeps kinds apart: 5 and 5.0 both become "n:5", true becomes "n:1", but the text "5"
// becomes "s:5" and so does not equal the number. find() and the multi-field locate() both compare
// through these keys.
QString locateKey(const QVariant& value, bool caseInsensitive)
{
    // Null gets a key without any of the prefixes used below, so it matches other nulls and never
    // a real value.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("\x01");
    qint64 n = 0;
    if (isIntegral(value, &n))
        return QStringLiteral("n:") + QString::number(n);
    // Only values with a fraction get here from the usual range; 17 significant digits keep two
    // different doubles from sharing one key.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QStringLiteral("d:") + QString::number(value.toDouble(), 'g', 17);
    const QString s = value.toString();
    return QStringLiteral("s:") + (caseInsensitive ? s.toUpper() : s);
}

// ---- Field -------------------------------------------------------------------------------

const QString& Field::name() const
{
    return isValid() ? dataset_->fieldDef(column_).name : emptyName();
}

QString Field::displayLabel() const
{
    if (!isValid())
        return {};
    const FieldDef& d = dataset_->fieldDef(column_);
    return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
}

FieldType Field::type() const
{
    return isValid() ? dataset_->fieldDef(column_).type : FieldType::Unknown;
}

// A row given at construction is fixed; otherwise the dataset's current row is looked up on every
// call, so the same Field follows the cursor. An invalid field or an empty dataset yields an
// invalid QVariant, which the as...() readers turn into their zero values.
QVariant Field::value() const
{
    if (!isValid())
        return {};
    const int row = row_ >= 0 ? row_ : dataset_->currentStoredRow();
    if (row < 0)
        return {};
    return dataset_->valueAt(row, column_);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

int Field::asInteger() const
{
    return static_cast<int>(asLargeInt());
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // The cast truncates toward zero, so 2.9 reads as 2, whereas QVariant's own conversion would
    // round it to 3.
    if (v.typeId() == QMetaType::Double)
        return static_cast<qint64>(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Whole numbers are parsed directly first, because a detour through double loses digits
        // above 2^53. Text such as "2.9" fails here, is read as a double and becomes 2; text that
        // is no number gives 0.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? static_cast<qint64>(d) : 0;
    }
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    return v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    // Text is true when it says "true" in any case or parses to a non-zero number: "0.5" is true,
    // "0" and "yes" are false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    // Tested as a double because the integer conversion below would round 0.3 to 0 and report
    // false.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Fifteen significant digits hide binary rounding noise: the sum 0.1 + 0.2 reads "0.3"
        // rather than "0.30000000000000004".
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

QByteArray Field::asBlob() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    return v.toByteArray();
}

QString Field::displayText() const
{
    if (!isValid())
        return {};
    const int row = row_ >= 0 ? row_ : dataset_->currentStoredRow();
    if (row < 0)
        return {};
    return dataset_->displayTextAt(row, column_);
}

// Unlike the readers, which fall back to empty values, writing throws when the field is invalid or
// there is no current row.
void Field::setValue(const QVariant& value) const
{
    if (!isValid())
        throw Error(QStringLiteral("Field not found"));
    const int row = row_ >= 0 ? row_ : dataset_->currentStoredRow();
    if (row < 0)
        throw Error(QStringLiteral("Dataset has no current record"));
    // Field keeps a const pointer so that the const lookups can hand it out; the virtual
    // setValueAt() then decides whether the dataset accepts the write.
    const_cast<Dataset*>(dataset_)->setValueAt(row, column_, value);
}

// The returned Field is pinned to this row, so callbacks read the row they were handed even while
// the cursor stands elsewhere.
Field RowRef::field(const QString& name) const
{
    const int c = dataset_->fieldIndex(name);
    if (c < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return Field(dataset_, c, row_);
}

namespace {
// Generations are unique across datasets, so that a lookup kept for one
// dataset never matches another one that happens to reuse its address.
quint64 nextRowsGeneration()
{
    // Pre-increment makes 1 the first number given out, leaving 0 to datasets that have never had
    // rows set or cleared. The counter is atomic so that datasets on different threads cannot draw
    // the same number.
    static std::atomic<quint64> counter{0};
    return ++counter;
}
} // namespace

// ---- FieldRef -----------------------------------------------------------------------------

int FieldRef::column(const Dataset& dataset) const
{
    // The field count is compared too because addCalculatedField() can append a column without
    // changing the generation. A missing field is remembered as -1 in the same way, until one of
    // the three values differs.
    if (dataset_ != &dataset || generation_ != dataset.rowsGeneration() || fieldCount_ != dataset.fieldCount()) {
        column_ = dataset.fieldIndex(name_);
        dataset_ = &dataset;
        generation_ = dataset.rowsGeneration();
        fieldCount_ = dataset.fieldCount();
    }
    return column_;
}

QVariant FieldRef::value(const RowRef& row) const
{
    const int c = column(row.dataset());
    if (c < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name_));
    return row.dataset().valueAt(row.row(), c);
}

// ---- Dataset -----------------------------------------------------------------------------

Dataset::Dataset(QObject* parent)
    : QObject(parent)
{
}

Dataset::~Dataset() = default;

void Dataset::close()
{
    // Closing a dataset that is already closed and empty emits nothing.
    if (!active_ && rows_.empty())
        return;
    clearRows();
    active_ = false;
    notifyRowsReset();
    notifyDataChanged();
}

// Leaves fields_ alone, so labels, visibility and calculated definitions are still there for
// setRows() to carry over.
void Dataset::clearRows()
{
    rowsGeneration_ = nextRowsGeneration();
    rows_.clear();
    visible_.clear();
    invalidateIndexes();
    cursor_ = 0;
    eof_ = bof_ = true;
}

// Installs new rows and puts the cursor on the first one. It emits no signal, which is left to the
// caller, and does not change the active state.
void Dataset::setRows(std::vector<FieldDef> fields, RowStore rows)
{
    // Calculated fields keep their definitions across opens and follow the stored ones.
    std::vector<FieldDef> all = std::move(fields);
    const int stored = static_cast<int>(all.size());
    std::vector<CalcField> calc;
    for (const auto& cf : calcFields_) {
        // Read from the old fields_, which must therefore stay untouched until the merge is done.
        // The column is renumbered to follow the new stored ones: with four stored columns, the
        // first calculated field moves to column 4 whatever its number was before.
        FieldDef d = fields_.size() > static_cast<size_t>(cf.column) ? fields_[static_cast<size_t>(cf.column)]
                                                                    : FieldDef{};
        calc.push_back({static_cast<int>(all.size()), cf.fn});
        all.push_back(d);
    }
    // Keep display labels and visibility set earlier for fields of the same name.
    for (auto& f : all) {
        for (const auto& old : fields_) {
            if (old.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                if (f.displayLabel.isEmpty())
                    f.displayLabel = old.displayLabel;
                f.visible = old.visible;
                break;
            }
        }
    }
    Q_UNUSED(stored);
    fields_ = std::move(all);
    calcFields_ = std::move(calc);
    rows_ = std::move(rows);
    rowsGeneration_ = nextRowsGeneration();
    invalidateIndexes();
    // Has to follow the replacement of rows_ and the cache reset, because filter callbacks read
    // the new rows and may read calculated fields.
    rebuildVisible();
    cursor_ = 0;
    // recordCount() is 0 while inactive, so a subclass must call setActive(true) before setRows()
    // for these flags to reflect the rows.
    eof_ = bof_ = recordCount() == 0;
}

// Everything dropped here is derived from row contents or row numbers, so it must be called
// whenever either changes. fieldIndexCache_ can stay because fieldIndex() checks each hint before
// using it.
void Dataset::invalidateIndexes()
{
    calcCache_ = RowStore();
    calcDone_.clear();
    locateIndex_.clear();
    intLocateIndex_.clear();
}

// Switching filtering on without a callback leaves every row visible, and visible_ is then not
// consulted.
bool Dataset::filterActive() const
{
    return filtered_ && (filterFn_ || filterRowsFn_);
}

// Leaves visible_ ascending and free of repeats, which the binary search in visibleRowOf() depends
// on. It stays empty when no filter is active, as row numbers then map to themselves.
void Dataset::rebuildVisible()
{
    visible_.clear();
    if (!filterActive())
        return;
    if (filterRowsFn_) {
        std::optional<std::vector<int>> rows = filterRowsFn_();
        if (!rows) {
            // The filter still counts as active, so "every row" has to be written out as a full
            // list; an empty visible_ would mean that no row passes.
            visible_.resize(static_cast<size_t>(rows_.rowCount()));
            for (int r = 0; r < rows_.rowCount(); ++r)
                visible_[static_cast<size_t>(r)] = r;
            return;
        }
        visible_ = std::move(*rows);
        // Sorting comes first because std::unique removes only adjacent repeats. With three stored
        // rows, {4, 1, 4, -1} sorts to {-1, 1, 4, 4}, shrinks to {-1, 1, 4}, and the range check
        // leaves {1}.
        std::sort(visible_.begin(), visible_.end());
        visible_.erase(std::unique(visible_.begin(), visible_.end()), visible_.end());
        const int n = rows_.rowCount();
        visible_.erase(std::remove_if(visible_.begin(), visible_.end(), [n](int r) { return r < 0 || r >= n; }),
                       visible_.end());
        return;
    }
    visible_.reserve(static_cast<size_t>(rows_.rowCount()));
    // visible_ is still growing while the callback runs, so a filter should judge by the RowRef it
    // gets and not by recordCount() or the cursor.
    for (int r = 0; r < rows_.rowCount(); ++r)
        if (filterFn_(RowRef(this, r)))
            visible_.push_back(r);
}

int Dataset::recordCount() const
{
    if (!active_)
        return 0;
    return filterActive() ? static_cast<int>(visible_.size()) : rows_.rowCount();
}

// With visible_ holding {2, 5, 9}, visible row 1 is stored row 5. Out-of-range input gives -1,
// which is also how currentStoredRow() reports an empty dataset, whose cursor rests at 0.
int Dataset::storedRow(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= recordCount())
        return -1;
    return filterActive() ? visible_[static_cast<size_t>(visibleRow)] : visibleRow;
}

// The inverse of storedRow(): with {2, 5, 9}, stored row 5 gives 1 and the hidden row 6 gives -1.
int Dataset::visibleRowOf(int stored) const
{
    if (!filterActive())
        return stored >= 0 && stored < rows_.rowCount() ? stored : -1;
    const auto it = std::lower_bound(visible_.begin(), visible_.end(), stored);
    return it != visible_.end() && *it == stored ? static_cast<int>(it - visible_.begin()) : -1;
}

int Dataset::currentStoredRow() const
{
    return storedRow(cursor_);
}

// Only stores the position; callers check the range, set bof_ and eof_, and notify.
void Dataset::setCursor(int visibleRow)
{
    cursor_ = visibleRow;
}

void Dataset::first()
{
    setCursor(0);
    bof_ = true;
    eof_ = recordCount() == 0;
    notifyDataChanged();
}

void Dataset::last()
{
    const int n = recordCount();
    setCursor(n > 0 ? n - 1 : 0);
    eof_ = true;
    bof_ = n == 0;
    notifyDataChanged();
}

// On the last row the cursor stays put and only eof_ is set, without a signal. A loop of first(),
// then next() until eof(), thus visits three rows as 0, 1, 2 and ends on the third next().
void Dataset::next()
{
    const int n = recordCount();
    if (cursor_ + 1 < n) {
        setCursor(cursor_ + 1);
        bof_ = eof_ = false;
        notifyDataChanged();
    } else {
        eof_ = true;
    }
}

void Dataset::prior()
{
    if (cursor_ > 0) {
        setCursor(cursor_ - 1);
        bof_ = eof_ = false;
        notifyDataChanged();
    } else {
        bof_ = true;
    }
}

// Clears both end flags even when landing on the first or last row; those are set by first(),
// last() or by trying to step past an end.
bool Dataset::moveTo(int visibleRow)
{
    const int n = recordCount();
    if (visibleRow < 0 || visibleRow >= n)
        return false;
    const bool moved = visibleRow != cursor_;
    setCursor(visibleRow);
    bof_ = eof_ = false;
    if (moved)
        notifyDataChanged();
    return true;
}

int Dataset::fieldIndex(const QString& name) const
{
    // Names are asked for per row by the calculated fields: remember the answers.
    const auto known = fieldIndexCache_.constFind(name);
    if (known != fieldIndexCache_.constEnd()) {
        // The hint may date from an earlier field list, so the name at that column is compared
        // again before it is trusted.
        const int i = known.value();
        if (i >= 0 && i < static_cast<int>(fields_.size())
            && fields_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
        if (fields_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) {
            fieldIndexCache_.insert(name, i);
            return i;
        }
    // A miss is not remembered, so a field added later under this name is found.
    return -1;
}

Field Dataset::fieldByName(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, c);
}

Field Dataset::findField(const QString& name) const
{
    return Field(this, fieldIndex(name));
}

// Adding a calculated field again under the same name replaces its definition and callback in
// place, so its column number stays valid.
void Dataset::addCalculatedField(const FieldDef& def, CalcFn fn)
{
    FieldDef d = def;
    d.calculated = true;
    const int existing = fieldIndex(d.name);
    if (existing >= 0) {
        fields_[static_cast<size_t>(existing)] = d;
        for (auto& cf : calcFields_)
            if (cf.column == existing)
                cf.fn = std::move(fn);
    } else {
        fields_.push_back(d);
        calcFields_.push_back({static_cast<int>(fields_.size()) - 1, std::move(fn)});
    }
    // Values of every calculated field are discarded, since all of them are computed together per
    // row and one callback may read another's result.
    calcCache_ = RowStore();
    calcDone_.clear();
}

void Dataset::setDisplayText(const QString& fieldName, DisplayFn fn)
{
    // Keyed by upper-cased name rather than column, so the callback survives reopening and may be
    // set before the field exists.
    displayFns_.insert(fieldName.toUpper(), std::move(fn));
}

void Dataset::setDisplayLabel(const QString& fieldName, const QString& label)
{
    const int c = fieldIndex(fieldName);
    if (c >= 0)
        fields_[static_cast<size_t>(c)].displayLabel = label;
}

// Any mismatch in row or calculated-field count starts the cache afresh with every row marked as
// not computed, so a slot number always fits the current calcFields_.
void Dataset::ensureCalcStorage() const
{
    const int rows = rows_.rowCount();
    const int slots = static_cast<int>(calcFields_.size());
    if (calcDone_.size() != static_cast<size_t>(rows) || calcCache_.rowCount() != rows
        || calcCache_.columnCount() != slots) {
        calcDone_.assign(static_cast<size_t>(rows), 0);
        calcCache_.reset(slots);
        for (int r = 0; r < rows; ++r)
            calcCache_.appendRow();
    }
}

// The first read of any calculated field computes all of them for that row; later reads come from
// the cache. The caller, valueAt(), has already checked the row range.
QVariant Dataset::calcValue(int storedRow, int column) const
{
    ensureCalcStorage();
    const int slots = static_cast<int>(calcFields_.size());
    if (!calcDone_[static_cast<size_t>(storedRow)]) {
        // Marked before the callbacks run, because a callback reading a calculated field of its
        // own row would otherwise recurse without end. Such a read sees the results of fields
        // added earlier, but not yet those of later ones.
        calcDone_[static_cast<size_t>(storedRow)] = 1;
        // One slot per calculated field, in their order.
        for (int slot = 0; slot < slots; ++slot) {
            const QVariant v = calcFields_[static_cast<size_t>(slot)].fn(RowRef(this, storedRow));
            if (v.typeId() == QMetaType::QString)
                calcCache_.setString(storedRow, slot, v.toString());
            else
                calcCache_.setValue(storedRow, slot, v);
        }
    }
    for (int slot = 0; slot < slots; ++slot)
        if (calcFields_[static_cast<size_t>(slot)].column == column)
            return calcCache_.value(storedRow, slot);
    return {};
}

// Calculated columns lie beyond the stored ones, hence the column check. Subclasses can override
// this to supply stored values differently.
QVariant Dataset::fetchValue(int storedRow, int column) const
{
    return column < rows_.columnCount() ? rows_.value(storedRow, column) : QVariant();
}

QVariant Dataset::valueAt(int storedRow, int column) const
{
    if (storedRow < 0 || storedRow >= rows_.rowCount() || column < 0 || column >= fieldCount())
        return {};
    if (fields_[static_cast<size_t>(column)].calculated)
        return calcValue(storedRow, column);
    return fetchValue(storedRow, column);
}

// The column must be a valid one, as its definition is read directly. The callback is looked up
// before the null test, so it also receives null values and can give them a text.
QString Dataset::displayTextAt(int storedRow, int column) const
{
    const QVariant v = valueAt(storedRow, column);
    const auto it = displayFns_.constFind(fields_[static_cast<size_t>(column)].name.toUpper());
    if (it != displayFns_.constEnd())
        return it.value()(RowRef(this, storedRow), v);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (fields_[static_cast<size_t>(column)].type == FieldType::Boolean)
        return Field(this, column, storedRow).asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

void Dataset::setValueAt(int, int, const QVariant&)
{
    throw Error(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::setFilterFn(FilterFn fn)
{
    filterFn_ = std::move(fn);
    if (filtered_)
        refilter();
}

void Dataset::setFilterRowsFn(FilterRowsFn fn)
{
    filterRowsFn_ = std::move(fn);
    if (filtered_)
        refilter();
}

void Dataset::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    filtered_ = on;
    refilter();
}

// Visible row numbers change meaning here, so the cursor returns to the first row. The lookup
// indexes remain valid because they hold stored rows.
void Dataset::refilter()
{
    rebuildVisible();
    cursor_ = 0;
    eof_ = bof_ = recordCount() == 0;
    notifyRowsReset();
    notifyDataChanged();
}

int Dataset::find(const QString& fieldName, const QVariant& value, int options) const
{
    const int c = fieldIndex(fieldName);
    if (c < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(fieldName));
    const bool ci = options & LocateCaseInsensitive;
    if (options & LocatePartialKey) {
        // A prefix cannot use the indexes, so visible rows are scanned in order and compared by
        // their text: the prefix "12" matches the number 120.
        const QString prefix = value.toString();
        const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (int v = 0; v < recordCount(); ++v)
            if (Field(this, c, storedRow(v)).asString().startsWith(prefix, cs))
                return v;
        return -1;
    }
    QVariant probe = value;
    const FieldType t = fields_[static_cast<size_t>(c)].type;
    // Lets the text "42" find the number 42 in an integer or boolean field; text that does not
    // parse is left as it is.
    if ((t == FieldType::Integer || t == FieldType::Boolean) && probe.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = probe.toString().trimmed().toLongLong(&ok);
        if (ok)
            probe = n;
    }
    // The smallest visible row of the given stored rows; -1 when none is visible.
    auto firstVisible = [this](auto begin, auto end, auto rowOf) {
        int best = -1;
        for (auto r = begin; r != end; ++r) {
            const int v = visibleRowOf(rowOf(*r));
            if (v >= 0 && (best < 0 || v < best))
                best = v;
        }
        return best;
    };
    // Built on the first exact lookup of a column, over all stored rows and through valueAt(), so
    // calculated fields take part and a filter change needs no rebuild.
    auto known = intLocateIndex_.find(c);
    if (known == intLocateIndex_.end()) {
        IntIndex index;
        index.usable = true;
        index.rows.reserve(static_cast<size_t>(rows_.rowCount()));
        qint64 n = 0;
        // One value that is neither null nor integral ends the attempt. An empty, unusable entry
        // is then stored so that later lookups go straight to the text keys without repeating the
        // scan.
        for (int r = 0; r < rows_.rowCount() && index.usable; ++r) {
            const QVariant v = valueAt(r, c);
            if (!v.isValid() || v.isNull())
                index.nullRows.push_back(r);
            else if (isIntegral(v, &n))
                index.rows.emplace_back(n, r);
            else
                index.usable = false;
        }
        if (index.usable)
            std::sort(index.rows.begin(), index.rows.end());
        else
            index = IntIndex{};
        known = intLocateIndex_.emplace(c, std::move(index)).first;
    }
    if (known->second.usable) {
        // Same answers as the text keys below: null finds the null rows, an
        // integral probe its number, anything else nothing.
        const IntIndex& index = known->second;
        if (!probe.isValid() || probe.isNull())
            return firstVisible(index.nullRows.begin(), index.nullRows.end(), [](int r) { return r; });
        qint64 n = 0;
        if (!isIntegral(probe, &n))
            return -1;
        // The comparison looks only at the number, so the row 0 in the probe has no effect. Values
        // 7, 3, 7 are held as (3,1), (7,0), (7,2); looking for 7 yields stored rows 0 and 2, and
        // row 2 wins if the filter hides row 0.
        const auto range = std::equal_range(index.rows.begin(), index.rows.end(), std::pair<qint64, int>(n, 0),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        return firstVisible(range.first, range.second, [](const std::pair<qint64, int>& p) { return p.second; });
    }
    // Each case mode has its own index, because the case-insensitive keys are upper-cased.
    const QString indexName = (ci ? QStringLiteral("ci:") : QStringLiteral("cs:")) + fields_[static_cast<size_t>(c)].name;
    auto it = locateIndex_.find(indexName);
    if (it == locateIndex_.end()) {
        QMultiHash<QString, int> index;
        index.reserve(static_cast<qsizetype>(rows_.rowCount()));
        // Inserted backwards so that values() lists the rows in stored order.
        for (int r = rows_.rowCount() - 1; r >= 0; --r)
            index.insert(locateKey(valueAt(r, c), ci), r);
        it = locateIndex_.insert(indexName, std::move(index));
    }
    const QString key = locateKey(probe, ci);
    int best = -1;
    // QMultiHash keeps equal keys next to each other, so the walk ends at the first different key.
    // All matches are checked, as some may be hidden by the filter.
    for (auto r = it->constFind(key); r != it->constEnd() && r.key() == key; ++r) {
        const int v = visibleRowOf(r.value());
        if (v >= 0 && (best < 0 || v < best))
            best = v;
    }
    return best;
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, int options)
{
    // Tested before the search, so on a closed dataset even an unknown field name gives false
    // instead of an exception.
    if (!active_)
        return false;
    const int v = find(fieldName, value, options);
    if (v < 0)
        return false;
    setCursor(v);
    bof_ = eof_ = false;
    notifyDataChanged();
    return true;
}

// A single pair goes to the indexed overload. Otherwise lists of different lengths give false, and
// an unknown field throws before any row is examined.
bool Dataset::locate(const QStringList& fieldNames, const QVariantList& values, int options)
{
    if (fieldNames.size() == 1 && values.size() == 1)
        return locate(fieldNames.front(), values.front(), options);
    if (!active_ || fieldNames.size() != values.size())
        return false;
    std::vector<int> cols;
    for (const QString& f : fieldNames) {
        const int c = fieldIndex(f);
        if (c < 0)
            throw Error(QStringLiteral("Field '%1' not found").arg(f));
        cols.push_back(c);
    }
    const bool ci = options & LocateCaseInsensitive;
    for (int v = 0; v < recordCount(); ++v) {
        const int r = storedRow(v);
        bool all = true;
        // Stops at the first column that differs. Keys are compared as in the text index, so nulls
        // match nulls and 5 matches 5.0.
        for (size_t i = 0; i < cols.size() && all; ++i)
            all = locateKey(valueAt(r, cols[i]), ci) == locateKey(values[static_cast<qsizetype>(i)], ci);
        if (all) {
            setCursor(v);
            bof_ = eof_ = false;
            notifyDataChanged();
            return true;
        }
    }
    return false;
}

void Dataset::disableControls()
{
    ++disableCount_;
}

// Only the call that balances the outermost disableControls() emits; surplus calls are ignored so
// that the count cannot go negative.
void Dataset::enableControls()
{
    if (disableCount_ <= 0)
        return;
    if (--disableCount_ > 0)
        return;
    if (pendingReset_) {
        // Cleared before emitting, so a slot that disables and enables controls again does not
        // repeat the reset. However many resets were held back, views get one, ahead of
        // dataChanged() so that they reread rows before the current record.
        pendingReset_ = false;
        Q_EMIT rowsReset();
    }
    pendingChange_ = false;
    // Emitted on every final enable, whether or not a change was held back.
    Q_EMIT dataChanged();
}

void Dataset::notifyDataChanged()
{
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    Q_EMIT dataChanged();
}

// While controls are disabled the reset is only noted, and enableControls() delivers it later.
void Dataset::notifyRowsReset()
{
    if (disableCount_ > 0) {
        pendingReset_ = true;
        return;
    }
    Q_EMIT rowsReset();
}

} // namespace kl::db
