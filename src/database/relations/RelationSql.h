#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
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

// Whether a value a window holds says what is stored: an empty text over
// NULL, and a text that differs only in blanks at its ends, are the stored
// value left as it was.
bool sameValue(const QVariant& stored, const QVariant& now);
// The values to write over a stored row (the row's columns in the same
// order): the stored one wherever the user left a field as it was, so that a
// save writes only what was changed (no '' over NULL, no -1 over a stored 1).
// `truths` are the positions of yes/no columns, compared as truths.
void keepUnchanged(db::Params& values, const std::vector<QVariant>& stored, std::initializer_list<size_t> truths = {});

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
