#pragma once

#include "database/panels/PersonPanel.h"

#include <QString>
#include <QVariant>

namespace kl {

class TdmMain;

// One partner card of the family panel.
struct FamPartnerCard {
    int persId = 0; // 0 when the partner is not recorded
    QString name;   // DISPLAY_NAME, empty when none
    QString lifeLine;
    QString ageLine;
    bool isLife = false;
    bool hasPhoto = false;
    QVariant age, lifeTime;
};

// Everything the family panel shows for one family.
struct FamPanel {
    bool found = false;
    int famId = -1;
    bool divorced = false;
    bool favorite = false;
    int typeId = 0;
    QString header;  // "<man> - <woman>" with placeholders
    QString notes;   // the family's note, shown as plain text
    FamPartnerCard husband, wife;
    PanelLabel regDate, regPlace, divDate, divPlace;
};

// The life line of a partner card: the birth text; for the dead "<birth> -
// <death>" with "?" for a missing side; empty when neither is known.
QString FamilyLifeLine(const QString& sex, bool isLife, int birthDateId, int deathDateId);

// Reads the panel of a family by key; `found` false when it does not exist.
FamPanel ReadFamPanel(TdmMain& dm, int famId);

} // namespace kl
