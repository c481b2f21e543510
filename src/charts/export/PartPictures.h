#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace kl::charts {

// The pictures of a chart's parts taken apart from the rest of their
// drawing, so that a PDF written from many drawings (a run of pages each)
// stores every picture once: the renderer makes a picture of its own for
// each drawing that holds it, and the PDF stores each of them.
//
// A part's pictures are kept inside the groups, nested drawings and clips
// that place them; each is drawn as a reference to one definition per
// picture and size, which every card that shows it shares. The renderer
// holds every element of that drawing while the whole file is written, so
// what places the pictures is no larger than it needs to be to draw the
// same: a group or nested drawing that holds no picture is left out, and a
// clip that many cards define alike is defined once for them all.
class PartPictures {
public:
    // `identity` tells which picture an address shows (empty when it
    // cannot say): addresses of the same picture share one definition.
    // Without it, each address is a picture of its own.
    explicit PartPictures(std::function<QString(const QString& href)> identity = {});

    // `part` without its pictures: what the run of pages draws.
    static QString withoutPictures(QStringView part);
    // What of `part` places its pictures, as one element named `id`, each
    // picture drawn from a shared definition (added when new); empty when
    // the part has no picture.
    QString picturesOf(QStringView part, const QString& id);
    // Every picture and shared clip met so far, once, as definitions the
    // parts refer to.
    QString definitions() const { return definitions_; }

private:
    // A picture element as a reference to its shared definition.
    QString reference(QStringView tag);
    // The name of the definition a part's clip shares with the clips alike
    // inside groups alike (whose style the clip's shapes take), added when
    // new; empty for a clip without a name.
    QString sharedClip(QStringView clip, const QStringList& groups);

    std::function<QString(const QString&)> identity_;
    // The picture each name shows, as `identity_` told it.
    QHash<QString, QString> same_;
    QHash<QString, QString> ids_;
    QHash<QString, QString> clips_;
    QString definitions_;
};

} // namespace kl::charts
