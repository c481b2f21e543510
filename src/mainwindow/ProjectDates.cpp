#include "mainwindow/ProjectDates.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <memory>

namespace kl {

namespace {

int readSetting(db::Connection& connection, const QString& name)
{
    const QVariant value =
        connection.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, name}});
    if (value.isNull()) {
        connection.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, '0')"), {{{}, name}});
        return 0;
    }
    bool ok = false;
    const int v = value.toString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

void LoadProjectDateSettings(db::Connection& connection, MainState& state)
{
    state.fDateFormat = readSetting(connection, QStringLiteral("DATE_FORMAT"));
    state.fJulianDate = readSetting(connection, QStringLiteral("JULIAN_DATE"));
    state.fDateStrFormat = readSetting(connection, QStringLiteral("DATE_STR_FORMAT"));
    if (!state.fDateCache)
        state.fDateCache = std::make_shared<DateCache>();
    // Dates are read as they are asked for: opening a large project reads only
    // those of its first screen. The read is compiled now, so that a project
    // whose DATES lacks its columns fails here, while the open can still
    // return to the project that was open, not at every date shown later.
    connection.prepare(dateCacheReadSql());
    state.fDateCache->clear();
    bindDateCache(connection, state.fDateCache);
}

} // namespace kl
