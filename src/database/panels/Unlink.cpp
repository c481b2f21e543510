/*
 * Takes a relative out of a person's family by changing CHILD and FAM rows; PERS is only read.
 * UnlinkRelative turns away rows CanUnlink refuses, gets its answers, and then picks one branch by
 * role inside a transaction. UnlinkFamChild follows the same path for a single CHILD row and also
 * clears the parents on the matching event. An exception leaves the transaction before its commit,
 * which undoes the statements already run. After a commit both close qryPersAll, so its rows from
 * before the change are not used again.
 */
#include "database/panels/Unlink.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/CoupleEvents.h"
#include "database/relations/RelationEditors.h"
#include "platform/db/Statement.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace kl {

namespace {

// A scalar query without a row gives 0 here, which the callers' "> 0" and "< 1" tests read as no
// family or no partner.
int toInt(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

LocRes roleWord(int role)
{
    switch (role) {
    case 1: return sMotherL1;
    case 2: return sFather3;
    case 3: return sHusb2;
    case 4: return sWife2;
    case 5: return sBrotherSister2;
    case 6: return sAdoptiveFather2;
    case 7: return sAdoptiveMother2;
    case 31: return sSon2;
    // Role 32 lands here; CanUnlink has already stopped every other role without a case.
    default: return sDaughter;
    }
}

// A family delete inside the unlink's transaction; a refused one undoes all.
void deleteFam(int famId)
{
    // This exception type is the one UnlinkRelative catches without showing a message, unlike any
    // other error.
    if (!relationEditors().DeleteFam(famId, false))
        throw ReportedError(QStringLiteral("The family could not be deleted"));
}

} // namespace

bool CanUnlink(const UnlinkRow& row)
{
    if (row.persId <= 0)
        return false;
    switch (row.roleId) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 31: case 32:
        return true;
    default:
        return false;
    }
}

UnlinkResult UnlinkRelative(TdmMain& dm, int c, const QString& currentName, const UnlinkRow& row,
                            const std::function<bool(const QString&)>& ask)
{
    if (!CanUnlink(row))
        return UnlinkResult::NotAllowed;
    db::Connection& db = dm.ADOConnection;
    if (!ask(formatText(GetUIString(sWarnUnlink), {GetUIString(roleWord(row.roleId)), row.persName})))
        return UnlinkResult::Cancelled;
    auto name = [&db](int id) {
        return db.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
    };
    // Runs on the same connection as the writes, so a count taken after a delete no longer
    // includes the deleted link.
    auto childCount = [&db](int fam) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), {{{}, fam}}).toInt();
    };

    // Parent rows: the family where C is a child of that kind, and the
    // partner left in it, known before anything is written.
    const bool parent = row.roleId == 1 || row.roleId == 2 || row.roleId == 6 || row.roleId == 7;
    // Selects the FAM column to work on: the father's side is PERS1_ID (roles 2 and 6), the
    // mother's PERS2_ID (roles 1 and 7).
    const bool father = row.roleId == 2 || row.roleId == 6;
    const bool adoptive = row.roleId == 6 || row.roleId == 7;
    int fam = 0, other = 0;
    bool otherIsParent = false;
    if (parent) {
        db::Query q(&db);
        q.setSql(QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F ON "
                                "C.FAM_ID = F.FAM_ID WHERE C.PERS_ID = :P AND C.TYPE_ID = :T ORDER BY F.FAM_ID"));
        q.setParam(QStringLiteral("P"), c);
        // CHILD.TYPE_ID separates the two kinds of link, so unlinking an adoptive parent does not
        // pick the birth family.
        q.setParam(QStringLiteral("T"), adoptive ? 2 : 1);
        q.open();
        if (!q.isEmpty()) {
            // With several matching families the one with the lowest FAM_ID is used.
            q.first();
            fam = q.fieldByName(QStringLiteral("FAM_ID")).asInteger();
            other = q.fieldByName(father ? QStringLiteral("PERS2_ID") : QStringLiteral("PERS1_ID")).asInteger();
        }
        // Without such a family there is nothing to write, and qryPersAll stays open.
        if (fam <= 0)
            return UnlinkResult::Done;
        // The second question only makes sense when a partner remains. Yes keeps that partner as a
        // parent of C; No takes C out of the family altogether.
        if (other >= 1) {
            const LocRes question = father ? (adoptive ? sWarnAdopMother : sWarnMother)
                                           : (adoptive ? sWarnAdopFather : sWarnFather);
            otherIsParent = ask(formatText(GetUIString(question), {name(other), currentName}));
        }
    }

    try {
        db::Transaction t(db);
        // col holds the parent being unlinked and otherCol the one who stays. For a mother row
        // (role 1) these are PERS2_ID and PERS1_ID.
        const QString col = father ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID");
        const QString otherCol = father ? QStringLiteral("PERS2_ID") : QStringLiteral("PERS1_ID");
        auto dropLink = [&] {
            db.exec(QStringLiteral("DELETE FROM CHILD WHERE FAM_ID = ? AND PERS_ID = ?"), {{{}, fam}, {{}, c}});
        };
        if (parent && other < 1) {
            // No other partner: C leaves; an emptied family goes.
            dropLink();
            // Counted after the link is gone, so 0 means C was the last child.
            if (childCount(fam) == 0)
                deleteFam(fam);
        } else if (parent && !otherIsParent) {
            // The family row stays even if C was its only child, because it still records a
            // partner.
            dropLink();
        } else if (parent && adoptive) {
            // The adoptive parent leaves the family, for every child in it.
            db.exec(QStringLiteral("UPDATE FAM SET ") + col + QStringLiteral(" = NULL WHERE FAM_ID = ?"), {{{}, fam}});
        } else if (parent) {
            // Brothers and sisters decide the method: the parent's column is shared by all
            // children of the family, so it may be cleared only when C is alone. Say family 10 has
            // father 3, mother 4 and two children. Unlinking the father from one moves that child
            // to a family with mother 4 and no PERS1_ID, while the other child keeps both parents
            // in family 10.
            const int others = db.scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ? AND PERS_ID <> ?"),
                                         {{{}, fam}, {{}, c}})
                                   .toInt();
            // The other parent's family without a partner, if there is one.
            const QVariant g0 = db.scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE ") + otherCol
                                              + QStringLiteral(" = ? AND ") + col + QStringLiteral(" IS NULL ORDER BY FAM_ID LIMIT 1"),
                                          {{{}, other}});
            int g = toInt(g0);
            if (others == 0) {
                if (g <= 0) {
                    // C is the only child and no single-parent family exists, so this family
                    // becomes one by losing the column; C's link needs no change.
                    db.exec(QStringLiteral("UPDATE FAM SET ") + col + QStringLiteral(" = NULL WHERE FAM_ID = ?"), {{{}, fam}});
                } else {
                    // The link moves before the delete, so the old family has no children left
                    // when deleteFam runs.
                    db.exec(QStringLiteral("UPDATE CHILD SET FAM_ID = ? WHERE FAM_ID = ? AND PERS_ID = ?"),
                            {{{}, g}, {{}, fam}, {{}, c}});
                    deleteFam(fam);
                }
            } else {
                if (g <= 0) {
                    db.exec(QStringLiteral("INSERT INTO FAM (") + otherCol + QStringLiteral(", TYPE_ID, CREATE_DATE) VALUES (?, 1, now())"),
                            {{{}, other}});
                    // The key is read before the FAM_HIST insert, so that insert cannot stand
                    // between the new family and its key.
                    g = lastInsertedKey(db, QStringLiteral("FAM"), QStringLiteral("FAM_ID"));
                    db.exec(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
                            {{{}, g}});
                }
                // g is now either the family found or the one just created; the old family keeps
                // its partners and other children.
                db.exec(QStringLiteral("UPDATE CHILD SET FAM_ID = ? WHERE FAM_ID = ? AND PERS_ID = ?"),
                        {{{}, g}, {{}, fam}, {{}, c}});
            }
        } else if (row.roleId == 5 || row.roleId == 31 || row.roleId == 32) {
            // For these roles persParentId is a CHILD_ID. The family has to be read first, since
            // the delete removes the only row that leads to it.
            const int f = toInt(db.scalar(QStringLiteral("SELECT FAM_ID FROM CHILD WHERE CHILD_ID = ?"), {{{}, row.persParentId}}));
            db.exec(QStringLiteral("DELETE FROM CHILD WHERE CHILD_ID = ?"), {{{}, row.persParentId}});
            if (f > 0 && childCount(f) == 0) {
                const int p1 = toInt(db.scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, f}}));
                const int p2 = toInt(db.scalar(QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, f}}));
                // A childless family with both partners still records the couple and stays; with
                // one partner or none it joins nobody and goes.
                if (p1 < 1 || p2 < 1)
                    deleteFam(f);
            }
        } else {
            // Partners: the family of the two; it stays with its children.
            const bool husband = row.roleId == 3;
            // Role 3 means the row shows the husband, otherwise the wife; persParentId is the
            // other partner. With role 3, persId 8 and persParentId 5, the search is for PERS1_ID
            // 8 and PERS2_ID 5.
            const int man = husband ? row.persId : row.persParentId;
            const int woman = husband ? row.persParentId : row.persId;
            const int f = toInt(db.scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ? AND PERS2_ID = ? ORDER BY FAM_ID LIMIT 1"),
                                          {{{}, man}, {{}, woman}}));
            if (f > 0) {
                // With children only the unlinked partner's column is cleared, so they keep their
                // link to the other parent.
                if (childCount(f) > 0)
                    db.exec(QStringLiteral("UPDATE FAM SET ") + (husband ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID"))
                                + QStringLiteral(" = NULL WHERE FAM_ID = ?"),
                            {{{}, f}});
                else
                    deleteFam(f);
            }
        }
        t.commit();
    } catch (const ReportedError&) {
        // Caught ahead of the general handler, which would show a message of its own.
        return UnlinkResult::Failed;
    } catch (const std::exception& e) {
        ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
        return UnlinkResult::Failed;
    }
    dm.qryPersAll->close();
    return UnlinkResult::Done;
}

UnlinkResult UnlinkFamChild(TdmMain& dm, int childId, const std::function<bool(const QString&)>& ask)
{
    db::Connection& db = dm.ADOConnection;
    db::Statement st(db, QStringLiteral("SELECT C.PERS_ID, C.TYPE_ID, P.SEX, P.DISPLAY_NAME FROM CHILD AS C LEFT OUTER "
                                        "JOIN PERS AS P ON P.PERS_ID = C.PERS_ID WHERE C.CHILD_ID = ?"));
    st.bind(1, childId);
    // The CHILD row no longer exists, so no question is asked.
    if (!st.step())
        return UnlinkResult::NotAllowed;
    const int pers = static_cast<int>(st.int64(0));
    const int type = static_cast<int>(st.int64(1));
    // Any sex other than F, null included, gets the son's word.
    const bool female = st.text(2).trimmed() == QStringLiteral("F");
    const QString name = st.text(3);
    // The values are copied out first, and the read is ended before the question and the
    // transaction.
    st.reset();
    const LocRes word = female ? (type == 1 ? sDaughter : sAdopDaughter2) : (type == 1 ? sSon2 : sAdopSon2);
    if (!ask(formatText(GetUIString(sWarnUnlink), {GetUIString(word), name})))
        return UnlinkResult::Cancelled;
    try {
        db::Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM CHILD WHERE CHILD_ID = ?"), {{{}, childId}});
        // Type 1 clears the birth event and type 2 the adoption event, with -1 for both parents;
        // another type loses only its link. This runs before the commit, so a failure here also
        // brings the link back.
        if (type == 1)
            SetBirthEventParents(pers, -1, -1);
        else if (type == 2)
            SetAdoptionEventParents(pers, -1, -1);
        t.commit();
    } catch (const std::exception& e) {
        ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
        return UnlinkResult::Failed;
    }
    dm.qryPersAll->close();
    return UnlinkResult::Done;
}

} // namespace kl
