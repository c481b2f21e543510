#pragma once
// Person editor tests on a project imported from a GEDCOM file, as a user
// gets one from another program.
#include "PersonEditorFixture.h"

#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"

#include <QDir>
#include <QFile>

namespace kl::test {

class ImportedProjectTest : public PersonEditorTest {
public:
    // Imports `ged` into a new project of the language (1 Russian, 2 English)
    // and makes it the data module's project.
    bool importAndOpen(const QString& ged, int langId)
    {
        const QString folder = tempDir->path() + QStringLiteral("/import%1").arg(++runs);
        QDir().mkpath(folder);
        gedcom::ImportOptions o = exampleTreeImport(ged, makeMaster(folder), binDir(), folder);
        o.details.langId = langId;
        const gedcom::ImportResult r = gedcom::runGedcomImport(o);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (!r.ok)
            return false;
        TdmMain::connectTo(dm->ADOConnection, o.details.file);
        return true;
    }
    QString gedcomFile(const QByteArray& text)
    {
        const QString path = tempDir->path() + QStringLiteral("/names%1.ged").arg(runs + 1);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    int runs = 0;
};

} // namespace kl::test
