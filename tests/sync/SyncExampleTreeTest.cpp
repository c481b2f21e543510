// A real family tree through the whole exchange and back into the project it
// came from: a GEDCOM file (KL_EXAMPLE_GED, Gramps' example tree on the
// developers' machines) imported, sent to a scripted client over the
// loopback address, received back unchanged, and every note of persons,
// families and child links compared with what it was.
#include "PhoneRoundTrip.h"
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "support/ExampleTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "sync/ImportMobile.h"
#include "sync/SendProject.h"
#include "sync/SyncServer.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace kl;
using kl::test::SyncTestClient;

namespace {

// Every note of the rows the exchange carries, by table and key.
std::map<QString, QString> notes(db::Connection& c)
{
    std::map<QString, QString> out;
    for (const char* sql : {"SELECT 'PERS', PERS_ID, NOTES FROM PERS", "SELECT 'FAM', FAM_ID, NOTES FROM FAM",
                            "SELECT 'CHILD', CHILD_ID, NOTES FROM CHILD"}) {
        db::Statement st(c, QString::fromLatin1(sql));
        while (st.step())
            out[st.text(0) + QLatin1Char(' ') + st.text(1)] = st.text(2);
    }
    return out;
}

} // namespace

TEST(SyncExampleTree, RoundTripKeepsEveryNote)
{
    const QString ged = test::exampleTreeGedcom();
    if (ged.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no GEDCOM file";
    QTemporaryDir dir;
    const QString master = test::makeMaster(dir.path());
    test::DataModuleFixture dm{QString(), master};
    const gedcom::ImportOptions io = test::exampleTreeImport(ged, master, test::binDir(), dir.path());
    const gedcom::ImportResult imported = gedcom::runGedcomImport(io);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    const int target = imported.projectId;
    db::Connection project;
    project.open(io.details.file);
    const std::map<QString, QString> before = notes(project);
    int longNotes = 0, multiLine = 0;
    for (const auto& [key, text] : before) {
        longNotes += text.size() > 255 ? 1 : 0;
        multiLine += text.contains(QLatin1Char('\n')) ? 1 : 0;
    }
    std::printf("%d persons, %zu rows, %d notes over 255 characters, %d of several lines\n", imported.persons,
                before.size(), longNotes, multiLine);
    ASSERT_GT(longNotes + multiLine, 0);

    // The phone sends the project back as it holds it: its own numbers, the
    // desktop's as external ids.
    test::PhoneRoundTrip trip;
    trip.projectsFolder = dir.path();
    trip.target = target;
    trip.waitMs = 120000;
    trip.afterReceive = [&](int) {
        const std::map<QString, QString> after = notes(project);
        EXPECT_EQ(after.size(), before.size());
        int changed = 0;
        for (const auto& [key, text] : before) {
            const auto it = after.find(key);
            if (it == after.end() || it->second != text) {
                if (++changed <= 3)
                    ADD_FAILURE() << key.toStdString() << ": " << text.left(80).toStdString() << " -> "
                                  << (it == after.end() ? std::string("(gone)") : it->second.left(80).toStdString());
            }
        }
        EXPECT_EQ(changed, 0);
    };
    trip.run(dm);
}
