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
// kind (citations too), the names, the reference numbers (REFN attributes)
// and the foster children.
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
    const QSet<QString> kinds{QStringLiteral("person"),   QStringLiteral("family"), QStringLiteral("event"),
                              QStringLiteral("placeobj"), QStringLiteral("source"), QStringLiteral("object"),
                              QStringLiteral("citation")};
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const auto a = xml.attributes();
        if (kinds.contains(name) && a.hasAttribute(QStringLiteral("handle")))
            ++c[name.toStdString()];
        else if (name == QLatin1String("name"))
            ++c["name"];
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
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return c;
}

class GrampsRoundTrip : public ImportFixture {
public:
    void SetUp() override
    {
        gramps = QStandardPaths::findExecutable(QStringLiteral("gramps"));
        if (gramps.isEmpty())
            GTEST_SKIP() << "gramps is not installed";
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

TEST_F(GrampsRoundTrip, SmallFileOfAnotherProgramKeepsWhatGrampsFinds)
{
    const auto [first, again] = roundTrip(fixturesDir() + QStringLiteral("/gedcom/paf-style.ged"), QStringLiteral("Paf"));
    // The file holds each kind that is counted.
    EXPECT_EQ(first.at("person"), 5) << text(first);
    EXPECT_EQ(first.at("refn"), 5) << text(first);
    EXPECT_EQ(first.at("foster"), 1) << text(first);
    EXPECT_EQ(again, first) << "again: " << text(again) << "\nfirst: " << text(first);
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
    EXPECT_EQ(again.at("citation"), 12) << text(again);
    auto [firstRest, againRest] = std::pair{first, again};
    firstRest.erase("citation");
    againRest.erase("citation");
    EXPECT_EQ(againRest, firstRest) << "again: " << text(again) << "\nfirst: " << text(first);
}

TEST_F(GrampsRoundTrip, ExampleTreeKeepsWhatGrampsFinds)
{
    const QString example = exampleTreeGedcom();
    if (example.isEmpty())
        GTEST_SKIP() << "KL_EXAMPLE_GED names no file";
    auto [first, again] = roundTrip(example, QStringLiteral("Example"));
    EXPECT_GT(first.at("person"), 2000) << text(first);
    // Known differences, left out of the comparison: notes (NOTE records
    // that no record of the tree points to have no place in a project, and
    // the several notes of one record are joined into one text) and places
    // (a residence's street address is kept as the event's note, its place
    // made of the city, state and country), and the citations below an
    // association and the two sealings, which have no place in a project
    // (and, until it is kept, below the SSN attribute).
    EXPECT_LE(first.at("citation") - again.at("citation"), 4) << text(again);
    for (Counts* c : {&first, &again}) {
        c->erase("note");
        c->erase("placeobj");
        c->erase("citation");
    }
    EXPECT_EQ(again, first) << "again: " << text(again) << "\nfirst: " << text(first);
}

} // namespace

} // namespace kl::test
