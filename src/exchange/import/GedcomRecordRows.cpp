#include "exchange/import/GedcomRecordRows.h"

namespace kl::gedcom {

void GedcomRecordRows::load(const GedcomRow* rows, int count)
{
    rows_ = rows;
    n_ = count;
    used_.assign(static_cast<size_t>(count), false);
    end_.assign(static_cast<size_t>(count), 0);
    parent_.assign(static_cast<size_t>(count), -1);
    std::vector<int>& stack = stack_;
    stack.clear();
    for (int i = 0; i < count; ++i) {
        while (!stack.empty() && rows[stack.back()].level >= rows[i].level) {
            end_[static_cast<size_t>(stack.back())] = i;
            stack.pop_back();
        }
        parent_[static_cast<size_t>(i)] = stack.empty() ? -1 : stack.back();
        stack.push_back(i);
    }
    for (int i : stack)
        end_[static_cast<size_t>(i)] = count;
}

size_t GedcomRecordRows::countChildren(int i, bool (*test)(QStringView)) const
{
    size_t n = 0;
    children(i, [&](int, const GedcomRow& r) { n += test(r.tag) ? 1 : 0; });
    return n;
}

} // namespace kl::gedcom
