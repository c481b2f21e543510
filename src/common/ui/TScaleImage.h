#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace kl {

// A picture view with a rectangular selection frame the user moves and
// resizes with the mouse. The picture is drawn at `Scale` (nearest neighbour)
// and the view sizes itself to the scaled picture; the frame is held in
// picture pixels, the surroundings are dimmed and handles mark its corners and
// edges. An aspect above 0 keeps the frame's width-to-height ratio.
class TScaleImage : public QWidget {
    Q_OBJECT
public:
    explicit TScaleImage(QWidget* parent = nullptr);

    void setBitmap(const QImage& image);
    const QImage& bitmap() const { return bitmap_; }
    // Picture pixels per view pixel; the view resizes to the scaled picture.
    void setScale(double scale);
    double scale() const { return scale_; }

    double Aspect = 0;
    bool NoSelect() const { return noSelect_; }
    void setNoSelect(bool on);

    int SelectedTop() const { return top_; }
    int SelectedLeft() const { return left_; }
    int SelectedRight() const { return right_; }
    int SelectedBottom() const { return bottom_; }
    // Each setter clamps to the picture and to the opposite edge; none repaints.
    void setSelectedTop(int v);
    void setSelectedLeft(int v);
    void setSelectedRight(int v);
    void setSelectedBottom(int v);

    // Called while the user drags, with the edges the drag moved (all four
    // when an aspect is kept); it is expected to repaint.
    std::function<void(bool top, bool left, bool right, bool bottom)> OnSelectChange;

    // The zone under a view point: 0 none, 1..9 corners, edges and inside.
    int hitTest(const QPoint& p) const;
    // The half size of the handles for the current picture.
    int handleHalfSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Fix { CentreAcross, TopFromBottom, BottomFromTop, Plain };
    void fixVertical(int& edge, bool isTop, Fix fix);
    void fixHorizontal(int& edge, bool isLeft, Fix fix);
    void clampAll();
    int toView(int v, bool horizontal) const;

    QImage bitmap_;
    double scale_ = 1.0;
    bool noSelect_ = false;
    int top_ = 0, left_ = 0, right_ = 0, bottom_ = 0;
    int mode_ = 0;
    QPoint press_;
    int pressTop_ = 0, pressLeft_ = 0, pressRight_ = 0, pressBottom_ = 0;
};

} // namespace kl
