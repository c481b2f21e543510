#pragma once
// What the editor benchmarks run in: settings of their own in the run's
// folder, the project to measure (named on the command line, or generated
// there) open as the data module's, and the family editors installed as the
// program installs them. Made after the application object.
#include "BenchProject.h"

#include "database/TdmMain.h"
#include "editors/DeleteRecords.h"
#include "platform/settings/Registry.h"

#include <QTemporaryDir>

namespace kl::bench {

class EditorBench {
public:
    EditorBench(int argc, char** argv)
    {
        Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
        const QString project = projectToMeasure(argc, argv, dir);
        dmMain = &dm;
        TdmMain::connectTo(dm.ADOConnection, project);
        installFamilyEditors();
    }
    ~EditorBench() { dmMain = nullptr; }
    EditorBench(const EditorBench&) = delete;
    EditorBench& operator=(const EditorBench&) = delete;

    // The project measured.
    db::Connection& project() { return dm.ADOConnection; }

private:
    QTemporaryDir dir;
    TdmMain dm;
};

} // namespace kl::bench
