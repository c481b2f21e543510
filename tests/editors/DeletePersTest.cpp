#include "RelationTestBase.h"

#include "common/report/TfmTrace.h"
#include "editors/DeleteRecords.h"
#include "editors/person/DeletePers.h"

namespace kl::test {

class DeletePersTest : public RelationTest {
public:
    int event(int type, QVariant p1, QVariant p2)
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2) VALUES (?, ?, ?)"), {{{}, type}, {{}, p1}, {{}, p2}});
        const int id = static_cast<int>(conn().lastInsertId());
        exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 1, ?)"), {{{}, id}, {{}, p1}});
        return id;
    }
    bool exists(const QString& table, const QString& key, int id)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, key), {{{}, id}}).toInt() > 0;
    }
    QVariant col(const QString& sql, int id) { return scalar(sql, {{{}, id}}); }
};

TEST_F(DeletePersTest, EventsKeepTheOtherParticipant)
{
    const int man = person(QStringLiteral("Иван"), QStringLiteral("M"));
    const int other = person(QStringLiteral("Пётр"), QStringLiteral("M"));
    const int shared = event(10, man, other);     // first of two: kept, PERS_ID null
    const int alone = event(10, QVariant(), man); // second of one: deleted
    const int own = event(67, man, QVariant());   // only his: deleted
    ASSERT_TRUE(DeletePers(man, true));
    EXPECT_TRUE(exists(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"), shared));
    EXPECT_TRUE(col(QStringLiteral("SELECT PERS_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), shared).isNull());
    EXPECT_FALSE(exists(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"), alone));
    EXPECT_FALSE(exists(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"), own));
    EXPECT_FALSE(exists(QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("PERS_ID"), man));
    EXPECT_FALSE(exists(QStringLiteral("PERS"), QStringLiteral("PERS_ID"), man));
}

TEST_F(DeletePersTest, FamiliesByPartnerColumn)
{
    struct Case {
        const char* name;
        const char* sex;
        bool first;     // the person in PERS1_ID
        bool partner;   // the other partner exists
        bool children;
        bool famKept;
    };
    const Case cases[] = {
        {"woman, childless only family", "F", false, true, false, false},
        {"woman, family with children", "F", false, true, true, true},
        {"last partner, family with children", "M", true, false, true, true},
        {"last partner, childless", "M", true, false, false, false},
        {"sex N as first, childless", "N", true, true, false, false},
        {"sex N as first, with children", "N", true, true, true, true},
        {"man in the wife's column", "M", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int p = person(QStringLiteral("P"), QString::fromLatin1(c.sex));
        const QVariant other = c.partner ? QVariant(person(QStringLiteral("O"), QStringLiteral("M"))) : QVariant();
        const int fam = c.first ? addFamily(p, other) : addFamily(other, p);
        int kid = 0;
        if (c.children)
            addChild(fam, kid = person(QStringLiteral("K"), QStringLiteral("M")));
        const int wedding = event(83, c.first ? QVariant(p) : other, c.first ? other : QVariant(p));
        ASSERT_TRUE(DeletePers(p, true));
        EXPECT_EQ(exists(QStringLiteral("FAM"), QStringLiteral("FAM_ID"), fam), c.famKept);
        if (c.famKept) {
            EXPECT_TRUE(col(c.first ? QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?") : QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), fam).isNull());
            EXPECT_EQ(col(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), fam).toInt(), 1);
        } else {
            EXPECT_EQ(col(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), fam).toInt(), 0);
        }
        // Couple events go with either partner, whatever the sex.
        EXPECT_FALSE(exists(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"), wedding));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE PERS1_ID = ? OR PERS2_ID = ?"), {{{}, p}, {{}, p}}).toInt(), 0);
    }
}

TEST_F(DeletePersTest, EverythingThatHangsOnThePersonGoes)
{
    const int p = person(QStringLiteral("Иван"), QStringLiteral("M"));
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, X'FFD8')"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, SURN) VALUES (?, 'Другой')"), {{{}, p}});
    const int name = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PERS_NAME_SOUR (PERS_NAME_ID, SOUR_ID) VALUES (?, 1)"), {{{}, name}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 1, 'x')"), {{{}, p}});
    const int fact = static_cast<int>(conn().lastInsertId());
    for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
        exec(QStringLiteral("INSERT INTO %1 (PERS_FACT_ID) VALUES (?)").arg(QString::fromLatin1(t)), {{{}, fact}});
    for (const char* t : {"PERS_SOUR", "PERS_DOC", "PERS_HIST", "FAV_PERS", "TREE_BACK_INFO"})
        exec(QStringLiteral("INSERT INTO %1 (PERS_ID) VALUES (?)").arg(QString::fromLatin1(t)), {{{}, p}});
    // His own place as a child in his parents' family goes too (the family stays with its partners).
    const int parents = addFamily(person(QStringLiteral("Отец"), QStringLiteral("M")), person(QStringLiteral("Мать"), QStringLiteral("F")));
    addChild(parents, p);
    ASSERT_TRUE(DeletePers(p, true));
    EXPECT_EQ(count(QStringLiteral("CHILD")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = ?"), {{{}, parents}}).toInt(), 1);
    for (const char* t : {"PERS_AVAT", "PERS_NAME", "PERS_NAME_SOUR", "PERS_FACT", "PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR",
                          "PERS_SOUR", "PERS_DOC", "PERS_HIST", "FAV_PERS", "TREE_BACK_INFO"})
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
}

TEST_F(DeletePersTest, FailedFamilyDeleteUndoesEverythingWithOneReport)
{
    const int man = person(QStringLiteral("Иван"), QStringLiteral("M"));
    const int fam = addFamily(man, QVariant());
    // His place as a child comes back with the rest when his childless family fails to go.
    addChild(addFamily(person(QStringLiteral("Отец"), QStringLiteral("M")), QVariant()), man);
    exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID) VALUES (?)"), {{{}, man}});
    exec(QStringLiteral("CREATE TRIGGER no_fam_delete BEFORE DELETE ON FAM BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    const qint64 persons = count(QStringLiteral("PERS"));
    int shown = 0;
    modals.push([&shown](QDialog& d) {
        shown += qobject_cast<TfmTrace*>(&d) != nullptr;
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(DeletePers(man, true));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(count(QStringLiteral("PERS")), persons);
    EXPECT_EQ(count(QStringLiteral("PERS_HIST")), 1);
    EXPECT_EQ(count(QStringLiteral("CHILD")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt(), man);
}

} // namespace kl::test

namespace kl::test {

// The dates a deleted person, family or event named go with it, but a date
// another row still names (a birth shared by the person and the birth event,
// an event the other partner keeps) stays.
TEST_F(DeletePersTest, DatesGoWithWhatNamedThemAndNoOtherRow)
{
    auto date = [this](int year) {
        exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (0, 1, 1, -1, -1, ?, ?)"),
             {{{}, year}, {{}, QString::number(year)}});
        return static_cast<int>(conn().lastInsertId());
    };
    auto dateExists = [this](int id) { return exists(QStringLiteral("DATES"), QStringLiteral("DATE_ID"), id); };

    const int man = person(QStringLiteral("Иван"), QStringLiteral("M"));
    const int wife = person(QStringLiteral("Анна"), QStringLiteral("F"));
    const int other = person(QStringLiteral("Пётр"), QStringLiteral("M"));
    const int birth = date(1850), death = date(1910), fact = date(1880), sharedDate = date(1875), docDate = date(1890),
              marriage = date(1872), divorce = date(1899);
    exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, DEAD_DATE_ID = ? WHERE PERS_ID = ?"),
         {{{}, birth}, {{}, death}, {{}, man}});
    // The birth event holds the same row as the person's birth.
    const int born = event(67, man, QVariant());
    exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, birth}, {{}, born}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, DATE_ID) VALUES (?, 1, ?)"), {{{}, man}, {{}, fact}});
    // An event he shares with another person keeps its date.
    const int shared = event(10, man, other);
    exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, sharedDate}, {{}, shared}});
    // A document of the same day names its own row.
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, DATE_ID) VALUES ('Letter', ?)"), {{{}, docDate}});
    // A childless family goes with its dates.
    const int fam = addFamily(man, wife);
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, DATE_RAZ_ID = ? WHERE FAM_ID = ?"),
         {{{}, marriage}, {{}, divorce}, {{}, fam}});
    const int wedding = event(83, man, wife);
    exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, marriage}, {{}, wedding}});

    ASSERT_TRUE(DeletePers(man, true));
    EXPECT_FALSE(dateExists(birth));
    EXPECT_FALSE(dateExists(death));
    EXPECT_FALSE(dateExists(fact));
    EXPECT_FALSE(dateExists(marriage));
    EXPECT_FALSE(dateExists(divorce));
    EXPECT_TRUE(dateExists(sharedDate));
    EXPECT_TRUE(dateExists(docDate));

    // Deleting the one event of a person whose birth it shares keeps the birth.
    const int child = person(QStringLiteral("Сын"), QStringLiteral("M"));
    const int childBirth = date(1900);
    exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, childBirth}, {{}, child}});
    const int childBorn = event(67, child, QVariant());
    exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, childBirth}, {{}, childBorn}});
    ASSERT_TRUE(DeleteEvenPers(childBorn, true));
    EXPECT_TRUE(dateExists(childBirth));
    // A death event takes the person's death date with it.
    const int childDeath = date(1950);
    exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = ?, IS_LIFE = 0 WHERE PERS_ID = ?"), {{{}, childDeath}, {{}, child}});
    const int died = event(69, child, QVariant());
    exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, childDeath}, {{}, died}});
    ASSERT_TRUE(DeleteEvenPers(died, true));
    EXPECT_FALSE(dateExists(childDeath));
}

} // namespace kl::test
