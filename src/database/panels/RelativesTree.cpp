/*
 * Builds the relatives panel for one person as a flat list of nodes linked by ID and PARENT_ID,
 * together with the captions and keys of its create commands, and loads such a list into dxFamily.
 * BuildRelativesTree runs a Builder, which adds ancestors, siblings and then partners with their
 * children, all numbered from one counter. Each group reads its rows through RelationRows, which
 * borrows a query from a pool attached to the connection, lets a RelationIndex pick the matching
 * rows, and returns the query when it goes out of scope.
 */
#include "database/panels/RelativesTree.h"
#include "common/names/KinshipWords.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DatasetTexts.h"
#include "database/datasets/RelationIndex.h"
#include "platform/db/Query.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace kl {

namespace {

QString S(LocRes key)
{
    return GetUIString(key);
}

QString bracket(const QString& text)
{
    return QStringLiteral("[%1]").arg(text);
}

// The relationship filters' queries, kept with the project's connection: the
// panel asks the same few texts for every person shown, and describing and
// preparing them again at each move of the cursor cost more than the rows.
// A query is lent to one walk at a time, so walks may nest.
class RelationQueries {
public:
    // The pool is made on first use and then lives as long as the connection keeps the attachment.
    // The returned reference is good only that long, so no walk may outlast it.
    static RelationQueries& of(db::Connection& connection)
    {
        static const QString key = QStringLiteral("RelativesTree.queries");
        // The cast is unchecked, so this key must not be used for an attachment of another type.
        auto pool = std::static_pointer_cast<RelationQueries>(connection.attachment(key));
        if (!pool) {
            pool = std::make_shared<RelationQueries>();
            connection.setAttachment(key, pool);
        }
        return *pool;
    }
    // A lent query leaves the idle list, so a nested walk with the same text gets a different one.
    // The borrower must hand it back under the very text it was taken with.
    std::unique_ptr<db::Query> take(db::Connection& connection, const QString& sql)
    {
        std::vector<std::unique_ptr<db::Query>>& idle = idle_[sql];
        if (idle.empty()) {
            auto q = std::make_unique<db::Query>(&connection);
            q->setSql(sql);
            return q;
        }
        std::unique_ptr<db::Query> q = std::move(idle.back());
        idle.pop_back();
        return q;
    }
    void giveBack(const QString& sql, std::unique_ptr<db::Query> q)
    {
        q->close(); // its rows are not kept; its prepared statement is
        idle_[sql].push_back(std::move(q));
    }

private:
    // Holds only idle queries, keyed by their exact SQL text; lent ones belong to their walk.
    std::unordered_map<QString, std::vector<std::unique_ptr<db::Query>>> idle_;
};

// Walks the rows of one relationship filter. Only the families that can
// answer the question are read (through the indexes of CHILD and FAM), and
// the filter of qryPersAll picks the rows among them, so that a person's
// relatives cost what they are, not a read of the whole project.
class RelationRows {
public:
    // Narrowing happens twice: the SQL condition limits which families are read, then the index
    // applies the whole filter to the fetched rows. The walk starts on the first matching row, so
    // callers test eof() before reading.
    RelationRows(TdmMain& dm, const QString& mode, int id, const QString& sex = {}, int excludeFam = 0,
                 const QStringList& fams = {})
        : pool_(RelationQueries::of(dm.ADOConnection))
    {
        datasets::RelationFilter f;
        f.mode = mode;
        f.id = id;
        f.sex = sex;
        f.excludeFamId = excludeFam;
        f.famList = fams;
        // The condition depends on the mode and sex but not on the person, whose id is a
        // parameter. That keeps the number of distinct texts small and lets the pool serve one
        // person after another.
        sql_ = datasets::relationRowsText(condition(f));
        q_ = pool_.take(dm.ADOConnection, sql_);
        q_->setParam(QStringLiteral("ID"), id);
        // Only this mode's condition contains :FAMS.
        if (mode == QLatin1String("GET_BROTHERSISTER"))
            q_->setParam(QStringLiteral("FAMS"), familyKeys(fams));
        q_->open();
        // The index is built from the opened query's rows, so it has to come after open().
        datasets::RelationIndex index;
        index.sync(*q_);
        if (const auto rows = index.rows(f)) {
            rows_ = *rows;
        } else {
            // When the index offers no selection for the filter, all fetched rows are walked in
            // stored order.
            rows_.resize(static_cast<size_t>(q_->storedRowCount()));
            for (size_t r = 0; r < rows_.size(); ++r)
                rows_[r] = static_cast<int>(r);
        }
    }
    // Returning the query closes it, so values must be copied into nodes while the walk is alive.
    // Copying the object is ruled out, as each walk must return its own query once.
    ~RelationRows() { pool_.giveBack(sql_, std::move(q_)); }
    RelationRows(const RelationRows&) = delete;
    RelationRows& operator=(const RelationRows&) = delete;
    // The readers below do not check the position; reading at the end would index past rows_.
    bool eof() const { return pos_ >= rows_.size(); }
    void next() { ++pos_; }
    // NULL and a column that does not exist both read as 0; isNull tells a NULL from a stored 0.
    int i(const char* field) const { return value(field).toInt(); }
    bool isNull(const char* field) const { return value(field).isNull(); }
    QString s(const char* field) const { return value(field).toString(); }
    QVariant v(const char* field) const { return value(field); }

private:
    // The families a filter can pass; ids of the family list are written back
    // only when they are exact decimal keys.
    static QString condition(const datasets::RelationFilter& f)
    {
        const QString& m = f.mode;
        if (m == QLatin1String("GET_PARENTS") || m == QLatin1String("GET_ADOPPARENTS")
            || m == QLatin1String("GET_PARENTSALL"))
            return QStringLiteral("F.FAM_ID IN (SELECT FAM_ID FROM CHILD WHERE PERS_ID = :ID)");
        if (m == QLatin1String("GET_BROTHERSISTER"))
            return QStringLiteral("F.FAM_ID IN (SELECT value FROM json_each(:FAMS))");
        if (m == QLatin1String("GET_BROTHERSISTER_FATHER"))
            return QStringLiteral("F.PERS1_ID = :ID");
        if (m == QLatin1String("GET_BROTHERSISTER_MOTHER"))
            return QStringLiteral("F.PERS2_ID = :ID");
        if (m == QLatin1String("GET_CHILDS") && f.sex == QLatin1String("M"))
            return QStringLiteral("F.PERS1_ID = :ID");
        if (m == QLatin1String("GET_CHILDS") && f.sex == QLatin1String("F"))
            return QStringLiteral("F.PERS2_ID = :ID");
        // An unknown mode, or children asked for with a sex other than M or F, matches nothing.
        return QStringLiteral("0 = 1");
    }

    // The family list as a JSON array of exact decimal keys; anything else
    // in the list is no family.
    static QString familyKeys(const QStringList& fams)
    {
        QStringList keys;
        for (const QString& entry : fams) {
            bool ok = false;
            const int fam = entry.toInt(&ok);
            // The number is written back and compared, so "7" passes while "07" and "+7" are
            // dropped although they parse. The list 3, 07, x becomes [3], and an empty list
            // becomes [], which names no family.
            if (ok && QString::number(fam) == entry)
                keys << entry;
        }
        return QLatin1Char('[') + keys.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    QVariant value(const char* field) const
    {
        const int column = q_->fieldIndex(QString::fromLatin1(field));
        // A missing column gives a null value and no error.
        return column < 0 ? QVariant() : q_->valueAt(rows_[pos_], column);
    }

    RelationQueries& pool_;
    // Must stay unchanged after construction, because the destructor files the query under it.
    QString sql_;
    std::unique_ptr<db::Query> q_;
    // Stored row numbers of the query; pos_ counts within this list, not within the query.
    std::vector<int> rows_;
    size_t pos_ = 0;
};

// Serves one person and one run. The sex is trimmed once here, so later tests compare it with
// plain "M" and "F".
class Builder {
public:
    Builder(TdmMain& dm, int persId, QString sex)
        : dm_(dm), p_(persId), sex_(std::move(sex).trimmed())
    {
    }

    // The order of the three calls fixes both the order of the nodes and their IDs. The result is
    // moved out, so a second run would not start from a clean state.
    RelativesTree run()
    {
        ancestors();
        siblings();
        partners();
        return std::move(tree_);
    }

private:
    // Gives the node the next ID, starting at 1; a parent of -1 puts it at the top level. The
    // reference points into the node list, and a further append may move the elements, so callers
    // finish with it and copy its ID first.
    RelativeNode& append(int parent, int role, const QString& caption)
    {
        RelativeNode n;
        n.ID = counter_++;
        n.PARENT_ID = parent;
        n.ROLE_ID = role;
        n.ROLE_NAME = caption;
        tree_.nodes.push_back(n);
        return tree_.nodes.back();
    }

    // A partner of a qryPersAll row ("P1_"/"P2_" columns).
    void fillPartner(RelativeNode& n, const RelationRows& r, bool man)
    {
        n.PERS_ID = r.i(man ? "PERS1_ID" : "PERS2_ID");
        n.PERS_NAME = r.s(man ? "P1_NAME" : "P2_NAME");
        n.BIRTH_DATE_ID = r.i(man ? "P1_BIRTH_DATE_ID" : "P2_BIRTH_DATE_ID");
        n.BIRTH_PLACE_ID = r.i(man ? "P1_BIRTH_PLACE_ID" : "P2_BIRTH_PLACE_ID");
        n.NOTES = r.s(man ? "P1_NOTES" : "P2_NOTES");
        n.IS_LIFE = r.v(man ? "P1_IS_LIFE" : "P2_IS_LIFE");
    }

    // PERS_PARENT_ID receives CHILD_ID here, the key of the child link, whereas parent and partner
    // nodes store a person's key in it. Without `withPlace` the birth place keeps its default.
    void fillChild(RelativeNode& n, const RelationRows& r, bool withPlace)
    {
        n.PERS_NAME = r.s("C_NAME");
        n.PERS_ID = r.i("CPERS_ID");
        n.BIRTH_DATE_ID = r.i("C_BIRTH_DATE_ID");
        n.PERS_PARENT_ID = r.i("CHILD_ID");
        n.NOTES = r.s("C_NOTES");
        n.IS_LIFE = r.v("C_IS_LIFE");
        if (withPlace)
            n.BIRTH_PLACE_ID = r.i("C_BIRTH_PLACE_ID");
    }

    // Roles, captions and prompts for one generation. The prompts name the node when the person is
    // missing.
    struct PairKeys {
        int roleM, roleF;
        LocRes capM, capF, addM, addF;
    };

    // The parents pair of X under `parent`; returns the ids of the two nodes
    // (their PERS_ID, -1 when missing) and their node ids.
    struct PairResult {
        int manId = -1, womanId = -1, manNode = 0, womanNode = 0;
    };
    // Appends two nodes in every case, man first, so a missing parent shows as a bracketed prompt.
    // Only the first row of the parents' filter is used.
    PairResult parentsPair(int x, int parent, const PairKeys& k)
    {
        PairResult out;
        bool hasRow = false, man = false, woman = false;
        RelativeNode m, w;
        {
            // The block ends the walk before any node is added, so the query is back in the pool
            // when the next generation asks for the same text.
            RelationRows r(dm_, QStringLiteral("GET_PARENTS"), x);
            if (!r.eof()) {
                hasRow = true;
                // A parent counts as missing when the key is NULL and also when it is 0.
                man = !r.isNull("PERS1_ID") && r.i("PERS1_ID") != 0;
                woman = !r.isNull("PERS2_ID") && r.i("PERS2_ID") != 0;
                if (man)
                    fillPartner(m, r, true);
                if (woman)
                    fillPartner(w, r, false);
            }
        }
        (void)hasRow;
        RelativeNode& nm = append(parent, k.roleM, S(k.capM));
        if (man) {
            // The person was read into a scratch node; only the personal fields are copied, so the
            // ID, parent and role given by append survive.
            copyPerson(nm, m);
        } else {
            nm.PERS_NAME = bracket(S(k.addM));
        }
        // Set on prompts too, so that a node without a person still tells whose parent is missing.
        nm.PERS_PARENT_ID = x;
        out.manId = man ? nm.PERS_ID : -1;
        out.manNode = nm.ID;
        RelativeNode& nw = append(parent, k.roleF, S(k.capF));
        if (woman) {
            copyPerson(nw, w);
        } else {
            nw.PERS_NAME = bracket(S(k.addF));
        }
        nw.PERS_PARENT_ID = x;
        out.womanId = woman ? nw.PERS_ID : -1;
        out.womanNode = nw.ID;
        return out;
    }

    static void copyPerson(RelativeNode& to, const RelativeNode& from)
    {
        to.PERS_ID = from.PERS_ID;
        to.PERS_NAME = from.PERS_NAME;
        to.BIRTH_DATE_ID = from.BIRTH_DATE_ID;
        to.BIRTH_PLACE_ID = from.BIRTH_PLACE_ID;
        to.NOTES = from.NOTES;
        to.IS_LIFE = from.IS_LIFE;
    }

    // For a birth parent whose own parents are both known this adds 2 grandparents and 4
    // great-grandparents, prompts included. The adoptive side ends with the grandparents.
    void grandparents(int parentPersId, int parentNode, bool adoptive)
    {
        const PairKeys gp{12,
                          11,
                          adoptive ? sGrandFatherAdoptive : sGrandFather2,
                          adoptive ? sGrandMotherAdoptive : sGrandMother2,
                          sAddGrandFather,
                          sAddGrandMother};
        const PairResult g = parentsPair(parentPersId, parentNode, gp);
        if (adoptive)
            return;
        const PairKeys ggp{102, 101, sGreatgrandfather, sGreatgrandmother, sAddGreatgrandfather,
                           sAddGreatgrandmother};
        // A missing grandparent has the id -1 and gets no generation above.
        if (g.manId > 0)
            parentsPair(g.manId, g.manNode, ggp);
        if (g.womanId > 0)
            parentsPair(g.womanId, g.womanNode, ggp);
    }

    // Birth parents come first and always take the IDs 1 and 2, so the father's parents, when he
    // is known, start at 3. Adoptive parents follow at the top level.
    void ancestors()
    {
        const PairResult parents = parentsPair(p_, -1, {2, 1, sFather, sMother, sAddFather, sAddMother});
        tree_.commands.fatherMissing = parents.manId <= 0;
        tree_.commands.motherMissing = parents.womanId <= 0;
        if (parents.manId > 0)
            grandparents(parents.manId, parents.manNode, false);
        if (parents.womanId > 0)
            grandparents(parents.womanId, parents.womanNode, false);

        RelativeNode f, m;
        bool hasF = false, hasM = false;
        {
            // Unlike birth parents, a missing adoptive parent gets no prompt node; only the
            // command flag below records it.
            RelationRows r(dm_, QStringLiteral("GET_ADOPPARENTS"), p_);
            if (!r.eof()) {
                hasF = !r.isNull("PERS1_ID") && r.i("PERS1_ID") != 0;
                hasM = !r.isNull("PERS2_ID") && r.i("PERS2_ID") != 0;
                if (hasF)
                    fillPartner(f, r, true);
                if (hasM)
                    fillPartner(m, r, false);
            }
        }
        tree_.commands.adopFatherMissing = !hasF;
        tree_.commands.adopMotherMissing = !hasM;
        int fNode = 0, mNode = 0;
        // Both adoptive parents are added before either one's grandparents, hence the node IDs
        // kept in fNode and mNode.
        if (hasF) {
            RelativeNode& n = append(-1, 6, S(sFatherAdoptive));
            copyPerson(n, f);
            n.PERS_PARENT_ID = p_;
            fNode = n.ID;
        }
        if (hasM) {
            RelativeNode& n = append(-1, 7, S(sMotherAdoptive));
            copyPerson(n, m);
            n.PERS_PARENT_ID = p_;
            mNode = n.ID;
        }
        if (hasF)
            grandparents(f.PERS_ID, fNode, true);
        if (hasM)
            grandparents(m.PERS_ID, mNode, true);
    }

    static QString twin(const QString& caption, bool isTwin)
    {
        return isTwin ? QStringLiteral("%1-%2").arg(caption, S(sTwins)) : caption;
    }

    // Brother/sister caption; a sibling of unknown sex takes the male one.
    static QString siblingCaption(const QString& sex, LocRes male, LocRes female)
    {
        return S(sex.trimmed() == QStringLiteral("F") ? female : male);
    }

    // An id below 1 shows the "not defined" words in angle brackets. All four values go into one
    // arg() call, which Qt fills in a single pass, so a percent sign and digit inside a name are
    // not taken for a placeholder.
    QString parentEntryText(int father, const QString& fatherName, int mother, const QString& motherName) const
    {
        const QString f = father >= 1 ? fatherName : QStringLiteral("<%1>").arg(S(sNotDefinedMale));
        const QString m = mother >= 1 ? motherName : QStringLiteral("<%1>").arg(S(sNotDefinedFemale));
        return QStringLiteral("%1: %2 %3: %4").arg(S(sFather), f, S(sMother), m);
    }

    // First collects the person's families and their parents, then adds the children of those
    // families, then the children the same parents have in other families. All of them hang from
    // one group node.
    void siblings()
    {
        QStringList fams;
        struct Parents {
            int fam, father, mother;
        };
        std::vector<Parents> famParents;
        // Ends up with the person's C_TYPE_ID from the last family read; siblings are compared
        // with it below.
        int t = 1;
        {
            RelationRows r(dm_, QStringLiteral("GET_PARENTSALL"), p_);
            for (; !r.eof(); r.next()) {
                t = r.i("C_TYPE_ID");
                const int fam = r.i("FAM_ID");
                // Only families with link type 1 offer a new brother or sister. Family 12 gives
                // the names bnNewBrotherRibbon12 and bnNewSisterRibbon12, both with key 12.
                if (t == 1) {
                    const QString text = parentEntryText(r.i("PERS1_ID"), r.s("P1_NAME"), r.i("PERS2_ID"), r.s("P2_NAME"));
                    tree_.commands.brothers.push_back(
                        {QStringLiteral("bnNewBrotherRibbon%1").arg(fam), text, fam});
                    tree_.commands.sisters.push_back({QStringLiteral("bnNewSisterRibbon%1").arg(fam), text, fam});
                }
                fams << QString::number(fam);
                famParents.push_back({fam, r.i("PERS1_ID"), r.i("PERS2_ID")});
            }
        }
        if (fams.isEmpty())
            return;
        // The position is remembered so that the group node can be taken out again if it stays
        // empty.
        const size_t groupIndex = tree_.nodes.size();
        const int group = append(-1, 51, S(sBrothersSisters)).ID;
        bool any = false;
        {
            RelationRows r(dm_, QStringLiteral("GET_BROTHERSISTER"), p_, {}, 0, fams);
            for (; !r.eof(); r.next()) {
                const QString sex = r.s("SEX").trimmed();
                QString caption;
                // A sibling with the person's own link type gets the plain word, any other the
                // adoptive one. One sibling of the same type, twin or not, is enough to enable the
                // twins command.
                if (r.i("C_TYPE_ID") == t) {
                    caption = twin(siblingCaption(sex, sBrother, sSister), r.i("TWINS_ID") >= 1);
                    tree_.commands.twinsEnabled = true;
                } else {
                    caption = siblingCaption(sex, sAdoptiveBrother, sAdoptiveSister);
                }
                RelativeNode& n = append(group, 5, caption);
                fillChild(n, r, false);
                any = true;
            }
        }
        // Each family is taken twice, once through the father and once through the mother; an
        // unknown parent has no other families to look for.
        for (const Parents& fp : famParents) {
            for (int side = 0; side < 2; ++side) {
                const int parent = side == 0 ? fp.father : fp.mother;
                if (parent <= 0)
                    continue;
                // The family itself is excluded, because its children were added by the loop
                // above.
                RelationRows r(dm_, QString::fromLatin1(side == 0 ? "GET_BROTHERSISTER_FATHER" : "GET_BROTHERSISTER_MOTHER"),
                               parent, {}, fp.fam);
                for (; !r.eof(); r.next()) {
                    if (r.i("PERS_ID") <= 0)
                        continue;
                    const QString sex = r.s("SEX").trimmed();
                    // The half-sibling words need link type 1 on both sides, and the shared parent
                    // chooses between the two sets. In every other case the adoptive words are
                    // used.
                    const bool half = t == 1 && r.i("C_TYPE_ID") == 1;
                    const QString caption = !half ? siblingCaption(sex, sAdoptiveBrother, sAdoptiveSister)
                        : side == 0           ? siblingCaption(sex, sHalfBrother, sHalfSister)
                                              : siblingCaption(sex, sPreBrother, sPreSister);
                    RelativeNode& n = append(group, 5, caption);
                    fillChild(n, r, false);
                    any = true;
                }
            }
        }
        // With no sibling added the group is still the last node, so removing it shifts nothing.
        // Its ID is not reused, which leaves a gap in the numbering.
        if (!any)
            tree_.nodes.erase(tree_.nodes.begin() + static_cast<std::ptrdiff_t>(groupIndex));
    }

    // Walks the person's families and opens a partner node whenever the partner's key changes,
    // hanging the following children under it. It also fills the lists of create-child commands,
    // one entry per known partner and a last one without a partner.
    void partners()
    {
        RelativeCommands& c = tree_.commands;
        const bool woman = sex_ == QStringLiteral("F");
        const bool man = sex_ == QStringLiteral("M");
        // With an unknown sex the partner's side of a family cannot be chosen, so only the two
        // captions are set and no nodes are added.
        if (!woman && !man) {
            c.knownSex = false;
            c.newPartnerCaption = S(sAddHusband1);
            c.linkPartnerCaption = QStringLiteral("%1 %2").arg(S(sSelect), S(sHusb3));
            return;
        }
        c.knownSex = true;
        const QString word = S(woman ? sHusb2 : sWife2);
        c.newPartnerCaption = S(sCreate) + QLatin1Char(' ') + word;
        c.linkPartnerCaption = S(sSelect) + QLatin1Char(' ') + word;
        const int role = woman ? 3 : 4;
        // The partner sits on the opposite side of the family row: PERS1_ID for a woman, PERS2_ID
        // for a man.
        const char* idCol = woman ? "PERS1_ID" : "PERS2_ID";
        const QString childPrefix = S(woman ? sFather : sMother) + QStringLiteral(": ");
        const QString adopPrefix = S(woman ? sAdoptiveFather : sAdoptiveMother) + QStringLiteral(": ");
        const QString prompt = QStringLiteral("[%1%2]").arg(S(sCreate), QLatin1Char(' ') + word);

        RelationRows r(dm_, QStringLiteral("GET_CHILDS"), p_, sex_);
        // Without any family a single prompt node invites a first partner. The loop below then
        // does nothing, but the closing entries with key 0 are still added.
        if (r.eof()) {
            RelativeNode& n = append(-1, role, S(woman ? sHusb1 : sWife1));
            n.PERS_NAME = prompt;
            n.PERS_PARENT_ID = p_;
        }
        // Starts at -1 so that a first row without a partner, whose key reads as 0, still counts
        // as a change and opens a node.
        int previous = -1;
        int current = -1;
        for (; !r.eof(); r.next()) {
            const int partner = r.i(idCol);
            // Relies on a partner's rows standing together: the keys 7, 7, 0 give two nodes, while
            // 7, 9, 7 would give three.
            if (partner != previous) {
                const bool divorced = r.i("IS_RAZVOD") != 0;
                const QString caption = woman ? S(divorced ? sExHusb : sHusb1) : S(divorced ? sExWife : sWife1);
                RelativeNode& n = append(-1, role, caption);
                // A family without a partner shows the prompt as its name, yet its children are
                // still listed under it. It adds no command entries.
                if (r.isNull(idCol)) {
                    n.PERS_NAME = prompt;
                } else {
                    // The flag means the partner is the man, which holds exactly when the person
                    // is a woman.
                    fillPartner(n, r, woman);
                }
                n.PERS_PARENT_ID = p_;
                current = n.ID;
                previous = partner;
                c.childSubMenus = true;
                if (!r.isNull(idCol)) {
                    const QString name = n.PERS_NAME;
                    c.sons.push_back({QStringLiteral("bnNewSonRibbon%1").arg(partner), childPrefix + name, partner});
                    c.daughters.push_back({QStringLiteral("bnNewDauRibbon%1").arg(partner), childPrefix + name, partner});
                    c.adoptedSons.push_back(
                        {QStringLiteral("bnNewSonAdopRibbon%1").arg(partner), adopPrefix + name, partner});
                    c.adoptedDaughters.push_back(
                        {QStringLiteral("bnNewDauAdopRibbon%1").arg(partner), adopPrefix + name, partner});
                }
            }
            // A childless family comes as a row without a child and yields only its partner node.
            if (!r.isNull("CPERS_ID")) {
                const QString sex = r.s("SEX").trimmed();
                const std::optional<LocRes> tie = childTieWord(r.i("C_TYPE_ID"), sex);
                const bool isTwin = r.i("TWINS_ID") >= 1;
                const int childRole = sex == QStringLiteral("F") ? 32 : 31;
                // A tie word found for the link type replaces son or daughter, and the twin mark
                // is then left out. A child of unknown sex has its own caption but shares role 31
                // with sons.
                const QString caption = tie ? S(*tie)
                                        : twin(S(sex == QStringLiteral("F")   ? sDaughter1
                                                 : sex == QStringLiteral("M") ? sSon
                                                                              : sChild),
                                               isTwin);
                // `current` is the node opened last, so the child lands under the partner of its
                // own row.
                RelativeNode& n = append(current, childRole, caption);
                fillChild(n, r, true);
            }
        }
        // Key 0 stands for no known partner; these entries are added last and so close each list.
        c.sons.push_back({QStringLiteral("bnNewSonRibbon0"), childPrefix + S(sNoData), 0});
        c.daughters.push_back({QStringLiteral("bnNewDauRibbon0"), childPrefix + S(sNoData), 0});
        c.adoptedSons.push_back({QStringLiteral("bnNewSonAdopRibbon0"), adopPrefix + S(sNoData), 0});
        c.adoptedDaughters.push_back({QStringLiteral("bnNewDauAdopRibbon0"), adopPrefix + S(sNoData), 0});
    }

    TdmMain& dm_;
    int p_;
    QString sex_;
    int counter_ = 1;
    RelativesTree tree_;
};

} // namespace

// A fresh Builder per call means no numbering or commands carry over from the person shown before.
RelativesTree BuildRelativesTree(TdmMain& dm, int persId, const QString& sex)
{
    return Builder(dm, persId, sex).run();
}

void FillDxFamily(TdmMain& dm, const std::vector<RelativeNode>& nodes)
{
    // The table is opened on first use and emptied each time, so the nodes replace the former
    // ones.
    db::MemTable& t = dm.dxFamily;
    if (!t.isActive())
        t.open();
    t.disableControls();
    t.emptyTable();
    // Values are matched to the columns of dxFamily by position, so this order must change
    // together with the table's. The fixed -1 and the closing null have no counterpart in a node.
    for (const RelativeNode& n : nodes)
        t.appendRecord({n.ID, n.PARENT_ID, n.ROLE_ID, n.ROLE_NAME, n.PERS_NAME, n.PERS_ID, n.BIRTH_DATE_ID, -1,
                        n.PERS_PARENT_ID, n.BIRTH_PLACE_ID, n.IS_LIFE, n.NOTES, QVariant()});
    // Moves to the first row before the views are released, so they do not first show the last
    // record appended.
    t.first();
    t.enableControls();
}

} // namespace kl
