#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace kl::charts {

// The pictures of a chart's parts taken apart from the rest of their
// drawing, so that a PDF written from many drawings (a run of pages each)
// stores every picture once: the renderer makes a picture of its own for
// each drawing that holds it, and the PDF stores each of them.
//
// A part's pictures are kept inside the groups, nested drawings and clips
// that place them; each is drawn as a reference to one definition per
// picture and size, which every card that shows it shares.
class PartPictures {
public:
    // `part` without its pictures: what the run of pages draws.
    static QString withoutPictures(QStringView part);
    // What of `part` places its pictures, each picture drawn from a shared
    // definition (added when new); empty when the part has no picture.
    QString picturesOf(QStringView part);
    // Every picture met so far, once, as definitions the parts refer to.
    QString definitions() const { return definitions_; }

private:
    // A picture element as a reference to its shared definition.
    QString reference(QStringView tag);

    QHash<QString, QString> ids_;
    QString definitions_;
};

} // namespace kl::charts
