#include "database/panels/Portraits.h"

#include "platform/ui/Dialogs.h"
#include "support/DmTestProject.h"

namespace kl::test {

namespace {

class Portraits : public DmTestProject {
protected:
    QByteArray main(int p)
    {
        return scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).toByteArray();
    }
    QByteArray avat(int id)
    {
        return scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, id}}).toByteArray();
    }
    int addAvat(int p, const QByteArray& b)
    {
        exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p}, {{}, b}});
        return static_cast<int>(conn().lastInsertId());
    }
    ui::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(Portraits, SwapBackAndForthKeepsEveryByte)
{
    const int p = addPerson(QStringLiteral("P"));
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, QByteArray("first")}, {{}, p}});
    const int second = addAvat(p, QByteArray("second"));
    ASSERT_TRUE(SwapPortrait(*dm, p, second));
    EXPECT_EQ(main(p), QByteArray("second"));
    EXPECT_EQ(avat(second), QByteArray("first"));
    ASSERT_TRUE(SwapPortrait(*dm, p, second));
    EXPECT_EQ(main(p), QByteArray("first"));
    EXPECT_EQ(avat(second), QByteArray("second"));

    // The second write fails: nothing changes, one report.
    exec(QStringLiteral("CREATE TRIGGER NO_MAIN BEFORE UPDATE OF IMAGE_FOTO ON PERS BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(SwapPortrait(*dm, p, second));
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(main(p), QByteArray("first"));
    EXPECT_EQ(avat(second), QByteArray("second"));
}

TEST_F(Portraits, StoreAndDeletePromote)
{
    const int p = addPerson(QStringLiteral("P"));
    ASSERT_TRUE(StorePortrait(*dm, p, QByteArray("one")));
    ASSERT_TRUE(StorePortrait(*dm, p, QByteArray("two")));
    EXPECT_EQ(main(p), QByteArray("two"));
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 1);
    const int later = addAvat(p, QByteArray("three"));
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    EXPECT_EQ(main(p), QByteArray("one")); // the first further portrait by key
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 1);
    EXPECT_EQ(avat(later), QByteArray("three"));
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).isNull());
    EXPECT_TRUE(StorePortrait(*dm, p, QByteArray()));
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 0);
}

} // namespace kl::test
