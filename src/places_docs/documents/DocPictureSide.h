#pragma once

#include "places_docs/documents/TfmDoc.h"

#include <QImage>

namespace kl {

// The document editor's picture side: the front view with its zoom, the
// back side, the icon of a file that is not a picture, and the restore of a
// picture whose file has gone. It lives as long as its editor, whose
// controls and state it works on.
class DocPictureSide {
public:
    explicit DocPictureSide(TfmDoc& window) : fm(window) {}

    QWidget* buildPicturePages();
    const QImage& picture() const;
    void setPicture(const QImage& image);
    void applyPictureKind();
    void showFileIcon(const QString& pattern);
    void showNewPicture();
    bool drawMetafileLater(const QByteArray& bytes);
    void showStoredPicture(const QByteArray& thumbnail, int rotate);
    void FitPicture();
    void bnNormalClick();
    void tbSourceChange(int position);
    QString fileInfoText() const;
    void setBackSide(const QString& path);
    void bnClearBackClick();
    void showBackPicture();
    void centerBackPicture();
    void offerExifDate(const QString& path);
    void offerDate(const QDateTime& taken);

private:
    TfmDoc& fm;
    QImage backPicture_; // the back side's picture
    bool backFit_ = true; // the back side fitted into its view, or at its own size
};

} // namespace kl
