/*
 * Captures the order, width and visibility of a header's columns, stores them in the Registry by
 * field name, and puts them back. Saving runs through capture() and write(), restoring through
 * read() and apply(); read() judges the whole stored arrangement before the header is touched, so
 * a damaged key changes nothing on screen. ColumnLayoutKeeper holds one arrangement in memory
 * while its header has no columns, and uses two flags to tell the user's changes from those made
 * while columns are filled or placed.
 */
#include "platform/ui/GridLayout.h"

#include "platform/settings/Registry.h"

#include <QHeaderView>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kl::ui {

namespace {

// Beyond these a stored value is taken for damage, not a choice.
constexpr int kMaxWidth = 10000;
constexpr int kMaxIndex = 4096;

// An integer value of the key: nullopt when missing, `bad` set when present
// but no number.
std::optional<int> storedInt(const Registry& reg, const QString& name, bool& bad)
{
    // A missing value leaves `bad` alone, while a text such as "12px" sets it. It is not reset
    // here, so one flag can gather the outcome of several calls.
    if (!reg.valueExists(name))
        return std::nullopt;
    bool ok = false;
    const int n = reg.readString(name).trimmed().toInt(&ok);
    if (!ok) {
        bad = true;
        return std::nullopt;
    }
    return n;
}

} // namespace

ColumnLayout ColumnLayout::capture(const QHeaderView* header, const QStringList& fields)
{
    ColumnLayout out;
    for (int logical = 0; logical < fields.size() && logical < header->count(); ++logical) {
        const QString& f = fields.at(logical);
        if (f.isEmpty())
            continue;
        Place p;
        p.index = header->visualIndex(logical);
        // QHeaderView reports 0 for a hidden section. The default width is recorded instead, as
        // read() would reject a 0 and with it the whole arrangement.
        const int width = header->sectionSize(logical);
        p.width = width > 0 ? width : header->defaultSectionSize();
        p.visible = !header->isSectionHidden(logical);
        out.columns.insert(f, p);
    }
    return out;
}

std::optional<ColumnLayout> ColumnLayout::read(const QString& keyPath)
{
    Registry reg;
    if (!reg.openKey(keyPath, false))
        return std::nullopt;
    ColumnLayout out;
    out.sort.field = reg.readString(QStringLiteral("SortField"));
    out.sort.order = reg.readInteger(QStringLiteral("SortOrder")) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    QSet<int> indexes;
    bool anyVisible = false;
    for (const QString& name : reg.getKeyNames()) {
        Registry col;
        col.openKey(keyPath + QLatin1Char('\\') + name, false);
        bool bad = false;
        Place p;
        const auto width = storedInt(col, QStringLiteral("Width"), bad);
        const auto index = storedInt(col, QStringLiteral("Index"), bad);
        // One bad value rejects the arrangement, not just its column. Values that are merely
        // missing pass and become -1, which apply() skips.
        if (bad || (width && (*width < 1 || *width > kMaxWidth)) || (index && (*index < 0 || *index > kMaxIndex)))
            return std::nullopt;
        // apply() sorts by position, so two columns with the same one would end up in no defined
        // order.
        if (index && indexes.contains(*index))
            return std::nullopt;
        if (index)
            indexes.insert(*index);
        p.width = width.value_or(-1);
        p.index = index.value_or(-1);
        p.visible = col.readBool(QStringLiteral("Visible"), true);
        anyVisible = anyVisible || p.visible;
        out.columns.insert(name, p);
    }
    // A key without column sub-keys passes as an empty layout, so that its sort still reaches the
    // caller.
    if (!out.columns.isEmpty() && !anyVisible)
        return std::nullopt;
    return out;
}

void ColumnLayout::write(const QString& keyPath) const
{
    Registry reg;
    // Removing the key first keeps columns that this layout no longer has from being read back.
    // Other values kept under the same key have to be written after this call.
    reg.deleteKey(keyPath);
    reg.openKey(keyPath, true);
    reg.writeString(QStringLiteral("SortField"), sort.field);
    reg.writeInteger(QStringLiteral("SortOrder"), sort.order == Qt::DescendingOrder ? 1 : 0);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        reg.openKey(keyPath + QLatin1Char('\\') + it.key(), true);
        reg.writeInteger(QStringLiteral("Index"), it->index);
        reg.writeInteger(QStringLiteral("Width"), it->width);
        reg.writeBool(QStringLiteral("Visible"), it->visible);
    }
}

void ColumnLayout::apply(QHeaderView* header, const QStringList& fields) const
{
    struct Placed {
        int logical;
        int index;
    };
    std::vector<Placed> placed;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const int logical = static_cast<int>(fields.indexOf(it.key()));
        if (logical < 0 || logical >= header->count())
            continue;
        if (it->width > 0)
            header->resizeSection(logical, it->width);
        header->setSectionHidden(logical, !it->visible);
        if (it->index >= 0)
            placed.push_back({logical, it->index});
    }
    // Place columns from the leftmost stored position on, so earlier moves hold.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.index < b.index; });
    for (const Placed& p : placed) {
        // A position beyond the present columns lands on the last one: 7 in a header of five
        // becomes 4. The count is above 0 here, since a placed column passed the check against it.
        const int target = std::clamp(p.index, 0, header->count() - 1);
        header->moveSection(header->visualIndex(p.logical), target);
    }
}

void saveGridLayout(const QHeaderView* header, const QStringList& fields, const QString& keyPath,
                    const GridSort& sort)
{
    ColumnLayout layout = ColumnLayout::capture(header, fields);
    layout.sort = sort;
    layout.write(keyPath);
}

bool restoreGridLayout(QHeaderView* header, const QStringList& fields, const QString& keyPath, GridSort* sort)
{
    const std::optional<ColumnLayout> layout = ColumnLayout::read(keyPath);
    // On failure neither the header nor `sort` has been changed.
    if (!layout)
        return false;
    if (sort)
        *sort = layout->sort;
    layout->apply(header, fields);
    return true;
}

ColumnLayoutKeeper* ColumnLayoutKeeper::keep(QHeaderView* header, const QString& keyPath,
                                             std::function<QStringList()> fields)
{
    // With a keeper already attached, the given key and field callback are ignored.
    if (ColumnLayoutKeeper* k = find(header))
        return k;
    return new ColumnLayoutKeeper(header, keyPath, std::move(fields));
}

ColumnLayoutKeeper* ColumnLayoutKeeper::find(const QHeaderView* header)
{
    return header ? header->findChild<ColumnLayoutKeeper*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ColumnLayoutKeeper::ColumnLayoutKeeper(QHeaderView* header, QString keyPath, std::function<QStringList()> fields)
    : QObject(header)
    , header_(header)
    , key_(std::move(keyPath))
    , fields_(std::move(fields))
    , layout_(ColumnLayout::read(key_))
{
    // A header that drops its columns (the list closed) forgets their
    // arrangement: it is applied again when they come back, and nothing the
    // header does while filling its sections counts as the user's change.
    connect(header, &QHeaderView::sectionCountChanged, this, [this](int before, int now) {
        // From 0 to 5 columns the arrangement is applied; from 5 to 6 while live the header's
        // present state is captured instead; at 0 layout_ stays as it was for the next opening.
        if (now == 0)
            live_ = false;
        else if (before == 0 || !live_)
            apply();
        else
            capture();
    });
    connect(header, &QHeaderView::sectionResized, this, [this] { capture(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { capture(); });
    if (header->count() > 0)
        apply();
}

void ColumnLayoutKeeper::apply()
{
    if (!header_)
        return;
    // Resizing and moving sections raises the signals connected above. Without this flag capture()
    // could replace layout_ while its own apply() is still running over it.
    applying_ = true;
    if (layout_)
        layout_->apply(header_, fields_());
    applying_ = false;
    live_ = true;
    // Brings in columns the stored arrangement lacked and drops those the header does not have.
    capture();
}

void ColumnLayoutKeeper::capture()
{
    if (!header_ || !live_ || applying_ || header_->count() == 0)
        return;
    // The header is not asked for the sort field, so the one read from the key is carried over.
    const GridSort sort = layout_ ? layout_->sort : GridSort{};
    layout_ = ColumnLayout::capture(header_, fields_());
    layout_->sort = sort;
}

void ColumnLayoutKeeper::store()
{
    // With the columns gone, the last captured arrangement is written as it stands.
    if (header_ && live_ && header_->count() > 0)
        capture();
    if (layout_)
        layout_->write(key_);
}

} // namespace kl::ui
