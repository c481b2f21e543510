/*
 * Checks how a person's portraits move between the main one, kept in PERS.IMAGE_FOTO, and the
 * further ones, kept as rows of PERS_AVAT. Swapping exchanges the bytes of the two, storing a new
 * main portrait pushes the old one into PERS_AVAT, and deleting the main one pulls a further one
 * up. The last test covers the file that a portrait is cut from when the document's own file is
 * gone.
 */
#include "database/panels/Portraits.h"

#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"

#include "platform/ui/Dialogs.h"
#include "support/DmTestProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl::test {

namespace {

class Portraits : public DmTestProject {
protected:
    // A NULL column and an empty one both come back as empty bytes here, so the test for a removed
    // portrait asks the database for NULL itself.
    QByteArray main(int p)
    {
        return scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).toByteArray();
    }
    QByteArray avat(int id)
    {
        return scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, id}}).toByteArray();
    }
    // Inserts the row directly, without StorePortrait, so the main portrait stays as it is. The
    // key must be read right after the insert, before another insert on the connection replaces
    // it.
    int addAvat(int p, const QByteArray& b)
    {
        exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p}, {{}, b}});
        return static_cast<int>(conn().lastInsertId());
    }
    // Queued answers stand in for the user, and asked() records the dialogs shown. It is not
    // passed to the calls under test; it only has to live as long as the test.
    ui::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(Portraits, SwapBackAndForthKeepsEveryByte)
{
    const int p = addPerson(QStringLiteral("P"));
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, QByteArray("first")}, {{}, p}});
    const int second = addAvat(p, QByteArray("second"));
    ASSERT_TRUE(SwapPortrait(*dm, p, second));
    // The bytes change places, not the rows: the key in second stays valid and now leads to the
    // former main portrait. That is why the same call again restores the start.
    EXPECT_EQ(main(p), QByteArray("second"));
    EXPECT_EQ(avat(second), QByteArray("first"));
    ASSERT_TRUE(SwapPortrait(*dm, p, second));
    EXPECT_EQ(main(p), QByteArray("first"));
    EXPECT_EQ(avat(second), QByteArray("second"));

    // The second write fails: nothing changes, one report.
    exec(QStringLiteral("CREATE TRIGGER NO_MAIN BEFORE UPDATE OF IMAGE_FOTO ON PERS BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    dialogs.answer(ui::Button::Ok);
    // The trigger refuses only the write to PERS, so the write to PERS_AVAT has already gone
    // through by then. The further portrait still reads "second" below only if that first write is
    // rolled back.
    EXPECT_FALSE(SwapPortrait(*dm, p, second));
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(main(p), QByteArray("first"));
    EXPECT_EQ(avat(second), QByteArray("second"));
}

TEST_F(Portraits, StoreAndDeletePromote)
{
    const int p = addPerson(QStringLiteral("P"));
    ASSERT_TRUE(StorePortrait(*dm, p, QByteArray("one")));
    // The first store found no main portrait to keep, so it added no row. This one moves "one"
    // into PERS_AVAT, which gives the count of 1.
    ASSERT_TRUE(StorePortrait(*dm, p, QByteArray("two")));
    EXPECT_EQ(main(p), QByteArray("two"));
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 1);
    const int later = addAvat(p, QByteArray("three"));
    // PERS_AVAT now holds "one" and "three". Deleting "two" copies "one" up and removes its row,
    // so one row is left.
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    EXPECT_EQ(main(p), QByteArray("one")); // the first further portrait by key
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 1);
    EXPECT_EQ(avat(later), QByteArray("three"));
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    // The delete before this one promoted "three" and emptied PERS_AVAT. This one has nothing to
    // promote, so it leaves the main portrait NULL and still reports success.
    ASSERT_TRUE(DeleteMainPortrait(*dm, p));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).isNull());
    // Empty bytes are accepted, and since there is no main portrait to keep, no further row
    // appears.
    EXPECT_TRUE(StorePortrait(*dm, p, QByteArray()));
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 0);
}

} // namespace kl::test

namespace kl::test {

// A portrait cut from a document whose file is gone starts from its thumbnail,
// written into the program's own folder for the user alone, never into the
// shared temporary folder.
TEST_F(Portraits, AThumbnailToCutFromIsWrittenPrivately)
{
    const QByteArray thumbnail("\xFF\xD8\xFF\xE0 thumbnail bytes");
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES (1, 'Gone', ?, 'JPG', ?)"),
         {{{}, QStringLiteral("/nowhere/gone.jpg")}, {{}, thumbnail}});
    const int doc = static_cast<int>(conn().lastInsertId());
    // Lists the matching files in the shared folder before and after the call. Comparing the two
    // lists keeps files left there by other runs from failing the test.
    const auto shared = [] {
        return QDir(GetTempDir()).entryList({QStringLiteral("FOTO_AVATAR_*")}, QDir::Files);
    };
    const QStringList before = shared();
    // Starts as false so that true can only come from the call. True means the caller owns the
    // file and has to remove it, as the end of this test does.
    bool temporary = false;
    const QString path = portraitSourceFile(*dm, doc, &temporary);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(temporary);
    EXPECT_EQ(QFileInfo(path).absolutePath(), outputTempFolder());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("FOTO_AVATAR_")));
    // Qt also reports permission flags for the current user beside those of owner, group and
    // others. The mask drops them; otherwise the exact comparison with owner read and write would
    // fail.
    constexpr QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & kAll, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), thumbnail);
    f.close();
    EXPECT_EQ(shared(), before);
    QFile::remove(path);
}

} // namespace kl::test
