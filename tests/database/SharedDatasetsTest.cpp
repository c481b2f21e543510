/*
 * Runs the shared queries held by dm on a test project and checks both their SQL text and the rows
 * they return. A line of a query can be replaced by its number, so one test pins the line layout
 * and another swaps a condition in and out again. The remaining tests add rows with exec, open a
 * query and read fields at its current row. A query is closed before its text is changed and
 * opened again to show the effect.
 */
#include "support/DmTestProject.h"

#include "database/datasets/DatasetTexts.h"
#include "platform/db/Query.h"

namespace kl::test {

namespace {

class SharedDatasets : public DmTestProject {};

} // namespace

TEST_F(SharedDatasets, EveryDatasetOpensOnAFreshProject)
{
    dm->preparePersQuery();
    for (auto* q : dm->findChildren<db::Query*>()) {
        // Queries without a name or a text, or on another connection, are passed over: they could
        // not be named in a failure or do not read this project.
        if (q->objectName().isEmpty() || q->sqlText().isEmpty() || q->connection() != &dm->ADOConnection)
            continue;
        SCOPED_TRACE(q->objectName().toStdString());
        EXPECT_NO_THROW(q->open());
        // Reading every calculated value of every row must not fail either.
        for (q->first(); !q->eof(); q->next())
            for (int c = 0; c < q->fieldCount(); ++c)
                q->field(c).value();
        q->close();
    }
}

TEST_F(SharedDatasets, RewrittenTextsKeepTheirLineLayout)
{
    struct Layout {
        db::Query* query;
        int lines;
        int line;
        const char* text;
    };
    const Layout layouts[] = {
        {dm->qryDoc, 33, 31, "(0 = 0)"},
        {dm->qryDoc, 33, 30, "(0 = 0) AND"},
        {dm->qryDoc, 33, 23, "(((((DOC AS D LEFT OUTER JOIN PERS_DOC AS PD ON D.DOC_ID = PD.DOC_ID)"},
        {dm->qryPersDoc, 27, 26, "(0 = 0)"},
        {dm->qryEvenPers, 24, 22, "(0 = 0)"},
        {dm->qryEventType, 16, 14, "( 0 = 0 )"},
        {dm->qryRewardEven, 17, 16, "PEV.VALUE_NUMBER = 1"},
        {dm->qryBattleEven, 17, 15, "ETF.DICT_ID = 3 AND"},
        {dm->qryCemeteryEven, 17, 15, "ETF.DICT_ID = 4 AND"},
        {dm->qryChurchEven, 17, 15, "ETF.DICT_ID = 8 AND"},
        {dm->qryPersEven, 80, 20, "(0 = 0)"},
        {dm->qryPersEven, 80, 48, "PE.EVEN_TYPE_ID = 67"},
        {dm->qryPersEven, 80, 75, "(PE.EVEN_TYPE_ID <> 67) AND"},
        {dm->qryPersEven, 80, 79, "ORDER BY PERS_EVEN_ID"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.query->objectName().toStdString());
        EXPECT_EQ(l.query->lineCount(), l.lines);
        EXPECT_EQ(l.query->line(l.line), QString::fromUtf8(l.text));
    }
    // Empty lines count too: removing one would shift the numbers of all the lines after it.
    for (int empty : {21, 23, 49, 51, 78})
        EXPECT_TRUE(dm->qryPersEven->line(empty).isEmpty()) << empty;
}

TEST_F(SharedDatasets, DocumentTypeConditionFiltersAndPlaceholderRestores)
{
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, ALBUM_NAME, SORT_NO) VALUES (900, 'A', 1)"));
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_EXT) VALUES (900, 'photo', 'JPG')"));
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_EXT) VALUES (900, 'text', 'pdf')"));
    const int jpgType = scalar(QStringLiteral("SELECT DOC_TYPE_ID FROM FILE_EXT WHERE UCASE(FILE_EXT) = 'JPG'")).toInt();
    ASSERT_GT(jpgType, 0);
    dm->qryDoc->open();
    EXPECT_EQ(dm->qryDoc->recordCount(), 2);
    dm->qryDoc->close();
    // Only 'photo' has an extension of this type, so two documents become one.
    dm->qryDoc->replaceLine(31, QStringLiteral("(FE.DOC_TYPE_ID IN (%1))").arg(jpgType));
    dm->qryDoc->open();
    ASSERT_EQ(dm->qryDoc->recordCount(), 1);
    EXPECT_EQ(dm->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString(), QStringLiteral("photo"));
    dm->qryDoc->close();
    // Putting the original text back lifts the filter, and both documents appear again.
    dm->qryDoc->replaceLine(31, QStringLiteral("(0 = 0)"));
    dm->qryDoc->open();
    EXPECT_EQ(dm->qryDoc->recordCount(), 2);
}

TEST_F(SharedDatasets, DocumentOfTheTopAlbumIsListedOnANewProject)
{
    // Album 1 is a seeded row of a new project, so no album is inserted first.
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_EXT) VALUES (1, 'photo', 'JPG')"));
    dm->qryDoc->open();
    ASSERT_EQ(dm->qryDoc->recordCount(), 1);
    EXPECT_EQ(dm->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString(), QStringLiteral("photo"));
    EXPECT_EQ(dm->qryDoc->fieldByName(QStringLiteral("ALBUM_ID")).asInteger(), 1);
    EXPECT_FALSE(dm->qryDoc->fieldByName(QStringLiteral("ALBUM_NAME")).asString().isEmpty());
}

// A name whose kind is missing (0 from an import, or a kind since deleted)
// is still listed, so that it can be edited or deleted.
TEST_F(SharedDatasets, NamesOfAMissingKindAreListed)
{
    exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SURN) VALUES (1, 'Ivanov')"));
    // Kinds 0 and 999 have no row among the name kinds, while kind 2 has one. A join that dropped
    // unmatched names would list one name instead of three.
    exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, SURN) VALUES (1, 0, 'Kind 0'), (1, 999, 'Gone kind'), (1, 2, 'Birth')"));
    dm->qryNames->setParam(QStringLiteral("PERS_ID"), 1);
    dm->qryNames->open();
    EXPECT_EQ(dm->qryNames->recordCount(), 3);
}

TEST_F(SharedDatasets, BlankOrNullGoogleNameShowsLongName)
{
    // A null, an empty string and blanks alone must all count as having no Google name.
    for (const QVariant& google : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("   "))}) {
        exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME) "
                            "VALUES (1, 1, 'S', 'Long name', ?)"),
             {{{}, google}});
        const int place = static_cast<int>(conn().lastInsertId());
        SCOPED_TRACE(google.toString().toStdString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM PLACE WHERE PLACE_ID = ?").arg(datasets::placeNameExpr({})),
                         {{{}, place}})
                      .toString(),
                  QStringLiteral("Long name"));
        // Reopened on each pass so that the place just inserted is among the rows. The query has
        // to follow the same rule as the expression tested above.
        dm->qryPlaceList->close();
        dm->qryPlaceList->open();
        ASSERT_TRUE(dm->qryPlaceList->locate(QStringLiteral("PLACE_ID"), place));
        EXPECT_EQ(dm->qryPlaceList->fieldByName(QStringLiteral("PLACE_NAME")).asString(), QStringLiteral("Long name"));
    }
}

TEST_F(SharedDatasets, FavouritesShowNamesAndNotSet)
{
    const int man = addPerson(QStringLiteral("Ivan"));
    // In SQL, joining a null to a text with || gives null, so a missing surname must not wipe out
    // the given name.
    exec(QStringLiteral("UPDATE PERS SET SURN = NULL WHERE PERS_ID = ?"), {{{}, man}});
    const int fam = addFamily(man, {});
    exec(QStringLiteral("INSERT INTO FAV_PERS (PERS_ID, SORT_NO) VALUES (?, 1)"), {{{}, man}});
    exec(QStringLiteral("INSERT INTO FAV_FAM (FAM_ID, SORT_NO) VALUES (?, 1)"), {{{}, fam}});
    dm->qryFavPers->open();
    dm->qryFavPers->last();
    EXPECT_EQ(dm->qryFavPers->fieldByName(QStringLiteral("NODE_NAME")).asString().trimmed(), QStringLiteral("Ivan"));
    EXPECT_EQ(dm->qryFavPers->fieldByName(QStringLiteral("IMAGE_INDEX")).asInteger(), 32);
    dm->qryFavFam->open();
    dm->qryFavFam->last();
    // The missing surname leaves its blank behind, hence two before the dash, and the partner that
    // was not given reads as not set.
    EXPECT_EQ(dm->qryFavFam->fieldByName(QStringLiteral("NODE_NAME")).asString(), QStringLiteral("Ivan  - not set"));
    EXPECT_EQ(dm->qryFavFam->fieldByName(QStringLiteral("IMAGE_INDEX")).asInteger(), 38);
}

} // namespace kl::test
