#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QListView;

namespace kl::ui {

class IconGalleryModel;

// A gallery of pictures with captions, in groups with optional captions. An
// item's picture is either an icon or encoded image data (JPEG, PNG), which
// is decoded only when the item is shown; data that cannot be decoded shows
// the item's fallback icon. Items may leave their data to a loader keyed by
// their tag, asked only when the item is painted; decoded pictures are kept in
// a bounded cache, so a gallery of many thousand items holds only what was
// shown lately.
class IconGallery : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QByteArray encoded; // decoded on show; empty: the loader's data, or the icon alone
        QIcon icon;         // the picture without data, or when the data is not readable
        QString caption;
        int tag = 0;
        bool load = false; // the data comes from the gallery's loader (by tag) when painted
        // The group the item falls in when the gallery groups its items by key.
        int groupKey = 0;
        QString groupCaption;
    };
    struct Group {
        QString caption;
        std::vector<Item> items;
    };
    // Encoded picture data of an item by its tag; empty when it has none.
    using Loader = std::function<QByteArray(int tag)>;
    // Where captions stand beside the pictures.
    enum TextPosition { TextNone = 0, TextLeft = 1, TextRight = 2, TextTop = 3, TextBottom = 4 };

    explicit IconGallery(QWidget* parent = nullptr);
    ~IconGallery() override;

    // Nested updates: the view is refreshed once, when the outermost ends.
    void beginUpdate();
    void endUpdate();

    void clearGroups();
    int addGroup(const QString& caption);
    void addItem(int group, Item item);
    // Fills the gallery with `items` in their order: grouped, one group per
    // distinct groupKey in order of first appearance under its groupCaption;
    // else all in one group without a caption. setGrouped regroups the same
    // items (decoded pictures are kept). A gallery with captioned groups shows
    // each caption as a header across the whole width.
    void setItems(std::vector<Item> items, bool grouped);
    void setGrouped(bool grouped);
    bool isGrouped() const { return grouped_; }
    void setLoader(Loader loader);

    int groupCount() const;
    const Group& group(int index) const;
    // How many pictures were decoded so far.
    int decodedCount() const;
    // How many decoded pictures the gallery keeps at most.
    void setCacheLimit(int pictures);
    int cachedCount() const;
    // The picture an item shows (decoding it now if needed).
    QImage picture(int group, int index) const;

    // Items whose data changed (the picture is read again when next shown),
    // or that are gone; other items keep their decoded pictures.
    void updateItem(int tag, const QString& caption);
    void removeItem(int tag);

    // The checked (current) item's tag, -1 when none; checking moves the view there.
    int checkedTag() const;
    bool checkTag(int tag);
    // All checked items' tags in gallery order (several with a multi-selection
    // view); setCheckedTags checks exactly these, `current` made the current item.
    QList<int> checkedTags() const;
    void setCheckedTags(const QList<int>& tags, int current);
    // The tag of the item at a point of the view's viewport (-1 between items),
    // and its group (-1).
    int tagAt(const QPoint& viewportPos, int* group = nullptr) const;

    void setTextPosition(int position);
    int textPosition() const { return textPosition_; }
    // 0: as many columns as fit; else that many.
    void setColumnCount(int columns);
    int columnCount() const { return columns_; }
    // The pictures' size; an empty size shows them at their own size.
    void setImageSize(const QSize& size);
    QSize imageSize() const { return imageSize_; }

    // The layout of a template gallery inside a ribbon group: small pictures
    // (60 x 40) with their captions beside them, `columns` cells of 200 px side
    // by side, as high as the group holds, so that a template's name reads
    // whole in every language.
    void setRibbonLayout(int columns);
    // A ribbon that runs short of room shows fewer of those columns (at
    // least one) before its groups lose their captions; the items scroll.
    int ribbonColumns() const { return ribbon_ ? ribbonColumns_ : 0; }
    int ribbonColumnsShown() const;
    void showRibbonColumns(int columns);
    static int ribbonWidth(int columns) { return columns * 200 + 24; }

    QListView* view() const { return view_; }
    static constexpr int kIconSize = 48;

Q_SIGNALS:
    void itemClicked(int tag);
    void itemDoubleClicked(int tag);
    // A context click: the item under the pointer (-1 between items).
    void itemContextMenu(int tag, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();
    void regroup();
    bool headerRows() const;
    QListView* view_ = nullptr;
    IconGalleryModel* model_ = nullptr;
    int updates_ = 0;
    int textPosition_ = TextBottom;
    int columns_ = 0;
    QSize imageSize_{96, 96};
    bool ribbon_ = false;
    int ribbonColumns_ = 0;
    bool grouped_ = false;
    std::vector<Item> keyed_; // the items of setItems, to regroup
};

} // namespace kl::ui
