#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::sync {

// A desktop project as it goes to mobile clients: the record of
// "INIT_PROJ" and the seven data messages "INIT_PERS" ... "INIT_DPLACE".
struct ProjectForMobile {
    QString projectRecord;
    std::vector<QByteArray> data;
};

// Reads the project `projId` from the master database and its own database
// (`project` is connected to its file here) and builds its messages; the
// project remembers what the clients `clientNos` get of its texts, against
// which what they send back is read. Throws kl::Error when the project row
// or its file is missing.
ProjectForMobile buildProjectForMobile(db::Connection& master, db::Connection& project, int projId,
                                       const QStringList& clientNos = {});

// The "INIT_PROJ" line for one client.
QByteArray initProjLine(const QString& clientNo, const QString& desktopId, int targetProjectId,
                        const QString& projectRecord);

// This desktop's stable identifier, master CONFIG "SYNC_SERVER_ID", made on
// first use: "KL" and 16 random upper-case hexadecimal digits.
QString desktopId(db::Connection& master);

} // namespace kl::sync
