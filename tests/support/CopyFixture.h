#pragma once

#include <QMap>

#include <map>
#include <string>
#include <QString>
#include <QStringList>

namespace kl::test {

// A project whose rows fill every table a copy carries, built from the
// Russian template in `folder` as "<name>.kldb" with its documents in
// "<name>_files":
//   places "Region" (key above its child's), "Town" under it (55.755826,
//   37.617300; a citation, a document and a history row), used by a birth,
//   an event, a fact and a document; "Empty" with latitude 0;
//   a user field on the birth type (67) and a user role of 67 held by a
//   participant; fields "PLACE", "DATE", "DICT" (cemetery book) on a user
//   event type "Voyage" with values; a "PLACE" and a "DATE" fact type with
//   facts; a fact type "occu" (matches the template's "OCCU");
//   a battle tree (war > battle) with a document; a cemetery;
//   family line "Line A" (husband, child) and "Line B" (wife); the family
//   with marriage and divorce dates and places; LIFE_TIME; a task of the
//   husband; fact, name, person, family and event citations and documents;
//   files "photo.jpg" (two documents) and a document whose file is missing.
struct CopySource {
    QString folder;
    QString database;
    QString documents;
    std::map<std::string, int> id; // named keys: "husband", "wife", "child", "family", "lineA", "lineB", "town", ...
};

CopySource makeCopySource(const QString& folder, const QString& name = QStringLiteral("Tree"));

// Every row of every table of a project, one sorted line per row, keys left
// out and references replaced by what the referred row holds: two projects
// with the same content dump alike whatever their keys. `skipColumns` are
// left out too (upper case).
QMap<QString, QStringList> dumpProject(const QString& database, const QStringList& tables,
                                       const QStringList& skipColumns = {});

// The tables a copy carries.
QStringList copiedTables();

// A hash of every table of a database (its rows in key order), for
// "nothing changed" checks.
QByteArray hashDatabase(const QString& database);

} // namespace kl::test
