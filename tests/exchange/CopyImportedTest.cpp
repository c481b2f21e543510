#include "CopyInto.h"
#include "ImportFixture.h"

#include "exchange/copy/CopyJob.h"
#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"

#include <QFileInfo>

namespace kl::test {

namespace {

// The place tree of a project as "parent name > name" lines, the top ones
// under "(no parent)" or the root's name.
QStringList placeTree(const QString& file)
{
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    QStringList out;
    db::Statement st(c, QStringLiteral("SELECT COALESCE(P.LONG_NAME, CASE WHEN C.PARENT_ID = -1 THEN '(no parent)' "
                                       "ELSE '(missing)' END), C.LONG_NAME FROM PLACE C LEFT JOIN PLACE P ON "
                                       "P.PLACE_ID = C.PARENT_ID WHERE C.PLACE_ID <> 1"));
    while (st.step())
        out << st.text(0) + QStringLiteral(" > ") + st.text(1);
    out.sort();
    return out;
}

QStringList placedEvents(const QString& file)
{
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    QStringList out;
    db::Statement st(c, QStringLiteral("SELECT T.EVEN_TYPE_NAME, P.LONG_NAME FROM PERS_EVEN E JOIN PLACE P ON "
                                       "P.PLACE_ID = E.PLACE_ID JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID"));
    while (st.step())
        out << st.text(0) + QLatin1Char('@') + st.text(1);
    out.sort();
    return out;
}

} // namespace

// An imported project's places stand beside the root with the import's "no
// parent" value: a copy and a merge keep it, list nothing and say nothing
// was lost.
TEST_F(ImportFixture, CopyAndMergeOfAnImportedProjectKeepItsPlaceTree)
{
    const gedcom::ImportResult imported = import(ged("0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 DATE 1900\n2 PLAC Tver, Russia\n"
                                                     "1 DEAT\n2 PLAC Moscow, Russia\n"
                                                     "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 RESI\n2 PLAC Tver, Russia\n"
                                                     "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 PLAC Kiev\n"));
    ASSERT_TRUE(imported.ok);
    const QString source = target.path();
    target.close();
    const QStringList tree = placeTree(source);
    EXPECT_FALSE(placedEvents(source).isEmpty());
    ASSERT_EQ(tree, (QStringList{QStringLiteral("(no parent) > Kiev"), QStringLiteral("(no parent) > Moscow, Russia"),
                                 QStringLiteral("(no parent) > Tver, Russia")}));
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        EXPECT_EQ(placeTree(project), tree);
        // The events still name their places.
        EXPECT_EQ(placedEvents(project), placedEvents(source));
    });
    // Merged again into the same target, the places are matched, not doubled.
    copy::JobOptions again;
    again.masterPath = masterPath;
    again.templateDir = binDir();
    again.targetFile = dir->file(QStringLiteral("Merged.kldb"));
    again.docFolder = dir->file(QStringLiteral("Merged_files"));
    again.sources << copy::JobSource{0, QStringLiteral("Imported"), source, {}};
    again.variant = copy::Variant::Merge;
    const copy::JobResult r = copy::runCopyJob(again);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(placeTree(again.targetFile), tree);
}

// Gramps' example tree (KL_EXAMPLE_GED names its GEDCOM file): imported, then
// copied and merged, with no record listed as lost and the same place tree.
TEST_F(ImportFixture, ExampleTreeCopiesAndMergesWithoutWarnings)
{
    const QString example = exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no file";
    gedcom::ImportOptions io = options(example, QStringLiteral("Example"));
    const gedcom::ImportResult imported = runGedcomImport(io);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    const QStringList tree = placeTree(io.details.file);
    eachWholeCopy(
        *this, io.details.file,
        [&](const QString& project, const copy::JobResult& r) {
            EXPECT_EQ(placeTree(project), tree);
            EXPECT_EQ(r.persons, imported.persons);
        },
        imported.projectId);
}

} // namespace kl::test
