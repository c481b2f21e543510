#include "ExportTestUtil.h"
#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"

using namespace kl;

TEST(ExportGedcomSmoke, FixtureWritesACheckedFile)
{
    test::TempDir dir;
    const auto p = test::makeExchangeProject(dir.path());
    db::Connection c;
    c.open(p.database, db::Connection::Mode::ReadOnly);
    auto o = test::exportOptions(dir.file(QStringLiteral("family.ged")));
    ASSERT_TRUE(exchange::ExportGedcom(c, o));
    const QStringList faults = test::gedcomCheckFile(o.target);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM"))
        QFile::copy(o.target, qEnvironmentVariable("KL_DUMP_GEDCOM"));
}
