/*
 * Holds the display names of PERS in memory, sorted by their upper-case form, so that a typed
 * prefix is found by binary search. The table is read at the first search, and later changes reach
 * the rows only once their transaction commits. rows_ and keys_ must agree: keys_ remembers the
 * key under which a person's row is sorted.
 */
#include "database/persons/PersonNameIndex.h"

#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl {

namespace {

const QString kAttachment = QStringLiteral("kl.PersonNameIndex");

// Rows and typed prefixes both pass through here, which makes the search ignore case.
QString keyOf(const QString& displayName)
{
    return displayName.toUpper();
}

} // namespace

PersonNameIndex::PersonNameIndex(db::Connection& project)
    : project_(project)
{
    // A rollback may take away rows the index read inside the transaction.
    rollbackListener_ = project_.addRollbackListener([this] {
        if (provisional_)
            drop();
    });
}

PersonNameIndex::~PersonNameIndex()
{
    // The listener captures `this`, so it must not outlive the index.
    project_.removeRollbackListener(rollbackListener_);
}

PersonNameIndex& PersonNameIndex::of(db::Connection& project)
{
    auto index = std::static_pointer_cast<PersonNameIndex>(project.attachment(kAttachment));
    if (!index) {
        index = std::make_shared<PersonNameIndex>(project);
        project.setAttachment(kAttachment, index);
    }
    return *index;
}

PersonNameIndex& PersonNameIndex::ofProject()
{
    return of(dmMain->ADOConnection);
}

void PersonNameIndex::drop()
{
    built_ = false;
    provisional_ = false;
    rows_.clear();
    rows_.shrink_to_fit();
    keys_.clear();
}

void PersonNameIndex::ensureBuilt()
{
    // A changed generation means the rows came from an earlier opening, so they are read anew.
    if (built_ && generation_ == project_.generation())
        return;
    drop();
    if (!project_.isOpen())
        return;
    db::Statement st(project_, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS"));
    while (st.step()) {
        const int id = static_cast<int>(st.int64(0));
        const QString name = st.text(1);
        rows_.push_back({keyOf(name), id, name});
    }
    // The id breaks ties between equal names, which gives each row one exact place; eraseRow and
    // applyPut rely on the same order.
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.persId < b.persId;
    });
    keys_.reserve(static_cast<qsizetype>(rows_.size()));
    for (const Row& r : rows_)
        keys_.insert(r.persId, r.key);
    built_ = true;
    generation_ = project_.generation();
    // Rows read inside an open transaction may still be rolled back, so they count as provisional
    // until the commit.
    if (project_.inTransaction()) {
        provisional_ = true;
        project_.afterCommit([this] { provisional_ = false; });
    }
}

std::vector<PersonNameEntry> PersonNameIndex::find(const QString& prefix, int limit)
{
    std::vector<PersonNameEntry> out;
    ensureBuilt();
    // Leading spaces are skipped, and a prefix of nothing else finds no one rather than everyone.
    qsizetype start = 0;
    while (start < prefix.size() && prefix.at(start) == QLatin1Char(' '))
        ++start;
    const QString key = keyOf(prefix.mid(start));
    if (key.isEmpty() || limit <= 0)
        return out;
    // Names sharing a prefix lie side by side: "iv" becomes "IV", the search lands on the first
    // key not below it, passes IVAN and IVANOV and stops at IWAN.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), key,
                               [](const Row& r, const QString& k) { return r.key.compare(k) < 0; });
    for (; it != rows_.end() && static_cast<int>(out.size()) < limit && it->key.startsWith(key); ++it)
        out.push_back({it->persId, it->displayName});
    return out;
}

void PersonNameIndex::eraseRow(int persId)
{
    const auto k = keys_.constFind(persId);
    if (k == keys_.constEnd())
        return;
    // The old key from keys_ leads to the row, since the new name may sort elsewhere.
    const Row probe{k.value(), persId, {}};
    auto it = std::lower_bound(rows_.begin(), rows_.end(), probe, [](const Row& a, const Row& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.persId < b.persId;
    });
    if (it != rows_.end() && it->persId == persId)
        rows_.erase(it);
    keys_.remove(persId);
}

void PersonNameIndex::applyPut(int persId, const QString& displayName)
{
    // Not read yet: the first use reads the committed row.
    if (!built_ || generation_ != project_.generation())
        return;
    // Taking out the old row first makes a repeated put harmless, as when the index was built
    // inside the transaction and already holds the new name.
    eraseRow(persId);
    Row row{keyOf(displayName), persId, displayName};
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& a, const Row& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.persId < b.persId;
    });
    // The key is copied before the move below empties the row.
    keys_.insert(persId, row.key);
    rows_.insert(it, std::move(row));
}

void PersonNameIndex::applyRemove(int persId)
{
    if (!built_ || generation_ != project_.generation())
        return;
    eraseRow(persId);
}

void PersonNameIndex::addPerson(int persId, const QString& displayName)
{
    updatePerson(persId, displayName);
}

void PersonNameIndex::updatePerson(int persId, const QString& displayName)
{
    // The name is captured by value because the call runs later, and after a rollback the index
    // must not show it.
    project_.afterCommit([this, persId, displayName] { applyPut(persId, displayName); });
}

void PersonNameIndex::removePerson(int persId)
{
    project_.afterCommit([this, persId] { applyRemove(persId); });
}

} // namespace kl
