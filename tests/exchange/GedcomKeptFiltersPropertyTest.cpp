#include "HeldLinesCheck.h"
#include "ImportFixture.h"
#include "support/GedcomCheck.h"

#include <QRegularExpression>

#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

// The names a file may give its records of kinds the project keeps whole:
// its own, and names of the form the project stores its pointers in.
const std::vector<std::string> kWholeNames{"@X1@", "@X2@", "@INDI:1@", "@INDI:2@", "@FAM:1@", "@SUBM:0@", "@SOUR:1@", "@VOID:0@"};

struct Person {
    bool living = false, secret = false;
    std::vector<std::pair<std::string, int>> links; // (tag, whole record), kept lines pointing to one
    std::vector<int> knows;                         // kept lines pointing to other persons
    bool witness = false;                           // a birth whose kept line points to the first record
};

struct Whole {
    std::string name;
    std::vector<int> persons; // it names them
    std::vector<int> wholes;  // and these records kept whole
};

// The random project: its file and what a filter may make of it.
struct Project {
    std::vector<Person> persons;
    std::vector<Whole> wholes;
    bool family = false;

    QByteArray file() const
    {
        QByteArray out = "0 HEAD\n1 SOUR RANDOM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
        for (size_t i = 0; i < persons.size(); ++i) {
            const QByteArray n = QByteArray::number(static_cast<int>(i) + 1);
            const Person& p = persons[i];
            out += "0 @I" + n + "@ INDI\n1 NAME Given" + n + " /P" + n + "/\n1 SEX " + (i % 2 ? "F" : "M") + "\n1 _OWN P" + n + "\n";
            if (p.witness && !wholes.empty())
                out += "1 BIRT\n2 DATE 1900\n2 _WITN " + QByteArray::fromStdString(wholes.front().name) + "\n3 _TO W1\n";
            for (const auto& [tag, w] : p.links)
                out += "1 " + QByteArray::fromStdString(tag) + " " + QByteArray::fromStdString(wholes[static_cast<size_t>(w)].name)
                       + "\n2 _TO W" + QByteArray::number(w + 1) + "\n";
            for (int k : p.knows)
                out += "1 _ASSO2 @I" + QByteArray::number(k + 1) + "@\n2 _TO P" + QByteArray::number(k + 1) + "\n";
            if (family && i < 2)
                out += "1 FAMS @F1@\n";
        }
        if (family)
            out += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 _FSTAT together\n";
        for (size_t j = 0; j < wholes.size(); ++j) {
            const Whole& w = wholes[j];
            out += "0 " + QByteArray::fromStdString(w.name) + " _REC\n1 _KIT W" + QByteArray::number(static_cast<int>(j) + 1) + "\n";
            for (int k : w.persons)
                out += "1 _WHO @I" + QByteArray::number(k + 1) + "@\n2 _TO P" + QByteArray::number(k + 1) + "\n";
            for (int k : w.wholes)
                out += "1 _LINK " + QByteArray::fromStdString(wholes[static_cast<size_t>(k)].name) + "\n2 _TO W"
                       + QByteArray::number(k + 1) + "\n";
        }
        return out + "0 TRLR\n";
    }
};

rc::Gen<Project> project()
{
    return rc::gen::exec([] {
        Project p;
        p.persons.resize(static_cast<size_t>(*rc::gen::inRange(2, 5)));
        const std::vector<bool> named = *rc::gen::container<std::vector<bool>>(kWholeNames.size(), rc::gen::arbitrary<bool>());
        std::vector<std::string> names;
        for (size_t n = 0; n < kWholeNames.size() && names.size() < 4; ++n)
            if (named[n])
                names.push_back(kWholeNames[n]);
        const int persons = static_cast<int>(p.persons.size());
        const int wholes = static_cast<int>(names.size());
        for (const std::string& name : names) {
            Whole w;
            w.name = name;
            w.persons = *rc::gen::container<std::vector<int>>(static_cast<size_t>(*rc::gen::inRange(0, 3)), rc::gen::inRange(0, persons));
            if (*rc::gen::inRange(0, 3) == 0)
                w.wholes.push_back(*rc::gen::inRange(0, wholes));
            p.wholes.push_back(std::move(w));
        }
        for (Person& person : p.persons) {
            person.living = *rc::gen::arbitrary<bool>();
            person.secret = *rc::gen::inRange(0, 4) == 0;
            if (wholes > 0) {
                const int links = *rc::gen::inRange(0, 3);
                for (int l = 0; l < links; ++l)
                    person.links.emplace_back(*rc::gen::element<std::string>("_DNA", "_LINK"), *rc::gen::inRange(0, wholes));
                person.witness = *rc::gen::inRange(0, 3) == 0;
            }
            if (*rc::gen::arbitrary<bool>())
                person.knows.push_back(*rc::gen::inRange(0, persons));
        }
        p.family = *rc::gen::arbitrary<bool>();
        return p;
    });
}

// "level tag value" lines of an export, with the level-0 tag of each record.
struct Exported {
    QStringList lines;
    QHash<QString, QStringList> records; // xref -> its lines
};

Exported readExport(const QString& path)
{
    Exported e;
    e.lines = gedcomFileLines(path);
    QString current;
    for (const QString& l : std::as_const(e.lines)) {
        if (l.startsWith(QLatin1String("0 ")))
            current = l.startsWith(QLatin1String("0 @")) ? l.section(QLatin1Char(' '), 1, 1) : QString();
        if (!current.isEmpty())
            e.records[current] << l;
    }
    return e;
}

} // namespace

// Random persons (living or not, private or not) with kept lines pointing to
// one another and to records kept whole, some of them named in the form the
// project stores its own pointers in, exported with random filters in both
// versions: no kept line of a person left out or hidden and no record kept
// whole that names one appears; every pointer names a record written, and
// the record the file meant; the kept lines of every person shown in full
// are there.
RC_GTEST_FIXTURE_PROP(ImportFixture, KeptLinesAndRecordsFollowTheFilters, ())
{
    const Project p = *project();
    const QByteArray file = p.file();
    RC_LOG() << file.toStdString();
    RC_ASSERT(import(file, nullptr, QStringLiteral("Kept")).ok);
    for (size_t i = 0; i < p.persons.size(); ++i)
        target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = ?, RESN = ? WHERE GIVN = ?"),
                    {{{}, p.persons[i].living ? 1 : 0},
                     {{}, p.persons[i].secret ? QVariant(1) : QVariant()},
                     {{}, QStringLiteral("Given%1").arg(i + 1)}});

    exchange::ExportOptions o;
    o.target = dir->file(QStringLiteral("kept.ged"));
    o.includeMedia = false;
    o.hideLiving = *rc::gen::arbitrary<bool>();
    o.includePrivate = *rc::gen::arbitrary<bool>();
    o.gedcom7 = *rc::gen::arbitrary<bool>();
    const std::vector<bool> chosen = *rc::gen::container<std::vector<bool>>(p.persons.size(), rc::gen::arbitrary<bool>());
    const bool some = *rc::gen::arbitrary<bool>() && std::find(chosen.begin(), chosen.end(), true) != chosen.end();
    if (some) {
        QSet<qint64> keys;
        for (size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i])
                keys.insert(scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = ?"), {{{}, QStringLiteral("Given%1").arg(i + 1)}})
                                .toLongLong());
        o.persons = keys;
    }
    RC_LOG() << "hide living " << o.hideLiving << ", private " << o.includePrivate << ", 7.0 " << o.gedcom7 << ", chosen "
             << (some ? "some" : "all") << "\n";
    for (bool c : chosen)
        RC_LOG() << c << " ";
    RC_ASSERT(exchange::ExportGedcom(target, o));
    const Exported e = readExport(o.target);
    RC_LOG() << "\n" << e.lines.join(QLatin1Char('\n')).toStdString() << "\n";

    // Who is written, and who in full.
    std::vector<bool> written(p.persons.size()), shown(p.persons.size());
    for (size_t i = 0; i < p.persons.size(); ++i) {
        written[i] = (!some || chosen[i]) && (o.includePrivate || !p.persons[i].secret);
        shown[i] = written[i] && !(o.hideLiving && p.persons[i].living);
    }
    // The records kept whole that name someone not shown, themselves or
    // through the records they name.
    std::vector<bool> out(p.wholes.size(), false);
    for (bool more = true; more;) {
        more = false;
        for (size_t j = 0; j < p.wholes.size(); ++j) {
            bool o2 = out[j];
            for (int k : p.wholes[j].persons)
                o2 = o2 || !shown[static_cast<size_t>(k)];
            for (int k : p.wholes[j].wholes)
                o2 = o2 || out[static_cast<size_t>(k)];
            more = more || o2 != out[j];
            out[j] = o2;
        }
    }
    const QStringList& lines = e.lines;
    RC_ASSERT(pointersToNothing(lines, o.gedcom7) == QStringList());
    for (size_t i = 0; i < p.persons.size(); ++i)
        RC_ASSERT(lines.contains(QStringLiteral("1 _OWN P%1").arg(i + 1)) == shown[i]);
    for (size_t j = 0; j < p.wholes.size(); ++j) {
        const bool there = lines.contains(QStringLiteral("1 _KIT W%1").arg(j + 1));
        if (out[j])
            RC_ASSERT(!there);
        // A record of written persons alone leaves.
        if (!out[j] && !p.wholes[j].persons.empty())
            RC_ASSERT(there);
    }
    // Each pointer names the record the file meant: a person by its name, a
    // record kept whole by its kit.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        static const QRegularExpression kTo(QStringLiteral("^(\\d+) _TO ([PW])(\\d+)$"));
        const QRegularExpressionMatch m = kTo.match(lines.at(i + 1));
        if (!m.hasMatch())
            continue;
        const QString xref = lines.at(i).section(QLatin1Char(' '), 2);
        const QStringList record = e.records.value(xref);
        RC_LOG() << lines.at(i).toStdString() << " -> " << record.join(QStringLiteral(" | ")).toStdString() << "\n";
        if (m.captured(2) == QLatin1String("W")) {
            RC_ASSERT(record.contains(QStringLiteral("1 _KIT W") + m.captured(3)));
        } else {
            const size_t k = m.captured(3).toULongLong() - 1;
            RC_ASSERT(record.contains(shown[k] ? QStringLiteral("1 NAME Given%1 /P%1/").arg(k + 1) : QStringLiteral("1 NAME Living People")));
        }
    }
    // The version's grammar: 5.5.1 lets a program's own tag point anywhere.
    if (o.gedcom7) {
        RC_ASSERT(ged7CheckFindings(o.target) == QStringList());
    } else {
        QStringList faults = gedcomCheckFile(o.target);
        faults.removeIf([](const QString& f) { return f.contains(QLatin1String("a pointer under _")); });
        RC_ASSERT(faults == QStringList());
    }
}

} // namespace kl::test
