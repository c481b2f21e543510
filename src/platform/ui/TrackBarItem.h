#pragma once

#include "platform/ui/RepositoryItem.h"

namespace kl::ui {

// A whole number in a range, shown and edited as a slider.
class TrackBarItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit TrackBarItem(QObject* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setShowTicks(bool on) { showTicks_ = on; }
    bool showTicks() const { return showTicks_; }
    // While the slider moves, a tip shows its position.
    void setShowPositionHint(bool on) { showPositionHint_ = on; }
    bool showPositionHint() const { return showPositionHint_; }
    // A stored value brought into the range (null reads as the minimum).
    int clamp(const QVariant& value) const;

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;
    bool paintsCell() const override { return true; }
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& value) const override;

private:
    int min_ = 0;
    int max_ = 10;
    bool showTicks_ = true;
    bool showPositionHint_ = false;
};

} // namespace kl::ui
