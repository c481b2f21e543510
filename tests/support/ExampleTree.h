#pragma once
// Gramps' example tree imported as a project (see ExampleTreeFiles.h for its files).

#include "exchange/import/ImportJob.h"
#include "support/ExampleTreeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kl::test {

// The tree imported as the English project "Example" (Example.kldb and its
// documents folder Example_files in folder), registered in master.
inline gedcom::ImportOptions exampleTreeImport(const QString& ged, const QString& master, const QString& templateDir,
                                               const QString& folder)
{
    gedcom::ImportOptions o;
    o.fileName = ged;
    o.masterPath = master;
    o.templateDir = templateDir;
    o.details.name = QStringLiteral("Example");
    o.details.file = QDir(folder).filePath(QStringLiteral("Example.kldb"));
    o.details.folder = QDir(folder).filePath(QStringLiteral("Example_files"));
    o.details.langId = 2;
    return o;
}

} // namespace kl::test
