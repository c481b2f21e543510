#include "database/relations/PrivacySets.h"

#include "platform/db/Statement.h"

#include <QString>

namespace kl {

PrivacySets loadPrivacySets(db::Connection& project, bool hideLiving)
{
    PrivacySets out;
    {
        db::Statement st(project, QStringLiteral("SELECT PERS_ID FROM PERS WHERE RESN = 1 OR (? <> 0 AND IS_LIFE <> 0)"));
        st.bind(1, hideLiving ? 1 : 0);
        while (st.step())
            out.persons.insert(static_cast<int>(st.int64(0)));
    }
    {
        db::Statement f(project, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, RESN FROM FAM"));
        while (f.step()) {
            const int p1 = static_cast<int>(f.int64(1)), p2 = static_cast<int>(f.int64(2));
            const bool gone1 = p1 > 0 && out.persons.contains(p1);
            const bool gone2 = p2 > 0 && out.persons.contains(p2);
            const bool left = (p1 > 0 && !gone1) || (p2 > 0 && !gone2);
            if (f.int64(3) == 1 || ((gone1 || gone2) && !left))
                out.families.insert(static_cast<int>(f.int64(0)));
        }
    }
    {
        db::Statement e(project, QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID, RESN FROM PERS_EVEN"));
        while (e.step())
            if (e.int64(2) == 1 || out.persons.contains(static_cast<int>(e.int64(1))))
                out.events.insert(static_cast<int>(e.int64(0)));
    }
    auto docs = [&](const QString& sql, const QSet<int>& owners) {
        if (owners.isEmpty())
            return;
        db::Statement r(project, sql);
        while (r.step())
            if (owners.contains(static_cast<int>(r.int64(0))))
                out.docs.insert(static_cast<int>(r.int64(1)));
    };
    docs(QStringLiteral("SELECT PERS_ID, DOC_ID FROM PERS_DOC"), out.persons);
    docs(QStringLiteral("SELECT FAM_ID, DOC_ID FROM FAM_DOC"), out.families);
    docs(QStringLiteral("SELECT PERS_EVEN_ID, DOC_ID FROM PERS_EVEN_DOC"), out.events);
    return out;
}

} // namespace kl
