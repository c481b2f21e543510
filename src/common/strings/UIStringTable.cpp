/*
 * Holds the translation, if there is one, of each entry in the built-in string table and falls
 * back to the English text. Entries are addressed by their index in that table; a sorted list of
 * upper-cased names serves lookups by key, and a cache built on demand serves lookups by English
 * wording. Setting or clearing translations marks the cache as outdated, so it is rebuilt at the
 * next lookup that needs it.
 */
#include "common/strings/UIStringTable.h"

#include "common/strings/LocResTable.h"

#include <algorithm>

namespace kl {

UIStringTable& UIStringTable::instance()
{
    static UIStringTable table;
    return table;
}

UIStringTable::UIStringTable()
    : translations_(static_cast<size_t>(locres::count()))
{
    sortedKeys_.reserve(translations_.size());
    for (int i = 0; i < locres::count(); ++i)
        sortedKeys_.emplace_back(QString::fromLatin1(locres::keyName(i)).toUpper(), i);
    // Pairs are ordered by name and then by index, so of two names that differ only in case the
    // binary search finds the entry with the lower index.
    std::sort(sortedKeys_.begin(), sortedKeys_.end());
}

int UIStringTable::indexOfKey(QStringView name) const
{
    const QString upper = name.toString().toUpper();
    auto it = std::lower_bound(sortedKeys_.begin(), sortedKeys_.end(), upper,
        [](const std::pair<QString, int>& entry, const QString& key) { return entry.first < key; });
    if (it == sortedKeys_.end() || it->first != upper)
        return -1;
    return it->second;
}

QString UIStringTable::keyName(int index) const
{
    return QString::fromLatin1(locres::keyName(index));
}

QString UIStringTable::englishText(int index) const
{
    return QString::fromUtf16(locres::englishText(index));
}

int UIStringTable::count() const
{
    return static_cast<int>(translations_.size());
}

void UIStringTable::clearTranslations()
{
    for (auto& t : translations_)
        t.reset();
    setOrder_.clear();
    byEnglish_.clear();
    byEnglishValid_ = false;
}

void UIStringTable::setTranslation(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return;
    // The index is recorded only when the entry had no translation. Replacing a text keeps its
    // place in the order and adds no duplicate.
    if (!translations_[static_cast<size_t>(index)])
        setOrder_.push_back(index);
    translations_[static_cast<size_t>(index)] = text;
    byEnglishValid_ = false;
}

bool UIStringTable::hasTranslation(int index) const
{
    return index >= 0 && index < count() && translations_[static_cast<size_t>(index)].has_value();
}

QString UIStringTable::text(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const auto& t = translations_[static_cast<size_t>(index)];
    return t ? *t : englishText(index);
}

QString UIStringTable::textByEnglish(const QString& englishText) const
{
    if (!byEnglishValid_) {
        byEnglish_.clear();
        for (int index : setOrder_) {
            const QString english = this->englishText(index);
            if (!byEnglish_.contains(english))
                byEnglish_.insert(english, index);
        }
        byEnglishValid_ = true;
    }
    auto it = byEnglish_.constFind(englishText);
    if (it == byEnglish_.constEnd())
        return englishText;
    // The dereference relies on the cache holding only indices from setOrder_, whose entries all
    // have a translation until clearTranslations empties both together.
    return *translations_[static_cast<size_t>(it.value())];
}

} // namespace kl
