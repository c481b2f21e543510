#pragma once

#include "ImportFixture.h"

#include "exchange/copy/CopyJob.h"
#include "support/ProjectFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kl::test {

// A new project "<name>.kldb" beside the others that receives `source` whole,
// by a copy or a merge (`projId` the source's key in the master list, 0 for
// one not listed).
inline copy::JobOptions wholeInto(const ImportFixture& t, const QString& name, const QString& source, copy::Variant v,
                                  int projId = 0)
{
    copy::JobOptions o;
    o.masterPath = t.masterPath;
    o.templateDir = binDir();
    o.targetFile = makeProject(t.dir->path(), QStringLiteral("en"), name + QStringLiteral(".kldb"));
    o.docFolder = t.dir->file(name + QStringLiteral("_files"));
    o.newTarget = true;
    o.sources << copy::JobSource{projId, QStringLiteral("Imported"), source, {}};
    o.variant = v;
    return o;
}

// `source` copied, then merged, whole into a new project each ("Copied.kldb",
// "Merged.kldb"): each job must succeed and list nothing as lost; then
// `check(newProjectFile, result)` compares what the caller cares about with
// the source's.
template <class Check>
void eachWholeCopy(const ImportFixture& t, const QString& source, const Check& check, int projId = 0)
{
    for (copy::Variant v : {copy::Variant::Copy, copy::Variant::Merge}) {
        SCOPED_TRACE(v == copy::Variant::Copy ? "copy" : "merge");
        const QString name = v == copy::Variant::Copy ? QStringLiteral("Copied") : QStringLiteral("Merged");
        const copy::JobOptions o = wholeInto(t, name, source, v, projId);
        const copy::JobResult r = copy::runCopyJob(o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.problems.isEmpty()) << copy::problemText(r.problems).left(2000).toStdString();
        check(o.targetFile, r);
    }
}

// `project` exported as GEDCOM through the fixture into "<its base name>.ged"
// (the fixture's target is closed again after it); the file's path.
inline QString exportOfProject(ImportFixture& t, const QString& project)
{
    t.target.open(project);
    const QString file = t.exportFile(QFileInfo(project).completeBaseName() + QStringLiteral(".ged"));
    t.target.close();
    return file;
}

} // namespace kl::test
