#include "HeldLinesCheck.h"
#include "ImportFixture.h"
#include "support/TableRows.h"

#include <QFile>

#include <algorithm>

#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

// A structure of tags no reader maps, with what stands below it.
struct OwnStructure {
    std::string tag;
    std::string value;
    std::vector<OwnStructure> below;
};

const std::vector<std::string> kOwnTags{"_A", "_B", "_XY", "HEAL", "_QQ9"};

rc::Gen<std::string> ownValue()
{
    // Words with "@" inside, never a pointer: no value both starts and
    // ends with "@", none starts or ends with a blank (files trim them).
    return rc::gen::map(rc::gen::container<std::string>(rc::gen::elementOf(std::string("abz Z019@ "))),
                        [](std::string v) {
                            if (v.size() > 12)
                                v.resize(12);
                            while (!v.empty() && v.front() == ' ')
                                v.erase(v.begin());
                            while (!v.empty() && v.back() == ' ')
                                v.pop_back();
                            if (!v.empty() && v.front() == '@')
                                v.insert(v.begin(), 'x');
                            return v;
                        });
}

rc::Gen<OwnStructure> ownStructure(int depth)
{
    return rc::gen::exec([depth] {
        OwnStructure s;
        s.tag = *rc::gen::elementOf(kOwnTags);
        s.value = *ownValue();
        if (depth > 0) {
            const int n = *rc::gen::inRange(0, 3);
            for (int i = 0; i < n; ++i)
                s.below.push_back(*ownStructure(depth - 1));
        }
        return s;
    });
}

void writeStructure(QByteArray& out, int level, const OwnStructure& s)
{
    QByteArray value = QByteArray::fromStdString(s.value);
    value.replace("@", "@@");
    out += QByteArray::number(level) + ' ' + QByteArray::fromStdString(s.tag) + (value.isEmpty() ? QByteArray() : ' ' + value) + '\n';
    for (const OwnStructure& b : s.below)
        writeStructure(out, level + 1, b);
}

// The places a person's lines of other programs stand below.
enum Holder { Record, Name, Birth, BirthPlace, Occupation, HolderCount };

} // namespace

// Random persons and a family, with lines no reader maps at random places and
// depths, go through import and export: each comes back at its place, once.
RC_GTEST_FIXTURE_PROP(ImportFixture, OwnLinesComeBackAtTheirPlace, ())
{
    const int persons = *rc::gen::inRange(1, 4);
    QByteArray file = "0 HEAD\n1 SOUR RANDOM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    for (int p = 1; p <= persons; ++p) {
        std::vector<std::vector<OwnStructure>> own(HolderCount);
        const int n = *rc::gen::inRange(0, 5);
        for (int i = 0; i < n; ++i)
            own[static_cast<size_t>(*rc::gen::inRange(0, static_cast<int>(HolderCount)))].push_back(*ownStructure(2));
        const bool birth = *rc::gen::arbitrary<bool>() || !own[Birth].empty() || !own[BirthPlace].empty();
        const bool occupation = *rc::gen::arbitrary<bool>() || !own[Occupation].empty();
        const QByteArray num = QByteArray::number(p);
        file += "0 @I" + num + "@ INDI\n1 NAME Given" + num + " /Sur" + num + "/\n";
        for (const OwnStructure& s : own[Name])
            writeStructure(file, 2, s);
        file += "1 SEX " + QByteArray(p % 2 ? "M" : "F") + "\n";
        if (birth) {
            file += "1 BIRT\n2 DATE " + QByteArray::number(1800 + p) + "\n2 PLAC Town" + num + "\n";
            for (const OwnStructure& s : own[BirthPlace])
                writeStructure(file, 3, s);
            for (const OwnStructure& s : own[Birth])
                writeStructure(file, 2, s);
        }
        if (occupation) {
            file += "1 OCCU Smith\n";
            for (const OwnStructure& s : own[Occupation])
                writeStructure(file, 2, s);
        }
        for (const OwnStructure& s : own[Record])
            writeStructure(file, 1, s);
    }
    if (persons > 1) {
        file += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1830\n";
        if (*rc::gen::arbitrary<bool>())
            writeStructure(file, 2, *ownStructure(1));
        if (*rc::gen::arbitrary<bool>())
            writeStructure(file, 1, *ownStructure(1));
    }
    file += "0 TRLR\n";

    RC_ASSERT(import(file).ok);
    QStringList tags;
    for (const std::string& t : kOwnTags)
        tags << QString::fromStdString(t);
    const QStringList original = placedLines(QString::fromUtf8(file).split(QLatin1Char('\n')), tags);
    const QStringList exported = placedLines(gedcomFileLines(exportFile(QStringLiteral("out.ged"))), tags);
    RC_LOG() << file.toStdString() << "\n---\n"
             << original.join(QLatin1Char('\n')).toStdString() << "\n---\n"
             << exported.join(QLatin1Char('\n')).toStdString() << "\n";
    RC_ASSERT(exported == original);
}

namespace {

// A child's tie lines as programs write them below its FAMC line and below
// its family's CHIL line (none, one parent's word for each, a PEDI).
const std::vector<std::string> kFamcTies{"",
                                         "2 PEDI birth\n",
                                         "2 PEDI adopted\n",
                                         "2 PEDI foster\n",
                                         "2 _FREL Natural\n2 _MREL Natural\n",
                                         "2 _FREL Adopted\n2 _MREL Adopted\n",
                                         "2 _FREL Natural\n2 _MREL Adopted\n",
                                         "2 _FREL Step\n2 _MREL Natural\n",
                                         "2 PEDI birth\n2 _FREL Adopted\n2 _MREL Natural\n"};
const std::vector<std::string> kChilTies{"",
                                         "2 _FREL Natural\n2 _MREL Natural\n",
                                         "2 _FREL Adopted\n2 _MREL Adopted\n",
                                         "2 _FREL Foster\n2 _MREL Foster\n",
                                         "2 _FREL Natural\n2 _MREL Adopted\n",
                                         "2 _FREL Step\n2 _MREL Natural\n",
                                         "2 _FREL Unknown\n2 _MREL Natural\n"};

// Each child's tie as the project holds it, by the child's given name.
QStringList storedTies(db::Connection& c)
{
    QStringList out;
    db::Statement s(c, QStringLiteral("SELECT P.GIVN, C.TYPE_ID FROM CHILD C JOIN PERS P ON "
                                                                   "P.PERS_ID = C.PERS_ID ORDER BY P.GIVN"));
    while (s.step())
        out << s.text(0) + QLatin1Char('=') + QString::number(s.int64(1));
    return out;
}

// Every row of the project but the import's own stamps, name, submitter
// and keys of kept lines, and the record ids the export writes (kept when
// read again).
std::map<QString, QStringList> keptRows(db::Connection& c)
{
    auto rows = tableRows(c, {QStringLiteral("CREATE_DATE"), QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE"),
                              QStringLiteral("GEDCOM_LINES_ID"), QStringLiteral("GEDCOM_TIES_ID"), QStringLiteral("GEDCOM_RECORDS_ID"),
                              QStringLiteral("GEDCOM_DOCUMENTS_ID"), QStringLiteral("GEDCOM_NOTE_NAMES_ID"),
                              QStringLiteral("GEDCOM_NOTE_LINKS_ID")});
    rows.erase(QStringLiteral("SUBMITTER"));
    rows.erase(QStringLiteral("sqlite_sequence"));
    rows[QStringLiteral("CONFIG")].removeIf([](const QString& r) { return r.contains(QLatin1String("'NAME'")); });
    rows[QStringLiteral("GEDCOM_LINES")].removeIf([](const QString& r) { return r.contains(QLatin1String("'1 _UID ")); });
    return rows;
}

} // namespace

// Children of one family with any tie lines below their own FAMC lines and
// their family's CHIL lines, some ties changed in the project: the export
// read again gives each child the tie the project held, written again it is
// the same file, and the lines of a child whose two lines give different
// ties come back as written while its tie is unchanged.
RC_GTEST_FIXTURE_PROP(ImportFixture, ChildTieLinesComeBackWhileTheTieStands, ())
{
    const int kids = *rc::gen::inRange(1, 5);
    QByteArray persons = "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n";
    QByteArray family = "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
    std::vector<int> changed;
    for (int k = 1; k <= kids; ++k) {
        const QByteArray num = QByteArray::number(k + 2);
        persons += "0 @I" + num + "@ INDI\n1 NAME Kid" + num + " /K" + num + "/\n1 FAMC @F1@\n" +
                   QByteArray::fromStdString(*rc::gen::elementOf(kFamcTies));
        if (*rc::gen::inRange(0, 4) == 0)
            persons += "2 _XYZ own\n";
        family += "1 CHIL @I" + num + "@\n" + QByteArray::fromStdString(*rc::gen::elementOf(kChilTies));
        changed.push_back(*rc::gen::inRange(0, 3) == 0 ? *rc::gen::inRange(1, 4) : 0);
    }
    const QByteArray file = ged(QByteArray(persons + family).constData());
    RC_LOG() << file.toStdString();
    RC_ASSERT(import(file, nullptr, QStringLiteral("Ties")).ok);
    for (size_t k = 0; k < changed.size(); ++k)
        if (changed[k])
            target.exec(QStringLiteral("UPDATE CHILD SET TYPE_ID = %1 WHERE PERS_ID = (SELECT PERS_ID FROM PERS WHERE GIVN = 'Kid%2')")
                            .arg(changed[k])
                            .arg(k + 3));
    const QStringList held = storedTies(target);
    const std::map<QString, QStringList> before = keptRows(target);
    const QString first = exportFile(QStringLiteral("first.ged"), false);
    const QStringList firstLines = withoutStamps(gedcomFileLines(first));
    QFile written(first);
    RC_ASSERT(written.open(QIODevice::ReadOnly));
    RC_ASSERT(import(written.readAll(), nullptr, QStringLiteral("Again")).ok);
    RC_ASSERT(storedTies(target) == held);
    // Every table as before; the kept lines too while no tie changed (a
    // changed tie's lines no longer leave).
    const bool unchanged = std::all_of(changed.begin(), changed.end(), [](int c) { return c == 0; });
    std::map<QString, QStringList> after = keptRows(target);
    if (!unchanged)
        for (const QString& table : {QStringLiteral("GEDCOM_LINES"), QStringLiteral("GEDCOM_TIES")})
            after[table] = before.at(table);
    const QStringList changes = rowChanges(before, after);
    RC_LOG() << changes.join(QLatin1Char('\n')).toStdString() << "\n";
    RC_ASSERT(changes == QStringList());
    RC_ASSERT(withoutStamps(gedcomFileLines(exportFile(QStringLiteral("again.ged"), false))) == firstLines);
    if (unchanged) {
        const QString original = write(QStringLiteral("original.ged"), file);
        RC_ASSERT(gedTagsFindings(original, first) == QString());
    }
}

// Every pair of a child's own tie lines and its family's, many times over in
// one file of over a thousand persons: read back from the export, every table
// is as it was, the file written again is the same, and the tag comparison
// finds nothing lost.
TEST_F(ImportFixture, EveryPairOfChildTieLinesInALargeFile)
{
    QByteArray persons, families;
    int person = 0;
    for (int round = 0; round < 16; ++round)
        for (size_t f = 0; f < kFamcTies.size(); ++f) {
            const QByteArray fam = "@F" + QByteArray::number(round) + "_" + QByteArray::number(f) + "@";
            const QByteArray husb = QByteArray::number(++person), wife = QByteArray::number(++person);
            persons += "0 @I" + husb + "@ INDI\n1 NAME Tom /P" + husb + "/\n1 SEX M\n1 FAMS " + fam + "\n";
            persons += "0 @I" + wife + "@ INDI\n1 NAME Ann /P" + wife + "/\n1 SEX F\n1 FAMS " + fam + "\n";
            families += "0 " + fam + " FAM\n1 HUSB @I" + husb + "@\n1 WIFE @I" + wife + "@\n";
            for (size_t c = 0; c < kChilTies.size(); ++c) {
                const QByteArray kid = QByteArray::number(++person);
                persons += "0 @I" + kid + "@ INDI\n1 NAME Kid" + kid + " /P" + kid + "/\n1 FAMC " + fam + "\n"
                           + QByteArray::fromStdString(kFamcTies[(f + static_cast<size_t>(round)) % kFamcTies.size()]);
                families += "1 CHIL @I" + kid + "@\n" + QByteArray::fromStdString(kChilTies[c]);
            }
        }
    const QByteArray file = ged(QByteArray(persons + families).constData());
    const QString original = write(QStringLiteral("large.ged"), file);
    ASSERT_TRUE(import(file, nullptr, QStringLiteral("Large")).ok);
    const std::map<QString, QStringList> before = keptRows(target);
    const QString first = exportFile(QStringLiteral("first.ged"), false);
    EXPECT_EQ(gedTagsFindings(original, first), QString());
    QFile written(first);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(written.readAll(), nullptr, QStringLiteral("LargeAgain")).ok);
    EXPECT_EQ(rowChanges(before, keptRows(target)), QStringList());
    EXPECT_EQ(withoutStamps(gedcomFileLines(exportFile(QStringLiteral("again.ged"), false))),
              withoutStamps(gedcomFileLines(first)));
}

} // namespace kl::test
