#pragma once
// The files of Gramps' example tree, for the tests that run a path on a real
// family tree: KL_EXAMPLE_GED names its GEDCOM file, which scripts/test writes
// with Debian's gramps; without it those tests are skipped with the reason.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace kl::test {

// The example tree's GEDCOM file, or empty when KL_EXAMPLE_GED names none.
inline QString exampleTreeGedcom()
{
    const QString ged = qEnvironmentVariable("KL_EXAMPLE_GED");
    return !ged.isEmpty() && QFileInfo(ged).isFile() ? ged : QString();
}

// The folder of the example tree's pictures (the files its GEDCOM names by
// the paths of the machine it was written on): beside the GEDCOM file when
// they lie there, else where Debian's gramps installs the example; empty when
// neither holds them.
inline QString exampleTreePictures()
{
    const QString marker = QStringLiteral("654px-Aksel_Andersson.jpg");
    const QString ged = exampleTreeGedcom();
    QStringList folders;
    if (!ged.isEmpty())
        folders << QFileInfo(ged).absolutePath();
    folders << QStringLiteral("/usr/share/doc/gramps/example/gramps");
    for (const QString& folder : folders)
        if (QFileInfo(QDir(folder).filePath(marker)).isFile())
            return folder;
    return QString();
}

// Why a test of the example tree is skipped.
inline constexpr char kNoExampleTree[] = "no example tree: KL_EXAMPLE_GED names no GEDCOM file (scripts/test writes it with gramps)";
inline constexpr char kNoExamplePictures[] =
    "no pictures of the example tree: neither beside KL_EXAMPLE_GED nor in /usr/share/doc/gramps/example/gramps (Debian's gramps)";

} // namespace kl::test
