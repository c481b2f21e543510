/*
 * Writes a person's main photo and further portraits, and finds the picture file a new portrait is
 * cut from. The three writing routines pass their steps as a lambda to inTransaction, so the
 * pictures they read and the rows they change belong to one transaction, and a failure comes back
 * as false after a message. Within each change the old picture is read before the statement that
 * overwrites or deletes it. portraitSourceFile stands apart: it only reads the database and may
 * leave a temporary file for the caller.
 */
#include "database/panels/Portraits.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/core/RunFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace kl {

namespace {

// The query must have one placeholder, the key, and the picture as its first column. A missing row
// and a NULL picture both come back as an empty array, so callers cannot tell them apart.
QByteArray blob(db::Connection& c, const QString& sql, int key)
{
    db::Statement st(c, sql);
    st.bind(1, key);
    return st.step() && !st.isNull(0) ? st.blob(0) : QByteArray();
}

// An exception from the work or from the commit skips the rest of the block, so the transaction
// object is destroyed uncommitted. Work that returns early without throwing is still committed.
bool inTransaction(TdmMain& dm, const std::function<void(db::Connection&)>& work)
{
    db::Connection& c = dm.ADOConnection;
    try {
        db::Transaction t(c);
        work(c);
        t.commit();
    } catch (const std::exception& e) {
        ui::showMessage(QString::fromUtf8(e.what()), GetUIString(sError), ui::Icon::Error);
        return false;
    }
    // Reached only after a commit; a failed change leaves qryPersAll open with its rows.
    dm.qryPersAll->close();
    return true;
}

// A null variant clears the photo. It opens no transaction itself and relies on the caller's.
void setMain(db::Connection& c, int persId, const QVariant& picture)
{
    c.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, picture}, {{}, persId}});
}

} // namespace

bool StorePortrait(TdmMain& dm, int persId, const QByteArray& jpeg)
{
    // Leaving before the transaction keeps the present main photo in place and qryPersAll open.
    if (jpeg.isEmpty())
        return true;
    return inTransaction(dm, [&](db::Connection& c) {
        // Read before setMain overwrites it; an empty old photo adds no PERS_AVAT row.
        const QByteArray old = blob(c, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), persId);
        if (!old.isEmpty())
            c.exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, persId}, {{}, old}});
        setMain(c, persId, jpeg);
    });
}

bool SwapPortrait(TdmMain& dm, int persId, int avatId)
{
    return inTransaction(dm, [&](db::Connection& c) {
        // Both pictures are held in memory before either row is written; reading the second after
        // the first update would copy one picture onto both.
        const QByteArray other = blob(c, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), avatId);
        const QByteArray main = blob(c, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), persId);
        // With no main photo the PERS_AVAT row stays and its picture becomes NULL, so the row's id
        // survives the swap.
        c.exec(QStringLiteral("UPDATE PERS_AVAT SET IMAGE_FOTO = ? WHERE PERS_AVAT_ID = ?"),
               {{{}, main.isEmpty() ? QVariant() : QVariant(main)}, {{}, avatId}});
        setMain(c, persId, other.isEmpty() ? QVariant() : QVariant(other));
    });
}

bool DeleteMainPortrait(TdmMain& dm, int persId)
{
    return inTransaction(dm, [&](db::Connection& c) {
        setMain(c, persId, QVariant());
        const QVariant first = c.scalar(
            QStringLiteral("SELECT PERS_AVAT_ID FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID LIMIT 1"),
            {{{}, persId}});
        // This leaves only the lambda: inTransaction still commits, and the person ends with no
        // main photo.
        if (first.isNull())
            return;
        // The picture has to be fetched while its row still exists, as the next statement deletes
        // it.
        const QByteArray picture =
            blob(c, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), first.toInt());
        c.exec(QStringLiteral("DELETE FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, first}});
        setMain(c, persId, picture.isEmpty() ? QVariant() : QVariant(picture));
    });
}

QString portraitSourceFile(TdmMain& dm, int docId, bool* temporary)
{
    // Cleared first so that each early return reports no temporary file; it turns true only once
    // the file has been written.
    if (temporary)
        *temporary = false;
    db::Statement st(dm.ADOConnection, QStringLiteral("SELECT FILE_PATH, IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"));
    st.bind(1, docId);
    if (!st.step())
        return {};
    const QString path = st.text(0);
    // A portrait is taken from the project's own documents only, never through a link.
    if (!path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None)
        return path;
    const QByteArray thumbnail = st.isNull(1) ? QByteArray() : st.blob(1);
    if (thumbnail.isEmpty())
        return {};
    // Thumbnails are stored as JPEG whatever the document's own type. The
    // copy stays in the program's own folder, never in a shared one.
    QString temp;
    // A temporary folder that cannot be had counts as having no picture, not as an error for the
    // caller.
    try {
        temp = QDir(outputTempFolder())
                   .filePath(QStringLiteral("FOTO_AVATAR_%1.jpg")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-hhmmss"))));
    } catch (const Error&) {
        return {};
    }
    if (!RunFolder::writePrivateFile(temp, thumbnail))
        return {};
    if (temporary)
        *temporary = true;
    return temp;
}

} // namespace kl
