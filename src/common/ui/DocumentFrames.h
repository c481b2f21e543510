#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace kl {

class Registry;

// One marked area of a document picture: the linked record and the rectangle
// it marks, in pixels of the picture as shown upright at actual size. The
// rectangle's edges are its border: a point is inside only when it lies
// strictly between them.
struct TFotoRect {
    int objectId = 0; // PERS_ID, FAM_ID or PERS_EVEN_ID; -1 for a text comment
    int kind = 0;     // 1 person, 2 family, 3 event, 4 text comment
    int left = 0, top = 0, right = 0, bottom = 0;
    QColor colour = QColor(0, 0x80, 0); // the readers draw in the line colour instead
    QString caption; // person: name; family: both names; event: type and name; comment: its text
    QString key;     // the object id as text; for a text comment its DOC_TXT_ID

    bool contains(QPoint pixel) const
    {
        return left < pixel.x() && pixel.x() < right && top < pixel.y() && pixel.y() < bottom;
    }
};

// How the frames of marked areas are drawn: the values of the settings
// dialog's key "SOFTWARE\KL\fmSetup".
struct FrameStyle {
    int lineType = 0;      // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int lineThick = 2;     // pen width in pixels
    bool lineColorAuto = false; // a random colour for every frame at every drawing
    int lineColor = 255;   // colour value with red in the low byte (255 is red)
    int showCaption = 1;   // 0 no caption, 1 a box above the frame, 2 below it
};

// Reads the frame style from "SOFTWARE\KL\fmSetup"; missing values and values
// out of their range (a damaged settings file) give the defaults.
FrameStyle readFrameStyle();
FrameStyle readFrameStyle(const Registry& openKey);

// The colour of a stored colour value (red in the low byte, blue in the third).
QColor colourFromValue(int value);

// Text captions longer than this many characters are cut and end in "...".
inline constexpr int kFrameCaptionMaxChars = 70;
// Text captions wrap at the width of a default multi-line edit box.
inline constexpr int kFrameCaptionWrapWidth = 185;
// Captions are written in a 14-point font (at 96 dots per inch).
inline constexpr int kFrameCaptionPointSize = 14;

// The text a frame's caption shows: a text comment cut to its first 70
// characters plus "..." when longer, every "#" a line break; any other
// caption as it stands, on one line.
QString frameCaptionText(const TFotoRect& frame);
// The caption box's size for that text in the caption font: a text comment
// wrapped at 185 pixels (height: lines × line height; width: widest line + 5),
// any other caption one line (its width + 5, its height).
QSize frameCaptionSize(const TFotoRect& frame);

// Draws the frames of `frames` (in list order, later ones over earlier ones)
// with their captions onto a copy of `picture` and returns the copy; parts
// outside the picture are clipped. `randomByte` gives the bytes of the random
// colours (red, green, blue, in that order) when the style asks for them;
// tests pass a fixed sequence.
QImage drawDocumentFrames(const QImage& picture, const QList<TFotoRect>& frames, const FrameStyle& style,
                          const std::function<int()>& randomByte = {});

// The index of the first frame, in list order, that strictly contains the
// picture pixel; -1 when none does.
int frameAt(const QList<TFotoRect>& frames, QPoint pixel);

// Where a picture is drawn inside a view and how a view point maps to a
// picture pixel. Both the display and the pointer go through the same drawn
// rectangle, so a frame is hit exactly where it is drawn.
struct PictureGeometry {
    QSize picture;  // the picture's own size
    QRect drawn;    // where it is drawn, in view coordinates (may exceed the view)

    // Fitted: the picture stretched proportionally (also enlarged) into the
    // view and centred.
    static PictureGeometry fitted(QSize picture, QSize view);
    // Zoomed by `zoomPercent` (1..200): centred along each side where it fits
    // in the view, else shifted by that side's scroll position.
    static PictureGeometry zoomed(QSize picture, QSize view, int zoomPercent, QPoint scroll);

    // The picture pixel under a view point (may lie outside the picture).
    QPoint toPicture(QPoint viewPoint) const;
    // The scale in percent, rounded half to even (fitted: along the longer side).
    int scalePercent() const;
    // True when the drawn picture fits inside the view along both sides.
    bool fitsIn(QSize view) const { return drawn.width() <= view.width() && drawn.height() <= view.height(); }
};

} // namespace kl
