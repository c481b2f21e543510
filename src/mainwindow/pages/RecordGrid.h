#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <functional>

namespace kl {

// The grid of a record page. Qt's type-to-search asks the model for the text
// of every row until one matches, which on a paged list of a large project
// reads every page; a page that knows a faster way (an index by name) sets
// its own search, which receives the text typed so far.
class RecordGrid : public QTableView {
public:
    using SearchFn = std::function<void(const QString& typed)>;
    explicit RecordGrid(QWidget* parent = nullptr);

    void setKeyboardSearch(SearchFn fn) { search_ = std::move(fn); }
    void keyboardSearch(const QString& search) override;

private:
    SearchFn search_;
    QString typed_;
    QElapsedTimer lastKey_;
};

} // namespace kl
