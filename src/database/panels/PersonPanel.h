#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace kl {

class TdmMain;
namespace ui {
class Picture;
}

// One label of a record panel: its text and, for labels that open a record,
// the record's key (0 when none is shown).
struct PanelLabel {
    QString text;
    int tag = 0;
};

// Everything the person panel shows for one person, worked out from the
// person's row, the dates, places, dynasty, own events and facts. The panel's
// rows are named by their list-layout label; the card layout shows the same.
struct PersPanel {
    bool found = false;
    int persId = -1;
    QString sex;
    QString displayName;
    QString notes; // the person's note, shown as plain text
    bool isLife = false;
    bool favorite = false;
    bool hasPhoto = false;
    QVariant age;      // living persons only
    QVariant lifeTime; // LIFE_TIME as stored
    // Labels by name: LBL_1_1 … LBL_9_2 (a label not listed is empty).
    QHash<QString, PanelLabel> labels;
    // Captions of the birth, death and burial rows by sex.
    QString bornCaption, diedCaption, buriedCaption;
    // PERS_EVEN_ID of the person's own birth, death, burial event; -1 none.
    int birthEventId = -1, deathEventId = -1, burialEventId = -1;
    // Rows shown.
    bool showDynasty = false, showOccupation = false, showPhone = false, showEmail = false, showResidence = false;
};

// Reads the panel of a person by key (prepared statements of the project
// connection); `found` is false when the person does not exist. On a small
// screen the death date keeps no trailing comma.
PersPanel ReadPersPanel(TdmMain& dm, int persId, bool smallScreen);

// The silhouette for a person without a photo: the age of a living person,
// else the length of life, rounded half to even; child up to 15, adult to 60
// (and when unknown or negative), elderly above; female pictures for "F".
const ui::Picture& SilhouetteFor(TdmMain& dm, const QString& sex, bool isLife, const QVariant& age,
                                 const QVariant& lifeTime);

} // namespace kl
