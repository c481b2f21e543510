// A tree taken through this program's import and export, read by Debian's
// gramps: what gramps finds in the file we write equals what it finds in the
// file we read. Skipped where gramps is not installed.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "support/ExampleTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <map>
#include <string>

namespace kl::test {

namespace {

using Counts = std::map<std::string, int>;

std::string text(const Counts& c)
{
    std::string out;
    for (const auto& [k, v] : c)
        out += k + '=' + std::to_string(v) + ' ';
    return out;
}

// What gramps makes of a GEDCOM file, counted in its own XML: records of each
// kind (citations too), the names and the citations below them, the
// attributes by type, the reference numbers (REFN attributes), the foster
// children and every child's ties.
// Its notes of the import's own problems are not the tree's notes.
Counts grampsCounts(const QString& gramps, const QString& ged, const QString& work)
{
    QDir().mkpath(work + QStringLiteral("/home"));
    const QString out = work + QStringLiteral("/tree.gramps");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gramps, {QStringLiteral("-y"), QStringLiteral("-i"), ged, QStringLiteral("-e"), out});
    // A cap, not a figure: gramps reads the example tree in seconds.
    if (!p.waitForFinished(600000) || !QFileInfo(out).isFile()) {
        ADD_FAILURE() << "gramps gave no tree for " << ged.toStdString() << ": " << p.readAll().toStdString();
        return {};
    }
    QProcess unzip;
    unzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), out});
    unzip.waitForFinished(120000);
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    Counts c;
    const QSet<QString> kinds{QStringLiteral("person"), QStringLiteral("family"),   QStringLiteral("event"),
                              QStringLiteral("placeobj"), QStringLiteral("source"), QStringLiteral("object"),
                              QStringLiteral("citation")};
    int inName = 0; // the depth of "name" elements around the reader
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("name"))
            --inName;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const auto a = xml.attributes();
        if (kinds.contains(name) && a.hasAttribute(QStringLiteral("handle")))
            ++c[name.toStdString()];
        else if (name == QLatin1String("note") && a.hasAttribute(QStringLiteral("handle"))
                 && a.value(QStringLiteral("type")) != QLatin1String("GEDCOM import"))
            ++c["note"];
        else if ((name == QLatin1String("attribute") || name == QLatin1String("srcattribute"))
                 && a.value(QStringLiteral("type")) == QLatin1String("REFN"))
            ++c["refn"];
        else if (name == QLatin1String("childref")
                 && (a.value(QStringLiteral("frel")) == QLatin1String("Foster")
                     || a.value(QStringLiteral("mrel")) == QLatin1String("Foster")))
            ++c["foster"];
        else if (name == QLatin1String("childref") && (a.hasAttribute(QStringLiteral("frel")) || a.hasAttribute(QStringLiteral("mrel"))))
            ++c["tie " + a.value(QStringLiteral("frel")).toString().toStdString() + '/'
                + a.value(QStringLiteral("mrel")).toString().toStdString()];
        if (name == QLatin1String("name")) {
            ++c["name"];
            ++inName;
        } else if (name == QLatin1String("citationref") && inName > 0) {
            ++c["name citation"];
        }
        else if (name == QLatin1String("attribute"))
            ++c["attribute " + a.value(QStringLiteral("type")).toString().toStdString()];
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return c;
}

// What the program's file holds less (or more) than the file read, for
// Gramps' example tree:
const Counts kExampleDifferences = {
    // A NOTE record two records point to leaves as text at each (two notes
    // where gramps made one). NOTE records no record points to leave as
    // they came. (A record's several notes, shared or its own, leave as
    // several; a residence's address leaves as its address, no longer also
    // as a note of its street.)
    {"note", 1},
    // A web address (under an address in the tree) is a fact of its own.
    {"attribute Web site", 1},
    // Media whose files were not found at import (the tree's pictures lie
    // beside it, not in the test's folder) are left out of the project's
    // documents, and leave as the tree wrote them, their citation with them:
    // no object or citation differs.
    // A child's ties to its father and mother that differ leave as the tree
    // wrote them: no tie differs.
};

// And for the file in the style of Family Tree Maker.
const Counts kFtmDifferences = {
    // The cause of death, height and weight leave under their own tags, as
    // they came, and a child's ties to its father and mother as the family
    // wrote them: nothing differs.
};

// And for the file of a scholar's program with the causes, certainties and
// citations other programs write where few readers look.
const Counts kScholarDifferences = {
    // Causes of standard events that have no cause field describe their
    // event or fact: two notes where gramps made cause attributes (the cause
    // of an event of the writer's own kind comes back as its line); the
    // death's cause written apart ("_DCAUSE") is the death's own, no event of
    // its own.
    {"attribute Cause", -2},
    {"note", 2},
    {"event", -1},
    // The alias's citation, which gramps does not read below the alias,
    // leaves below the main name the alias is of.
    {"citation", 1},
};

class GrampsRoundTrip : public ImportFixture {
public:
    void SetUp() override
    {
        gramps = QStandardPaths::findExecutable(QStringLiteral("gramps"));
        if (gramps.isEmpty())
            FAIL() << "gramps is not installed";
        ImportFixture::SetUp();
    }

    // Gramps' counts of `ged`, and of the file this program writes after
    // importing it.
    std::pair<Counts, Counts> roundTrip(const QString& ged, const QString& name)
    {
        QFile f(ged);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const gedcom::ImportResult r = import(f.readAll(), nullptr, name);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        exchange::ExportOptions o;
        o.target = dir->file(name + QStringLiteral("-again.ged"));
        o.version = QStringLiteral("1.16.0.0");
        o.clearMediaFolder = true;
        o.docFolder = dir->file(name + QStringLiteral("_files"));
        EXPECT_TRUE(exchange::ExportGedcom(target, o));
        return {grampsCounts(gramps, ged, dir->file(name + QStringLiteral("-first"))),
                grampsCounts(gramps, o.target, dir->file(name + QStringLiteral("-again")))};
    }

    QString gramps;
};

// The counts of the file written equal those of the file read, but for the
// differences given (written minus read), each exactly.
// The record keys ("_UID", "RIN") and the family's child count ("NCHI")
// that this program's file gives every record, which gramps keeps as
// attributes: never fewer than the file read had.
void expectSameBut(const Counts& first, const Counts& again, const Counts& differences)
{
    Counts keys = first;
    keys.insert(again.begin(), again.end());
    for (const auto& [key, unused] : keys) {
        const auto find = [&key](const Counts& c) {
            const auto it = c.find(key);
            return it == c.end() ? 0 : it->second;
        };
        if (key == "attribute _UID" || key == "attribute RIN" || key == "attribute Number of Children")
            EXPECT_GE(find(again), find(first)) << key;
        else
            EXPECT_EQ(find(again) - find(first), find(differences))
                << key << "\nagain: " << text(again) << "\nfirst: " << text(first);
    }
}

TEST_F(GrampsRoundTrip, SmallFileOfAnotherProgramKeepsWhatGrampsFinds)
{
    const auto [first, again] = roundTrip(fixturesDir() + QStringLiteral("/gedcom/paf-style.ged"), QStringLiteral("Paf"));
    // The file holds each kind that is counted.
    EXPECT_EQ(first.at("person"), 5) << text(first);
    EXPECT_EQ(first.at("refn"), 5) << text(first);
    EXPECT_EQ(first.at("foster"), 1) << text(first);
    expectSameBut(first, again, {});
    // Gramps keeps no submitter; the project keeps its contacts.
    EXPECT_EQ(rows(QStringLiteral("SELECT EMAIL || '|' || FAX || '|' || WWW FROM SUBMITTER")),
              QStringList{QStringLiteral("jan@example.org|+48 12 345 67 80|http://kowalski.example.org")});
}

TEST_F(GrampsRoundTrip, SourceRichFileKeepsItsCitationsNamesAndEvents)
{
    const auto [first, again] = roundTrip(fixturesDir() + QStringLiteral("/gedcom/ftm-style.ged"), QStringLiteral("Ftm"));
    EXPECT_EQ(first.at("name"), 4) << text(first);
    EXPECT_EQ(first.at("event"), 7) << text(first);
    // Gramps keeps the citations below SEX as the person's, one for each
    // line (but for one it merges with an equal one); the project keeps them
    // once per source and page, and these repeat the names' citations.
    EXPECT_EQ(first.at("citation"), 14) << text(first);
    // Every name's citations, the main names' too, stay below their names.
    EXPECT_EQ(first.at("name citation"), 5) << text(first);
    expectSameBut(first, again, {{"citation", -2}});
}

TEST_F(GrampsRoundTrip, ExampleTreeKeepsWhatGrampsFinds)
{
    const QString example = exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no file";
    auto [first, again] = roundTrip(example, QStringLiteral("Example"));
    EXPECT_GT(first.at("person"), 2000) << text(first);
    expectSameBut(first, again, kExampleDifferences);
}

TEST_F(GrampsRoundTrip, SourceRichFilesOfOtherProgramsKeepWhatGrampsFinds)
{
    struct Case {
        const char* file;
        Counts differences;
    };
    const Case cases[] = {
        {"ftm-attributes.ged", kFtmDifferences},
        {"paf-qualifiers.ged", {}},
        {"scholar-evidence.ged", kScholarDifferences},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, 0);
        const auto [first, again] = roundTrip(fixturesDir() + QStringLiteral("/gedcom/") + QString::fromLatin1(c.file), name);
        EXPECT_GE(first.at("citation"), 3) << text(first);
        expectSameBut(first, again, c.differences);
    }
}

// Files in 8-bit code pages with dual years, and one with dates of no
// place in a date's parts: gramps finds in the program's file what it finds
// in the file read.
TEST_F(GrampsRoundTrip, CodePagesAndOddDatesKeepWhatGrampsFinds)
{
    for (const char* file : {"ansi-dual-dates.ged", "ibmpc-dos.ged", "scholar-odd-dates.ged"}) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file).section(QLatin1Char('.'), 0, 0);
        const auto [first, again] = roundTrip(fixturesDir() + QStringLiteral("/gedcom/") + QString::fromLatin1(file), name);
        EXPECT_GE(first.at("person"), 2) << text(first);
        expectSameBut(first, again, {});
    }
}

} // namespace

} // namespace kl::test
