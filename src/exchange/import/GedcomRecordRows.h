#pragma once

#include "exchange/import/GedcomModel.h"

#include <vector>

namespace kl::gedcom {

// The rows of the record being parsed: where each row's structure ends, the
// row above each, and which rows a reader took. What no reader took is what
// the file holds beyond the model.
class GedcomRecordRows {
public:
    // rows[0] at level 0 and the rows below it.
    void load(const GedcomRow* rows, int count);

    int size() const { return n_; }
    const GedcomRow& row(int i) const { return rows_[i]; }
    // One past the last row of row i's structure.
    int end(int i) const { return end_[static_cast<size_t>(i)]; }
    // The row directly above row i, or -1.
    int parent(int i) const { return parent_[static_cast<size_t>(i)]; }
    bool used(int i) const { return used_[static_cast<size_t>(i)]; }
    void use(int i) { used_[static_cast<size_t>(i)] = true; }
    void unuse(int i) { used_[static_cast<size_t>(i)] = false; }
    void useTree(int i)
    {
        for (int j = i; j < end(i); ++j)
            use(j);
    }
    // Calls f(childIndex, childRow) for each row directly below row i.
    template <class F>
    void children(int i, F&& f) const
    {
        for (int j = i + 1; j < end(i); j = end(j))
            f(j, row(j));
    }
    // The rows directly below row i whose tag passes `test`.
    size_t countChildren(int i, bool (*test)(QStringView)) const;

private:
    const GedcomRow* rows_ = nullptr;
    int n_ = 0;
    std::vector<bool> used_;
    std::vector<int> end_;
    std::vector<int> parent_;
    std::vector<int> stack_;
};

} // namespace kl::gedcom
