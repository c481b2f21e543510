#include "database/panels/Favourites.h"

#include "platform/db/Statement.h"
#include "support/DmTestProject.h"

namespace kl::test {

namespace {

class Favourites : public DmTestProject {
protected:
    // Rows as "FAV_ID:PARENT_ID:name-or-person:SORT_NO" in FAV_ID order.
    QStringList rows()
    {
        QStringList out;
        db::Statement st(conn(), QStringLiteral("SELECT FAV_ID, PARENT_ID, FAV_NAME, PERS_ID, SORT_NO FROM FAV_PERS ORDER BY FAV_ID"));
        while (st.step())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(st.int64(0))
                       .arg(st.int64(1))
                       .arg(st.isNull(3) ? st.text(2) : QStringLiteral("P") + QString::number(st.int64(3)))
                       .arg(st.isNull(4) ? QStringLiteral("-") : QString::number(st.real(4)));
        return out;
    }
    int mark(int pers)
    {
        return scalar(QStringLiteral("SELECT FAVORITE FROM PERS WHERE PERS_ID = ?"), {{{}, pers}}).toInt();
    }
};

} // namespace

TEST_F(Favourites, FoldersDropsAndToggles)
{
    const int p = addPerson(QStringLiteral("P"));
    const int q = addPerson(QStringLiteral("Q"));
    const int a = AddFavFolder(*dm, FavKind::Pers, -1, QStringLiteral("Ancestors"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("%1:-1:Ancestors:1").arg(a)});
    // A grid drop into the folder: numbered after all, marked; a second drop adds nothing.
    EXPECT_TRUE(DropRecordOnFav(*dm, FavKind::Pers, p, a));
    EXPECT_FALSE(DropRecordOnFav(*dm, FavKind::Pers, p, a));
    EXPECT_EQ(rows().value(1), QStringLiteral("%1:%2:P%3:2").arg(a + 1).arg(a).arg(p));
    EXPECT_EQ(mark(p), 1);
    // The ribbon toggle removes every entry and the mark, then adds one back.
    EXPECT_FALSE(ToggleFavorite(*dm, FavKind::Pers, p, -1));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(mark(p), 0);
    EXPECT_TRUE(ToggleFavorite(*dm, FavKind::Pers, q, a));
    EXPECT_EQ(mark(q), 1);
    EXPECT_EQ(rows().value(1), QStringLiteral("%1:%2:P%3:-").arg(a + 2).arg(a).arg(q));
    // "'); DROP TABLE PERS;--" is only a folder name.
    AddFavFolder(*dm, FavKind::Pers, -1, QStringLiteral("'); DROP TABLE PERS;--"));
    EXPECT_EQ(count(QStringLiteral("PERS")), 2);
}

TEST_F(Favourites, MovesAndDeletes)
{
    const int p = addPerson(QStringLiteral("P"));
    const int q = addPerson(QStringLiteral("Q"));
    const int a = AddFavFolder(*dm, FavKind::Pers, -1, QStringLiteral("A"));   // 1
    const int b = AddFavFolder(*dm, FavKind::Pers, a, QStringLiteral("B"));    // 2, in A
    DropRecordOnFav(*dm, FavKind::Pers, p, b);                                 // 3, in B
    DropRecordOnFav(*dm, FavKind::Pers, q, a);                                 // 4, in A
    const int entryP = a + 2, entryQ = a + 3;
    // Onto an entry, itself, or into its own subtree: refused.
    EXPECT_FALSE(MoveFavNode(*dm, FavKind::Pers, b, entryQ, DropPosition::OnItem));
    EXPECT_FALSE(MoveFavNode(*dm, FavKind::Pers, a, b, DropPosition::OnItem));
    EXPECT_FALSE(MoveFavNode(*dm, FavKind::Pers, a, a, DropPosition::Above));
    // Above the row numbered 1: 0.5, then 1..n with the moved entry first.
    EXPECT_TRUE(MoveFavNode(*dm, FavKind::Pers, entryQ, a, DropPosition::Above));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("%1:-1:A:2").arg(a), QStringLiteral("%1:%2:B:3").arg(b).arg(a),
                                   QStringLiteral("%1:%2:P%3:4").arg(entryP).arg(b).arg(p),
                                   QStringLiteral("%1:-1:P%2:1").arg(entryQ).arg(q)}));
    // Onto a folder: into it, numbers kept.
    EXPECT_TRUE(MoveFavNode(*dm, FavKind::Pers, entryQ, b, DropPosition::OnItem));
    EXPECT_EQ(rows().value(3), QStringLiteral("%1:%2:P%3:1").arg(entryQ).arg(b).arg(q));

    // P also has an entry elsewhere; deleting A takes B and both entries: Q
    // loses the mark, P keeps it.
    exec(QStringLiteral("INSERT INTO FAV_PERS (PARENT_ID, FAV_NAME, SORT_NO) VALUES (-1, 'Other', 8)"));
    const int elsewhere = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO FAV_PERS (PARENT_ID, PERS_ID, SORT_NO) VALUES (?, ?, 9)"), {{{}, elsewhere}, {{}, p}});
    EXPECT_TRUE(DeleteFavNode(*dm, FavKind::Pers, a));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(mark(q), 0);
    EXPECT_EQ(mark(p), 1);
}

} // namespace kl::test
