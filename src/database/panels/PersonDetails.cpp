#include "database/panels/PersonDetails.h"

#include "database/ProjectTexts.h"
#include "database/TdmMain.h"
#include "platform/db/Query.h"

namespace kl {

namespace {

void reopen(db::Query* q, int persId)
{
    q->disableControls();
    q->close();
    q->setParam(QStringLiteral("PERS_ID"), persId);
    q->open();
    q->first();
    q->enableControls();
}

} // namespace

void ReopenPersDetails(TdmMain& dm, int persId, const QString& sex)
{
    if (persId < 0) {
        for (db::Query* q : {dm.qryPersDoc, dm.qryPersEven, dm.qryPersSour, dm.qryNames, dm.qryPersFact})
            q->close();
        dm.qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
        return;
    }
    // The facts are read by their grid, and only while it is shown.
    db::Query* e = dm.qryPersEven;
    e->disableControls();
    e->close();
    for (const char* p : {"PERS_ID", "PERS_ID2", "PERS_ID3", "PERS_ID4", "PERS_ID5", "PERS_ID6"})
        e->setParam(QString::fromLatin1(p), persId);
    // The mother's role in a birth for a woman, the father's for anyone else.
    e->setParam(QStringLiteral("EVEN_TYPE_MEM_ID"), sex.trimmed() == QStringLiteral("F") ? 2 : 3);
    // Words beside the project's event type names, in the project's language.
    e->setParam(QStringLiteral("PARTICIPANT"), projectUIString(sParticipant));
    e->setParam(QStringLiteral("BIRTH_SON"), childBirthName(QStringLiteral("M")));
    e->setParam(QStringLiteral("BIRTH_DAUGHTER"), childBirthName(QStringLiteral("F")));
    e->setParam(QStringLiteral("BIRTH_CHILD"), childBirthName(QString()));
    e->setParam(QStringLiteral("BIRTH_CHILD2"), childBirthName(QString()));
    e->open();
    e->first();
    e->enableControls();
    reopen(dm.qryNames, persId);
    reopen(dm.qryPersDoc, persId);
    dm.LoadEventOrder();
    reopen(dm.qryPersSour, persId);
    reopen(dm.qryPersTask, persId);
}

} // namespace kl
