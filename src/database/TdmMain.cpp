/*
 * Builds the shared data module by tying its queries and commands to the project, master or second
 * connection, giving the lookups their list datasets and presetting the picture-writing SQL. The
 * constructor opens no database; connectTo does that later, on connections whose addresses the
 * queries already hold. The three GetMaxID variants share one key lookup and differ only in the
 * connection they pass.
 */
#include "database/TdmMain.h"

#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/ui/WaitCursor.h"

namespace kl {

TdmMain* dmMain = nullptr;

// DmMemTables precedes DmRepository in the base list, so it is already constructed when the
// repository receives a reference to it.
TdmMain::TdmMain(QObject* parent)
    : QObject(parent)
    , DmRepository(static_cast<DmMemTables&>(*this))
    , qryQuery(new db::Query(&ADOConnection, this))
    , qryQuery2(new db::Query(&ADOConnection, this))
    , qryQuery3(new db::Query(&ADOConnection, this))
    , qryQuery4(new db::Query(&ADOConnection, this))
    , qryQuery5(new db::Query(&ADOConnection, this))
    , qryQuery6(new db::Query(&ADOConnection, this))
    , cmdQuery(&ADOConnection)
    , qryQueryM(new db::Query(&ADOConnectionM, this))
    , cmdQueryM(&ADOConnectionM)
    , qryQueryA(new db::Query(&ADOConnectionA, this))
    , cmdQueryA(&ADOConnectionA)
    , cmdEditFoto(&ADOConnection)
    , cmdEditAvatar(&ADOConnection)
    , cmdEditDocImage(&ADOConnection)
    , cmdEditTemplImage(&ADOConnectionM)
    , cmdAddFotoAvat(&ADOConnection)
    , cmdEditFotoAvat(&ADOConnection)
{
    // The connections are members, constructed after the base classes, so DmDatasets can only be
    // given them here in the body.
    createDatasets(ADOConnection, ADOConnectionM, this);
    // The lookups show the names of the project's lists opened with the project.
    edrepCountry.setListDataset(qryCountry);
    edrepDynasty.setListDataset(qryDyna);
    edrepPlaceType.setListDataset(qryPlaceType);
    edrepMainPlaces.setListDataset(qryPlaceList);
    cmdEditFoto.setCommandText(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = :IMAGE_FOTO WHERE PERS_ID = :PERS_ID"));
    cmdEditAvatar.setCommandText(QStringLiteral("UPDATE SUBMITTER SET AVATAR = :AVATAR WHERE SUBM_ID = :SUBM_ID"));
    cmdEditDocImage.setCommandText(
        QStringLiteral("UPDATE DOC SET IMAGE_FOTO = :IMAGE_FOTO, ROTATE = :ROTATE WHERE DOC_ID = :DOC_ID"));
    cmdEditTemplImage.setCommandText(
        QStringLiteral("UPDATE TEMPL SET TEMPL_IMAGE = :TEMPL_IMAGE WHERE TEMPL_ID = :TEMPL_ID"));
    cmdAddFotoAvat.setCommandText(
        QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (:PERS_ID, :IMAGE_FOTO)"));
    cmdEditFotoAvat.setCommandText(
        QStringLiteral("UPDATE PERS_AVAT SET IMAGE_FOTO = :IMAGE_FOTO WHERE PERS_AVAT_ID = :PERS_AVAT_ID"));
}

// The global is cleared only if it points at this object, so destroying another instance leaves
// the registered one in place.
TdmMain::~TdmMain()
{
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::connectTo(db::Connection& connection, const QString& path)
{
    // The old database is closed first, so if opening the new one fails, the connection does not
    // fall back to it.
    connection.close();
    connection.open(path);
}

int lastInsertedKey(db::Connection& connection, const QString& table, const QString& keyField)
{
    // Names reach SQL only after the schema confirms them.
    if (!connection.columnExists(table, keyField))
        throw Error(QStringLiteral("Unknown table or key: %1.%2").arg(table, keyField));
    const QString quotedTable = db::quoteIdent(table);
    const QString quotedKey = db::quoteIdent(keyField);
    // The connection's own last insert is preferred to MAX, which could return a larger key that
    // isn't the new row's. If key 12 was inserted here and rolled back, the check below misses it
    // and MAX answers, perhaps with 11.
    const qint64 mine = connection.lastInsertIdFor(table);
    if (mine > 0) {
        // The row may have gone with a rolled-back transaction.
        const QVariant still = connection.scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(quotedKey, quotedTable), {{{}, mine}});
        if (still.isValid() && !still.isNull())
            return static_cast<int>(mine);
    }
    const QVariant max = connection.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(quotedKey, quotedTable));
    // MAX over an empty table yields null, which becomes 0.
    return max.isNull() ? 0 : max.toInt();
}

int TdmMain::GetMaxID(const QString& table, const QString& keyField)
{
    return lastInsertedKey(ADOConnection, table, keyField);
}

int TdmMain::GetMaxIDM(const QString& table, const QString& keyField)
{
    return lastInsertedKey(ADOConnectionM, table, keyField);
}

int TdmMain::GetMaxIDA(const QString& table, const QString& keyField)
{
    return lastInsertedKey(ADOConnectionA, table, keyField);
}

void StartWait()
{
    ui::WaitCursor::start();
}

void StopWait()
{
    ui::WaitCursor::stop();
}

} // namespace kl
