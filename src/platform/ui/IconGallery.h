#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QListView;

namespace kl::ui {

class IconGalleryModel;

// A gallery of pictures with captions, in groups with optional captions. An
// item's picture is either an icon or encoded image data (JPEG, PNG), which
// is decoded only when the item is first shown; data that cannot be decoded
// shows the item's fallback icon.
class IconGallery : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QByteArray encoded; // decoded on first show; empty: the icon alone
        QIcon icon;         // the picture without data, or when the data is not readable
        QString caption;
        int tag = 0;
    };
    struct Group {
        QString caption;
        std::vector<Item> items;
    };

    explicit IconGallery(QWidget* parent = nullptr);
    ~IconGallery() override;

    // Nested updates: the view is refreshed once, when the outermost ends.
    void beginUpdate();
    void endUpdate();

    void clearGroups();
    int addGroup(const QString& caption);
    void addItem(int group, Item item);

    int groupCount() const;
    const Group& group(int index) const;
    // How many pictures were decoded so far.
    int decodedCount() const;
    // The picture an item shows (decoding it now if needed).
    QImage picture(int group, int index) const;

    // The list of items; an item's index gives its tag as Qt::UserRole (group captions give none).
    QListView* view() const { return view_; }
    static constexpr int kIconSize = 48;

private:
    QListView* view_ = nullptr;
    IconGalleryModel* model_ = nullptr;
    int updates_ = 0;
};

} // namespace kl::ui
