#include "editors/search/PersonFilters.h"

#include "common/strings/UIStrings.h"
#include "database/persons/EventRoleLimit.h"
#include "editors/search/SearchKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <deque>
#include <vector>

namespace kl {

namespace {

std::vector<std::vector<QVariant>> rowsOf(db::Statement& st, const db::Params& params)
{
    st.reset();
    st.clearBindings();
    st.bindAll(params);
    std::vector<std::vector<QVariant>> out;
    while (st.step()) {
        std::vector<QVariant> r;
        for (int i = 0; i < st.columnCount(); ++i)
            r.push_back(st.value(i));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::vector<QVariant>> rowsOf(db::Connection& c, const QString& sql, const db::Params& params)
{
    db::Statement st(c, sql);
    return rowsOf(st, params);
}

void addId(QSet<int>& out, const QVariant& v)
{
    if (v.isValid() && !v.isNull() && v.toInt() > 0)
        out.insert(v.toInt());
}

} // namespace

bool PersonPickFilter::yearPasses(const QVariant& y1) const
{
    if (!birthYears)
        return true;
    if (!y1.isValid() || y1.isNull())
        return false;
    const int y = y1.toInt();
    return y >= birthYears->first && y <= birthYears->second;
}

void GetDescendantIDs(db::Connection& project, int persId, const QString& personSex, const QString& wantedSex,
                      QSet<int>& out)
{
    db::Statement byHusband(project, QStringLiteral("SELECT P.PERS_ID, P.SEX FROM (FAM AS F INNER JOIN CHILD AS C ON "
                                                    "F.FAM_ID = C.FAM_ID) INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID "
                                                    "WHERE F.PERS1_ID = ? ORDER BY C.CHILD_ID"));
    db::Statement byWife(project, QStringLiteral("SELECT P.PERS_ID, P.SEX FROM (FAM AS F INNER JOIN CHILD AS C ON "
                                                 "F.FAM_ID = C.FAM_ID) INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID "
                                                 "WHERE F.PERS2_ID = ? ORDER BY C.CHILD_ID"));
    QSet<int> visited{persId};
    std::deque<std::pair<int, QString>> queue{{persId, personSex.toUpper()}};
    while (!queue.empty()) {
        const auto [id, sex] = queue.front();
        queue.pop_front();
        db::Statement* st = sex == QLatin1String("M") ? &byHusband : sex == QLatin1String("F") ? &byWife : nullptr;
        if (!st)
            continue;
        for (const auto& r : rowsOf(*st, {{QString(), id}})) {
            const int child = r[0].toInt();
            const QString childSex = r[1].toString().toUpper();
            if (wantedSex.isEmpty() || childSex == wantedSex.toUpper())
                out.insert(child);
            if (!visited.contains(child)) {
                visited.insert(child);
                queue.emplace_back(child, childSex);
            }
        }
    }
}

void GetAncestorIDs(db::Connection& project, int persId, QSet<int>& out)
{
    db::Statement st(project, QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F "
                                             "ON C.FAM_ID = F.FAM_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = 1"));
    QSet<int> visited{persId};
    std::deque<int> queue{persId};
    while (!queue.empty()) {
        const int id = queue.front();
        queue.pop_front();
        for (const auto& r : rowsOf(st, {{QString(), id}})) {
            for (int col : {1, 2}) {
                if (r[col].isNull() || r[col].toInt() <= 0)
                    continue;
                const int parent = r[col].toInt();
                out.insert(parent);
                if (!visited.contains(parent)) {
                    visited.insert(parent);
                    queue.push_back(parent);
                }
            }
        }
    }
}

void GetPartnerIDs(db::Connection& project, int persId, const QString& sex, QSet<int>& out)
{
    QString sql;
    if (sex.toUpper() == QLatin1String("M"))
        sql = QStringLiteral("SELECT PERS2_ID FROM FAM WHERE PERS1_ID = ? AND PERS2_ID IS NOT NULL");
    else if (sex.toUpper() == QLatin1String("F"))
        sql = QStringLiteral("SELECT PERS1_ID FROM FAM WHERE PERS2_ID = ? AND PERS1_ID IS NOT NULL");
    else
        return;
    for (const auto& r : rowsOf(project, sql, {{QString(), persId}}))
        addId(out, r[0]);
}

void GetEventRoleExclusions(db::Connection& project, int evenTypeId, int roleId, QSet<int>& out)
{
    const std::optional<int> limit = eventRoleLimit(project, evenTypeId);
    if (!limit)
        return;
    for (const auto& r : rowsOf(project, QStringLiteral("SELECT PERS_ID, COUNT(*) FROM PERS_EVEN_MEM WHERE "
                                                        "EVEN_TYPE_MEM_ID = ? GROUP BY PERS_ID"),
                                {{QString(), roleId}}))
        if (r[1].toInt() >= *limit)
            addId(out, r[0]);
}

QString personRoleSex(db::Connection& project, const TPersParam& param)
{
    const QString role = param.Role.toUpper();
    if (role == QLatin1String("EVENT"))
        return eventRoleSex(project, param.ID1, param.ID2);
    static const QStringList men = {QStringLiteral("HUSBAND"), QStringLiteral("SON"), QStringLiteral("FATHER"),
                                    QStringLiteral("FATHER_ADOP")};
    static const QStringList women = {QStringLiteral("WIFE"), QStringLiteral("DAUGHTER"), QStringLiteral("MOTHER"),
                                      QStringLiteral("MOTHER_ADOP")};
    if (men.contains(role))
        return QStringLiteral("M");
    if (women.contains(role))
        return QStringLiteral("F");
    return {};
}

PersonPickFilter buildPersonFilter(db::Connection& project, const TPersParam& param, const ParentAgeLimits& limits)
{
    PersonPickFilter f;
    f.caption = GetUIString(LocRes::sSearchPers);
    const QString role = param.Role.toUpper();
    const QString M = QStringLiteral("M"), F = QStringLiteral("F");
    if (role == QLatin1String("HUSBAND") || role == QLatin1String("WIFE")) {
        GetAncestorIDs(project, param.ID1, f.excluded);
        GetPartnerIDs(project, param.ID1, role == QLatin1String("HUSBAND") ? F : M, f.excluded);
        f.sex = role == QLatin1String("HUSBAND") ? M : F;
    } else if (role == QLatin1String("SON") || role == QLatin1String("DAUGHTER")) {
        for (int id : {param.ID1, param.ID2})
            if (id > 0)
                f.excluded.insert(id);
        if (role == QLatin1String("SON"))
            GetDescendantIDs(project, param.ID1, M, M, f.excluded);
        else
            GetDescendantIDs(project, param.ID2, F, F, f.excluded);
        f.sex = role == QLatin1String("SON") ? M : F;
    } else if (role == QLatin1String("FATHER") || role == QLatin1String("FATHER_ADOP") || role == QLatin1String("MOTHER")
               || role == QLatin1String("MOTHER_ADOP")) {
        const bool father = role.startsWith(QLatin1String("FATHER"));
        const bool adoptive = role.endsWith(QLatin1String("_ADOP"));
        const auto child = rowsOf(project, QStringLiteral("SELECT P.DISPLAY_NAME, P.SEX, D.DATE_ID, D.TYPE_ID, D.Y1, D.Y2 FROM "
                                                          "PERS AS P LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID "
                                                          "WHERE P.PERS_ID = ?"),
                                  {{QString(), param.ID1}});
        const QString childName = child.empty() ? QString() : child[0][0].toString();
        const QString childSex = child.empty() ? QString() : child[0][1].toString();
        const LocRes caption = father ? (adoptive ? LocRes::sFatherAdopSearch : LocRes::sFatherSearch)
                                      : (adoptive ? LocRes::sMotherAdopSearch : LocRes::sMotherSearch);
        f.caption = text::Format(GetUIString(caption), {childName});
        f.ageBox = true;
        if (!child.empty() && !child[0][2].isNull() && child[0][2].toInt() > 0) {
            const int min = father ? limits.fatherMin : limits.motherMin;
            const int max = father ? limits.fatherMax : limits.motherMax;
            const int kind = child[0][3].toInt();
            const int y1 = child[0][4].isNull() ? -1 : child[0][4].toInt();
            const int y2 = child[0][5].isNull() ? -1 : child[0][5].toInt();
            // A period or an unknown year gives no filter rather than one that hides everybody.
            if (kind == 1 && y1 >= 1)
                f.birthYears = std::make_pair(y1 - max, y1 - min);
            else if (kind == 2 && y1 >= 1 && y2 >= 1)
                f.birthYears = std::make_pair(std::min(y1, y2) - max, std::max(y1, y2) - min);
        }
        const QString wanted = father ? M : F;
        GetDescendantIDs(project, param.ID1, childSex, wanted, f.excluded);
        for (const auto& s : rowsOf(project, QStringLiteral("SELECT DISTINCT P.PERS_ID, P.SEX FROM CHILD AS C INNER JOIN "
                                                            "PERS AS P ON C.PERS_ID = P.PERS_ID WHERE C.FAM_ID IN "
                                                            "(SELECT FAM_ID FROM CHILD WHERE PERS_ID = ?) AND C.PERS_ID <> ?"),
                                    {{QString(), param.ID1}, {QString(), param.ID1}}))
            GetDescendantIDs(project, s[0].toInt(), s[1].toString(), wanted, f.excluded);
        if (param.ID1 > 0)
            f.excluded.insert(param.ID1);
        const QString parentCol = father ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID");
        const int childType = adoptive ? 1 : 2; // the other kind of parent is left out
        for (const auto& r : rowsOf(project, QStringLiteral("SELECT F.") + parentCol + QStringLiteral(" FROM CHILD AS C INNER "
                                                            "JOIN FAM AS F ON C.FAM_ID = F.FAM_ID WHERE C.PERS_ID = ? AND "
                                                            "C.TYPE_ID = ? ORDER BY C.CHILD_ID"),
                                    {{QString(), param.ID1}, {QString(), childType}})) {
            addId(f.excluded, r[0]);
            if (adoptive)
                break; // the natural parent of the first natural family
        }
        GetPartnerIDs(project, param.ID1, father ? F : M, f.excluded);
        f.sex = wanted;
    } else if (role == QLatin1String("EVENT")) {
        const auto roleRow = rowsOf(project, QStringLiteral("SELECT IS_MAIN, STATUS FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_MEM_ID = ?"),
                                    {{QString(), param.ID2}});
        if (!roleRow.empty() && !roleRow[0][0].isNull() && roleRow[0][0].toInt() != 0)
            GetEventRoleExclusions(project, param.ID1, param.ID2, f.excluded);
        f.sex = eventRoleSex(project, param.ID1, param.ID2);
    } else if (role == QLatin1String("BROSISTER")) {
        const auto key = rowsOf(project, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"),
                                {{QString(), param.ID1}});
        f.caption = text::Format(GetUIString(LocRes::sBroSistSearch), {key.empty() ? QString() : key[0][0].toString()});
        if (param.ID1 > 0)
            f.excluded.insert(param.ID1);
    }
    return f;
}

} // namespace kl
