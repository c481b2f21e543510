#pragma once

#include "common/strings/LocRes.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kl {

// The current translations of the named UI strings. The localiser fills it on
// each change of language; GetUIString reads it. Main thread only.
class UIStringTable {
public:
    static UIStringTable& instance();

    // The entry whose key name equals `name` without regard to case, or -1.
    int indexOfKey(QStringView name) const;
    QString keyName(int index) const;
    QString englishText(int index) const;
    int count() const;
    // The entry at a position of the key names in ascending order (case ignored).
    int indexInKeyOrder(int position) const { return sortedKeys_[static_cast<size_t>(position)].second; }

    // Drops every translation, so that all entries read English again.
    void clearTranslations();
    // Sets one entry's translation (an empty text is a valid translation).
    void setTranslation(int index, const QString& text);
    bool hasTranslation(int index) const;

    QString text(int index) const;
    QString textByEnglish(const QString& englishText) const;

private:
    UIStringTable();

    std::vector<std::optional<QString>> translations_;
    std::vector<int> setOrder_;
    // Key names upper-cased, sorted, with their entry index: one binary search per key.
    std::vector<std::pair<QString, int>> sortedKeys_;
    // English text -> first translated entry; rebuilt lazily after a change.
    mutable QHash<QString, int> byEnglish_;
    mutable bool byEnglishValid_ = false;
};

} // namespace kl
