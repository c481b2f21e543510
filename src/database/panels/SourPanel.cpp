/*
 * Loads one source with a single query and turns its stored media type first into an item number,
 * then into the flags for the parts to show. The same call moves the five citation queries held by
 * dm to the new SOUR_ID, so the returned panel and those lists describe the same source.
 */
#include "database/panels/SourPanel.h"

#include "database/TdmMain.h"
#include "platform/db/Statement.h"

namespace kl {

int sourTypeItem(const QString& mediaType)
{
    // "00" or " 1" are no codes: the column is text.
    for (int code = 0; code < 3; ++code)
        if (mediaType == QString::number(code))
            return code;
    return 3;
}

SourTypeParts sourTypeParts(int item)
{
    switch (item) {
    case 0:
        return {true, true, false};
    case 1:
        return {false, true, false};
    case 2:
        return {false, false, true};
    default:
        return {};
    }
}

SourPanel dsSourDataChange(TdmMain& dm, int sourId)
{
    SourPanel out;
    out.sourId = sourId;
    db::Statement st(dm.ADOConnection,
                     QStringLiteral("SELECT S.SOUR_NAME, S.ABBR, S.AGNC, R.REPO_NAME, S.AUTH, S.PUBL, S.CALL_NUMBER, S.LINK, S.NOTES, "
                                    "S.MEDIA_TYPE, S.IMAGE_FOTO FROM SOUR AS S LEFT OUTER JOIN REPO AS R ON S.REPO_ID = R.REPO_ID "
                                    "WHERE S.SOUR_ID = ?"));
    st.bind(1, sourId);
    if (st.step()) {
        out.found = true;
        // The order matches columns 0 to 8 of the SELECT; a column added there shifts these and
        // the fixed indexes 9 and 10.
        QString* const texts[] = {&out.name, &out.abbr, &out.agnc, &out.repoName, &out.auth, &out.publ, &out.callNumber, &out.link, &out.notes};
        for (int i = 0; i < 9; ++i)
            *texts[i] = st.text(i);
        // A null type matches no code, so it falls to item 3, which shows no parts.
        out.parts = sourTypeParts(sourTypeItem(st.isNull(9) ? QString() : st.text(9)));
        out.picture = st.isNull(10) ? QByteArray() : st.value(10).toByteArray();
    }
    // Runs even when no row was found, so the lists never keep showing the previous source.
    for (db::Query* q : {dm.qrySourPers, dm.qrySourFam, dm.qrySourEven, dm.qrySourDoc, dm.qrySourPlace}) {
        q->disableControls();
        q->close();
        q->setParam(QStringLiteral("SOUR_ID"), sourId);
        q->open();
        q->first();
        q->enableControls();
    }
    return out;
}

} // namespace kl
