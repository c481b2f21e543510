/*
 * Presents a whole number as a slider, both as a live QSlider editor and as a picture painted into
 * a cell. Stored values pass through clamp on their way to the editor, the text and the painting,
 * so all three agree on the same number.
 */
#include "platform/ui/TrackBarItem.h"

#include <QApplication>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace kl::ui {

TrackBarItem::TrackBarItem(QObject* parent)
    : RepositoryItem(parent)
{
}

void TrackBarItem::setRange(int minimum, int maximum)
{
    // Bounds given in reverse are swapped, since std::clamp needs the lower one first:
    // setRange(10, 0) gives 0 to 10.
    min_ = std::min(minimum, maximum);
    max_ = std::max(minimum, maximum);
    Q_EMIT changed();
}

int TrackBarItem::clamp(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return min_;
    // The fraction is cut before limiting: with 0 to 10, 3.9 gives 3 and 12 gives 10. Text that is
    // no number converts to 0.
    return std::clamp(static_cast<int>(value.toDouble()), min_, max_);
}

QWidget* TrackBarItem::createEditor(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(min_, max_);
    slider->setTickPosition(showTicks_ ? QSlider::TicksBelow : QSlider::NoTicks);
    slider->setAutoFillBackground(true);
    slider->setEnabled(!readOnly());
    connect(slider, &QSlider::valueChanged, this, [this, slider](int v) {
        // The tip shows only while the handle is held down, not for changes by key or by setValue.
        if (showPositionHint_ && slider->isSliderDown())
            QToolTip::showText(QCursor::pos(), QString::number(v), slider);
        Q_EMIT editValueChanged(slider);
    });
    return slider;
}

void TrackBarItem::setEditorValue(QWidget* editor, const QVariant& value) const
{
    if (auto* slider = qobject_cast<QSlider*>(editor))
        slider->setValue(clamp(value));
}

QVariant TrackBarItem::editorValue(const QWidget* editor) const
{
    const auto* slider = qobject_cast<const QSlider*>(editor);
    return slider ? QVariant(slider->value()) : QVariant();
}

QString TrackBarItem::displayText(const QVariant& value) const
{
    return QString::number(clamp(value));
}

void TrackBarItem::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& value) const
{
    // Without a widget in the option, the application's style draws the slider.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionSlider slider;
    slider.rect = option.rect.adjusted(2, 0, -2, 0);
    slider.orientation = Qt::Horizontal;
    slider.minimum = min_;
    slider.maximum = max_;
    // Position and value are set alike, as for a slider at rest.
    slider.sliderPosition = slider.sliderValue = clamp(value);
    slider.tickPosition = showTicks_ ? QSlider::TicksBelow : QSlider::NoTicks;
    slider.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    slider.state = QStyle::State_Enabled;
    slider.palette = option.palette;
    style->drawComplexControl(QStyle::CC_Slider, &slider, painter, option.widget);
}

} // namespace kl::ui
