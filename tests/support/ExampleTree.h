#pragma once
// Gramps' example tree, for the tests that run a path on a real family tree:
// KL_EXAMPLE_GED names its GEDCOM file (written by Debian's gramps); without
// it those tests are skipped.

#include "exchange/import/ImportJob.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kl::test {

// The example tree's GEDCOM file, or empty when KL_EXAMPLE_GED names none.
inline QString exampleTreeGedcom()
{
    const QString ged = qEnvironmentVariable("KL_EXAMPLE_GED");
    return !ged.isEmpty() && QFileInfo(ged).isFile() ? ged : QString();
}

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
