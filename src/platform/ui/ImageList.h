#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <vector>

namespace kl::ui {

// A numbered list of icons of one size, as menus, buttons, grids and stored
// image numbers refer to them. A slot may be given a source that is resolved
// on first use, so that building a list of hundreds of icons costs nothing.
class ImageList {
public:
    using Source = std::function<QIcon()>;

    explicit ImageList(QSize size = QSize(16, 16), int count = 0);

    QSize size() const { return size_; }
    int count() const { return static_cast<int>(slots_.size()); }
    void resize(int count);
    void clear() { slots_.clear(); }

    // Appends an icon; returns its number.
    int add(const QIcon& icon);
    void setIcon(int index, const QIcon& icon);
    void setSource(int index, Source source);

    // A null icon for a number outside the list.
    QIcon icon(int index) const;
    // The icon drawn at exactly the list's size (a smaller theme picture is centred).
    QPixmap pixmap(int index) const;

private:
    struct Slot {
        mutable QIcon icon;
        mutable bool resolved = true;
        Source source;
    };
    QSize size_;
    std::vector<Slot> slots_;
};

} // namespace kl::ui
