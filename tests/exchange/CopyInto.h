#pragma once

#include "ImportFixture.h"

#include "exchange/copy/CopyJob.h"
#include "support/ProjectFixture.h"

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

} // namespace kl::test
