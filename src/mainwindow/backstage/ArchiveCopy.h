#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace kl {

class TfmMain;
namespace db {
class Connection;
}

// Size past which the user is told that archiving will take a while.
inline constexpr qint64 kArchiveWarnBytes = 52428800;

// The day of the last close with the archive offer ("MODIFY_DATE" of CONFIG);
// 1980-01-01 when there is no single row or it does not read as a date.
QDate storedArchiveDay(db::Connection& project);
// Stores `day` as "yyyy-MM-dd" in "MODIFY_DATE", adding the row when missing.
void storeArchiveDay(db::Connection& project, const QDate& day);

// Packs a project into a ZIP archive chosen by the user: its database at the
// top, its documents folder with everything in it. Past kArchiveWarnBytes a
// task dialog says it will take time. The project stays open. Errors are
// reported; an earlier archive of that name survives a failure or a cancel.
void MakeArchiveCopy(TfmMain& window, int projectId);

// The close's offer: at most once a day per project while "ConfirmArch" is on,
// asks whether to archive the open project and does it on Yes. Runs before
// anything else of the close is saved.
void offerArchiveAtClose(TfmMain& window);

} // namespace kl
