#pragma once

#include "database/DmDatasets.h"
#include "database/DmMemTables.h"
#include "database/DmRepository.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QObject>

namespace kl {

// The data module: the program's three database connections and the objects
// that many windows share. Exactly one exists, dmMain, created by the main
// block before any window. It is assembled from parts (memory tables, the
// edit repository, the shared datasets), each in its own files.
class TdmMain : public QObject, public DmMemTables, public DmRepository, public DmDatasets {
    Q_OBJECT
public:
    explicit TdmMain(QObject* parent = nullptr);
    ~TdmMain() override;

    // The open project, the master database "KL.kldb", and a second project
    // (import and mobile synchronisation).
    db::Connection ADOConnection;
    db::Connection ADOConnectionM;
    db::Connection ADOConnectionA;

    // Scratch queries and commands. They are shared: finish reading one before
    // calling a routine that may reuse it. New code prefers a local Query.
    db::Query* qryQuery;
    db::Query* qryQuery2;
    db::Query* qryQuery3;
    db::Query* qryQuery4;
    db::Query* qryQuery5;
    db::Query* qryQuery6;
    db::Command cmdQuery;
    db::Query* qryQueryM;
    db::Command cmdQueryM;
    db::Query* qryQueryA;
    db::Command cmdQueryA;

    // Picture writers: pictures always go as bound parameters.
    db::Command cmdEditFoto;       // PERS.IMAGE_FOTO by PERS_ID
    db::Command cmdEditAvatar;     // SUBMITTER.AVATAR by SUBM_ID
    db::Command cmdEditDocImage;   // DOC.IMAGE_FOTO, ROTATE by DOC_ID
    db::Command cmdEditTemplImage; // master TEMPL.TEMPL_IMAGE by TEMPL_ID
    db::Command cmdAddFotoAvat;    // new PERS_AVAT row
    db::Command cmdEditFotoAvat;   // PERS_AVAT.IMAGE_FOTO by PERS_AVAT_ID

    // The key of the row just inserted into `table` through this connection;
    // the largest key when this connection inserted none there; 0 on an empty table.
    int GetMaxID(const QString& table, const QString& keyField);
    int GetMaxIDM(const QString& table, const QString& keyField);
    int GetMaxIDA(const QString& table, const QString& keyField);

    // Connects a connection to a database file (closing what it had open).
    static void connectTo(db::Connection& connection, const QString& path);
};

// The one data module (nullptr before the main block creates it).
extern TdmMain* dmMain;

// The nested busy cursor around long database work; a surplus StopWait is ignored.
void StartWait();
void StopWait();

// The same key lookup on any connection (shared by GetMaxID and its kin).
int lastInsertedKey(db::Connection& connection, const QString& table, const QString& keyField);

} // namespace kl
