#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// Small helpers of the relationship routines over the open project (every
// value bound).
namespace kl::rel {

db::Connection& project();
int exec(const QString& sql, const db::Params& params = {});
std::optional<int> firstInt(const QString& sql, const db::Params& params = {});
std::vector<QVariant> firstRow(const QString& sql, const db::Params& params = {});
std::vector<std::vector<QVariant>> rows(const QString& sql, const db::Params& params = {});
// The same over any project connection.
std::vector<QVariant> firstRow(db::Connection& c, const QString& sql, const db::Params& params = {});
std::vector<std::vector<QVariant>> rows(db::Connection& c, const QString& sql, const db::Params& params = {});

QVariant nullable(const std::optional<int>& id);
std::optional<int> optionalId(const QVariant& v);
QString displayName(std::optional<int> persId);

// A new event row with its history row; returns its key.
int insertEvent(int type, std::optional<int> pers, std::optional<int> pers2, std::optional<int> date,
                std::optional<int> place);
void insertRole(int persEvenId, int role, int persId);
// The history row of a family just created.
void insertFamHist(int famId);

} // namespace kl::rel
