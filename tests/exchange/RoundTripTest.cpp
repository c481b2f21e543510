// A project exported as GEDCOM and imported into a new project comes back
// whole: every table that holds what a genealogist entered is compared row by
// row, each row's own key left out and every reference replaced by what it
// points to (a person by name, sex and birth; a date by its parts; a place by
// its name and coordinates).
//
// Places compare by their path in the place tree (each place's name with its
// parents' above it), its own short name, type and coordinates; a reference
// to a place by that path.
//
// Not compared: the history tables (an import is a change of its own), places
// outside the tree that nothing names (a file has no record of them), the date rows
// (compared through their references), the reference books (the same
// template on both sides), twins and event witnesses (GEDCOM has no record of
// them), albums and document thumbnails (made again from the files), and the
// columns the program derives from others (display names, the person row's
// birth, death and life span, which follow the events compared; the living
// flag, which a file carries only as a death event and the import decides
// again by age).
#include "ImportFixture.h"

#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "support/ExchangeFixture.h"
#include "support/GedcomCheck.h"

#include <QCryptographicHash>

#include <functional>
#include <iostream>

namespace kl::test {

namespace {

// One project as text: per table, its rows as sorted lines.
class Canon {
public:
    explicit Canon(const QString& file)
    {
        c_.open(file);
        loadKeys();
    }

    QMap<QString, QStringList> tables()
    {
        QMap<QString, QStringList> out;
        for (const char* t : {"PERS", "PERS_NAME", "PERS_NAME_SOUR", "PERS_SOUR", "PERS_DOC", "PERS_EVEN", "PERS_EVEN_VALUE",
                              "PERS_EVEN_SOUR", "PERS_EVEN_DOC", "PERS_EVEN_MEM", "PERS_FACT", "PERS_FACT_SOUR",
                              "PERS_FACT_DOC", "FAM", "FAM_SOUR", "FAM_DOC", "CHILD", "SOUR", "REPO", "DOC", "DOC_SOUR"})
            out.insert(QString::fromLatin1(t), table(QString::fromLatin1(t)));
        out.insert(QStringLiteral("PLACE"), treePlaces_);
        return out;
    }

private:
    QString dateText(const QVariant& id)
    {
        if (id.isNull() || id.toLongLong() <= 0)
            return {};
        return dates_.value(id.toLongLong(), QStringLiteral("?"));
    }
    QString placeText(const QVariant& id)
    {
        if (id.isNull() || id.toLongLong() <= 0)
            return {};
        return places_.value(id.toLongLong(), QStringLiteral("?"));
    }
    static QString of(const QHash<qint64, QString>& keys, const QVariant& id)
    {
        if (id.isNull() || id.toLongLong() <= 0)
            return {};
        return keys.value(id.toLongLong(), QStringLiteral("?") + id.toString());
    }
    void each(const QString& sql, const std::function<void(db::Statement&)>& f)
    {
        db::Statement st(c_, sql);
        while (st.step())
            f(st);
    }

    void loadKeys()
    {
        each(QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2 FROM DATES"),
             [&](db::Statement& s) {
                 // The second date only where the kind has one.
                 const int n = s.int64(2) == 2 || s.int64(2) == 3 ? 11 : 7;
                 QStringList parts;
                 for (int i = 1; i < n; ++i)
                     parts << QString::number(s.int64(i));
                 dates_.insert(s.int64(0), parts.join(QLatin1Char(',')));
             });
        struct PlaceRow {
            QString name, own;
            qint64 parent = -1;
        };
        QHash<qint64, PlaceRow> rows;
        each(QStringLiteral("SELECT P.PLACE_ID, COALESCE(NULLIF(TRIM(P.GOOGLE_NAME), ''), P.LONG_NAME), P.LATITUDE, P.LONGITUDE, "
                            "P.PARENT_ID, P.SHORT_NAME, T.TYPE_NAME_EN FROM PLACE P LEFT JOIN PLACE_TYPE T ON "
                            "T.PLACE_TYPE_ID = P.PLACE_TYPE_ID"),
             [&](db::Statement& s) {
                 rows.insert(s.int64(0), {s.text(1),
                                          QLatin1Char('@') + (s.isNull(2) ? QString() : QString::number(s.real(2), 'f', 4))
                                              + QLatin1Char(',') + (s.isNull(3) ? QString() : QString::number(s.real(3), 'f', 4)),
                                          s.isNull(4) ? -1 : s.int64(4)});
                 shortNames_.insert(s.int64(0), s.text(5) + QLatin1Char('|') + s.text(6));
             });
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            // The names from the top of the tree down to the place.
            QStringList path{it->name};
            bool inTree = it->parent == 1;
            QSet<qint64> seen{it.key()};
            for (qint64 up = it->parent; up > 1 && rows.contains(up) && !seen.contains(up); up = rows[up].parent) {
                seen.insert(up);
                path.prepend(rows[up].name);
                inTree = rows[up].parent == 1;
            }
            const QString text = path.join(QStringLiteral(" > ")) + it->own;
            places_.insert(it.key(), text);
            if (inTree)
                treePlaces_ << text + QLatin1Char('|') + shortNames_.value(it.key());
        }
        treePlaces_.sort();
        // A person is known by name, sex and the date of the first birth event.
        each(QStringLiteral("SELECT P.PERS_ID, P.SURN, P.GIVN, P.MIDN, P.SEX, (SELECT E.DATE_ID FROM PERS_EVEN E WHERE "
                            "E.PERS_ID = P.PERS_ID AND E.EVEN_TYPE_ID = 67 ORDER BY E.PERS_EVEN_ID LIMIT 1) FROM PERS P"),
             [&](db::Statement& s) {
            persons_.insert(s.int64(0), QStringList{s.text(1), s.text(2), s.text(3), s.text(4), dateText(s.value(5))}.join(
                                            QLatin1Char('/')));
        });
        each(QStringLiteral("SELECT EVEN_TYPE_ID, COALESCE(NULLIF(GED_CODE, ''), EVEN_TYPE_NAME) FROM EVEN_TYPE"),
             [&](db::Statement& s) { types_.insert(s.int64(0), s.text(1)); });
        each(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE MEM_COUNT = 1000 AND STATUS = 0"),
             [&](db::Statement& s) { witnessRoles_.insert(s.int64(0)); });
        each(QStringLiteral("SELECT EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, STATUS, MEM_NAME_MEN FROM EVEN_TYPE_MEM"),
             [&](db::Statement& s) {
                 roles_.insert(s.int64(0), of(types_, s.value(1)) + QLatin1Char('/') + s.text(2) + QLatin1Char('/') + s.text(3));
             });
        each(QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, COLUMN_TYPE FROM FACT_TYPE"), [&](db::Statement& s) {
            factTypes_.insert(s.int64(0), s.text(1));
            factColumns_.insert(s.int64(0), s.text(2).toUpper());
        });
        each(QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM"), [&](db::Statement& s) {
            families_.insert(s.int64(0), of(persons_, s.value(1)) + QLatin1Char('&') + of(persons_, s.value(2)));
        });
        each(QStringLiteral("SELECT PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID FROM PERS_EVEN"),
             [&](db::Statement& s) {
                 events_.insert(s.int64(0), QStringList{of(types_, s.value(1)), of(persons_, s.value(2)),
                                                        of(persons_, s.value(3)), dateText(s.value(4)), placeText(s.value(5))}
                                                .join(QLatin1Char('|')));
             });
        each(QStringLiteral("SELECT PERS_FACT_ID, FACT_TYPE_ID, PERS_ID, COALESCE(VALUE_TEXT, VALUE_MEMO, VALUE_NUMBER) "
                            "FROM PERS_FACT"),
             [&](db::Statement& s) {
                 facts_.insert(s.int64(0), of(factTypes_, s.value(1)) + QLatin1Char('|') + of(persons_, s.value(2))
                                               + QLatin1Char('|') + s.text(3));
             });
        each(QStringLiteral("SELECT PERS_NAME_ID, PERS_ID, TYPE_ID, GIVN, MIDN, SURN FROM PERS_NAME"), [&](db::Statement& s) {
            names_.insert(s.int64(0), QStringList{of(persons_, s.value(1)), s.text(2), s.text(3), s.text(4), s.text(5)}.join(
                                          QLatin1Char('|')));
        });
        each(QStringLiteral("SELECT DOC_ID, FILE_NAME, DOC_NAME FROM DOC"),
             [&](db::Statement& s) { docs_.insert(s.int64(0), s.text(1) + QLatin1Char('|') + s.text(2)); });
        each(QStringLiteral("SELECT SOUR_ID, SOUR_NAME FROM SOUR"), [&](db::Statement& s) { sources_.insert(s.int64(0), s.text(1)); });
        each(QStringLiteral("SELECT REPO_ID, REPO_NAME FROM REPO"), [&](db::Statement& s) { repos_.insert(s.int64(0), s.text(1)); });
    }

    // A cell as text; an empty text for null, empty and what is not compared.
    QString cell(const QString& table, const QString& column, const QVariant& v, db::Statement& row)
    {
        static const QSet<QString> persons{QStringLiteral("PERS_ID"), QStringLiteral("PERS_ID2"), QStringLiteral("PERS1_ID"),
                                           QStringLiteral("PERS2_ID")};
        static const QSet<QString> dates{QStringLiteral("DATE_ID"),       QStringLiteral("BIRTH_DATE_ID"),
                                         QStringLiteral("DEAD_DATE_ID"),  QStringLiteral("DATE_START_ID"),
                                         QStringLiteral("DATE_RAZ_ID"),   QStringLiteral("SOUR_DATE")};
        static const QSet<QString> places{QStringLiteral("PLACE_ID"), QStringLiteral("BIRTH_PLACE_ID"),
                                          QStringLiteral("DEAD_PLACE_ID"), QStringLiteral("PLACE_START_ID"),
                                          QStringLiteral("PLACE_RAZ_ID")};
        if (persons.contains(column))
            return of(persons_, v);
        if (dates.contains(column))
            return dateText(v);
        if (places.contains(column))
            return placeText(v);
        if (column == QLatin1String("FAM_ID"))
            return of(families_, v);
        if (column == QLatin1String("PERS_EVEN_ID"))
            return of(events_, v);
        if (column == QLatin1String("PERS_FACT_ID"))
            return of(facts_, v);
        if (column == QLatin1String("PERS_NAME_ID"))
            return of(names_, v);
        if (column == QLatin1String("DOC_ID"))
            return of(docs_, v);
        if (column == QLatin1String("SOUR_ID"))
            return of(sources_, v);
        if (column == QLatin1String("REPO_ID"))
            return of(repos_, v);
        if (column == QLatin1String("FACT_TYPE_ID"))
            return of(factTypes_, v);
        if (column == QLatin1String("EVEN_TYPE_MEM_ID"))
            return of(roles_, v);
        if (column == QLatin1String("EVEN_TYPE_ID") && table == QLatin1String("PERS_EVEN"))
            return of(types_, v);
        if (column == QLatin1String("IMAGE_FOTO"))
            return v.isNull() ? QString() : QStringLiteral("picture");
        if (column == QLatin1String("VALUE_NUMBER") && table == QLatin1String("PERS_FACT")) {
            QString type;
            for (int i = 0; i < row.columnCount(); ++i)
                if (row.columnName(i) == QLatin1String("FACT_TYPE_ID"))
                    type = factColumns_.value(row.int64(i));
            if (type == QLatin1String("PLACE"))
                return placeText(v);
            if (type == QLatin1String("DATE"))
                return dateText(v);
        }
        if (column == QLatin1String("RESN") && v.toInt() == 0)
            return {}; // no restriction, however written
        if (column == QLatin1String("FILE_EXT"))
            return v.toString().toLower();
        if (column == QLatin1String("EVEN_TYPE_MEM_ID") && table == QLatin1String("PERS_EVEN_MEM"))
            return of(roles_, v);
        return v.isNull() ? QString() : v.toString().trimmed();
    }

    QStringList table(const QString& name)
    {
        // Time stamps and file locations differ by nature; the rest is content.
        static const QSet<QString> skipped{
            QStringLiteral("CREATE_DATE"),    QStringLiteral("MODIFY_DATE"),   QStringLiteral("FILE_PATH"),
            QStringLiteral("FILE_PATH_BACK"), QStringLiteral("FILE_DATE"),     QStringLiteral("TWINS_ID"),
            QStringLiteral("FAVORITE"),       QStringLiteral("DISPLAY_NAME"),  QStringLiteral("FULL_NAME"),
            QStringLiteral("BIRTH_DATE_ID"),  QStringLiteral("BIRTH_PLACE_ID"), QStringLiteral("DEAD_DATE_ID"),
            QStringLiteral("DEAD_PLACE_ID"),  QStringLiteral("LIFE_TIME"),     QStringLiteral("LIFE_TIME_TYPE"),
            QStringLiteral("IS_PRIVATE"),     QStringLiteral("ALBUM_ID"),      QStringLiteral("FILE_SIZE"),
            QStringLiteral("ROTATE"),         QStringLiteral("IS_LIFE")};
        const bool doc = name == QLatin1String("DOC");
        QStringList out;
        db::Statement st(c_, QStringLiteral("SELECT * FROM ") + name);
        while (st.step()) {
            QStringList cells;
            for (int i = 1; i < st.columnCount(); ++i) {
                const QString column = st.columnName(i);
                if (skipped.contains(column) || (doc && column == QLatin1String("IMAGE_FOTO")))
                    continue;
                cells << column + QLatin1Char('=') + cell(name, column, st.value(i), st);
            }
            const QString line = cells.join(QLatin1Char('|'));
            // Witnesses: no record of GEDCOM holds them.
            if (name == QLatin1String("PERS_EVEN_MEM") && witnessRoles_.contains(st.int64(2)))
                continue;
            out << line;
        }
        out.sort();
        return out;
    }

    db::Connection c_;
    QSet<qint64> witnessRoles_;
    QStringList treePlaces_;
    QHash<qint64, QString> dates_, places_, shortNames_, persons_, types_, roles_, factTypes_, factColumns_, families_, events_, facts_,
        names_, docs_, sources_, repos_;
};

// Lines of `a` not in `b` (as a multiset).
QStringList minus(const QStringList& a, const QStringList& b)
{
    QHash<QString, int> rest;
    for (const QString& l : b)
        ++rest[l];
    QStringList out;
    for (const QString& l : a) {
        if (rest.value(l) > 0)
            --rest[l];
        else
            out << l;
    }
    return out;
}

class RoundTrip : public ImportFixture {
public:
    gedcom::ImportResult exportAndImport(const QString& source, const QString& name)
    {
        db::Connection c;
        c.open(source);
        exchange::ExportOptions o;
        o.target = dir->file(name + QStringLiteral("-out/") + name + QStringLiteral(".ged"));
        QDir().mkpath(QFileInfo(o.target).path());
        o.version = QStringLiteral("1.16.0.0");
        o.languageName = QStringLiteral("Русский");
        o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
        EXPECT_TRUE(exchange::ExportGedcom(c, o));
        c.close();
        exported = o.target;
        const QStringList faults = gedcomCheckFile(o.target);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        gedcom::ImportOptions io = options(o.target, name + QStringLiteral("Back"), 1);
        const gedcom::ImportResult r = runGedcomImport(io);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        imported = io.details.file;
        if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM")) {
            QFile f(o.target);
            f.open(QIODevice::ReadOnly);
            std::cout << f.readAll().toStdString();
        }
        return r;
    }
    // Every line that differs, "lost TABLE: row" or "gained TABLE: row".
    QStringList differences(const QString& a, const QString& b)
    {
        const QMap<QString, QStringList> before = Canon(a).tables();
        const QMap<QString, QStringList> after = Canon(b).tables();
        QStringList out;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            for (const QString& l : minus(it.value(), after.value(it.key())))
                out << QStringLiteral("lost ") + it.key() + QStringLiteral(": ") + l;
            for (const QString& l : minus(after.value(it.key()), it.value()))
                out << QStringLiteral("gained ") + it.key() + QStringLiteral(": ") + l;
        }
        return out;
    }
    QString exported, imported;
};

// Writes the differences where a developer can compare them side by side.
void keep(const QStringList& diff)
{
    const QString path = qEnvironmentVariable("KL_ROUNDTRIP_DIFF");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(diff.join(QLatin1Char('\n')).toUtf8());
}

} // namespace

TEST_F(RoundTrip, ExchangeFixtureComesBack)
{
    const ExchangeProject p = makeExchangeProject(dir->file(QStringLiteral("fix")));
    {
        // The fixture is made by hand: its family row names its marriage, as
        // the program keeps it.
        db::Connection c;
        c.open(p.database);
        c.exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = (SELECT E.DATE_ID FROM PERS_EVEN E WHERE E.EVEN_TYPE_ID = 83 AND "
                              "E.PERS_ID = FAM.PERS1_ID AND E.PERS_ID2 = FAM.PERS2_ID), PLACE_START_ID = (SELECT E.PLACE_ID "
                              "FROM PERS_EVEN E WHERE E.EVEN_TYPE_ID = 83 AND E.PERS_ID = FAM.PERS1_ID AND E.PERS_ID2 = "
                              "FAM.PERS2_ID)"));
    }
    const gedcom::ImportResult r = exportAndImport(p.database, QStringLiteral("Fam"));
    ASSERT_TRUE(r.ok);
    QStringList diff = differences(p.database, imported);
    diff.sort();
    keep(diff);
    // What the target cannot take, nothing else: a fact type and an event
    // field the target's template does not know are listed; the file names
    // of documents are made safe ("../x.jpg") and unique ("photo.jpg" twice)
    // on export; the fixture's events have no participant rows, which the
    // import writes.
    // A fact of a type the target does not know comes back under a type
    // made for it, named as the file names it.
    const QStringList dropped{QStringLiteral("lost PERS_FACT: PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|FACT_TYPE_ID=ABC|"
                                             "VALUE_TEXT=abc value"),
                              QStringLiteral("gained PERS_FACT: PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|FACT_TYPE_ID="
                                             "Abc fact|VALUE_TEXT=abc value"),
                              QStringLiteral("lost PERS_EVEN_VALUE: PERS_EVEN_ID=BIRT|Smirnov"),
                              // The birth's cause, which the target's birth
                              // has no field for, describes the birth.
                              QStringLiteral("lost PERS_EVEN: EVEN_TYPE_ID=BIRT|PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|"
                                             "PERS_ID2=|DATE_ID=0,1,1,12,5,1881|PLACE_ID=Moscow@55.7558,37.6173|NOTES=|"),
                              QStringLiteral("gained PERS_EVEN: EVEN_TYPE_ID=BIRT|PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|"
                                             "PERS_ID2=|DATE_ID=0,1,1,12,5,1881|PLACE_ID=Moscow@55.7558,37.6173|NOTES=fever|"),
                              QStringLiteral("lost DOC: DOC_NAME=Dot dot|FILE_NAME=../x.jpg"),
                              QStringLiteral("gained DOC: DOC_NAME=Dot dot|FILE_NAME=x.jpg"),
                              QStringLiteral("lost DOC: DOC_NAME=Photo B|FILE_NAME=photo.jpg"),
                              QStringLiteral("gained DOC: DOC_NAME=Photo B|FILE_NAME=photo(Copy 1).jpg"),
                              QStringLiteral("lost PERS_DOC: PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|DOC_ID=../x.jpg"),
                              QStringLiteral("gained PERS_DOC: PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|DOC_ID=x.jpg"),
                              QStringLiteral("lost PERS_DOC: PERS_ID=Smirnova/Maria//F/|DOC_ID=photo.jpg|Photo B"),
                              QStringLiteral("gained PERS_DOC: PERS_ID=Smirnova/Maria//F/|DOC_ID=photo(Copy 1).jpg|Photo B"),
                              QStringLiteral("gained PERS_EVEN_MEM: "),
                              // A document whose file is gone is left out of
                              // the file (and listed by the export).
                              QStringLiteral("lost DOC: DOC_NAME=Gone|FILE_NAME=gone.jpg"),
                              QStringLiteral("lost PERS_DOC: PERS_ID=Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|DOC_ID=gone.jpg|Gone")};
    diff.removeIf([&](const QString& l) {
        return std::any_of(dropped.begin(), dropped.end(), [&](const QString& d) { return l.startsWith(d); });
    });
    EXPECT_EQ(diff, QStringList()) << diff.join(QLatin1Char('\n')).toStdString();
    // The file of its own is read without a complaint but for what the
    // target cannot take.
    EXPECT_FALSE(r.lines.join(QLatin1Char('\n')).contains(QStringLiteral("_UID"))) << r.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RoundTrip, GeneratedProjectComesBack)
{
    const QString source = dir->file(QStringLiteral("gen.kldb"));
    gen::ProjectGenOptions g;
    g.persons = 2000;
    g.seed = 1;
    gen::generateProject(templatePath(), source, g);
    const gedcom::ImportResult r = exportAndImport(source, QStringLiteral("Gen"));
    ASSERT_TRUE(r.ok);
    QStringList diff = differences(source, imported);
    diff.sort();
    keep(diff);
    EXPECT_EQ(diff.size(), 0) << diff.mid(0, 30).join(QLatin1Char('\n')).toStdString();
    // The pictures of the export's own folder did not come with the file as
    // an archive or a chosen media folder would: each one taken is named.
    QStringList lines = r.lines;
    const QString pictures = QDir::toNativeSeparators(QFileInfo(exported + QStringLiteral("_files")).canonicalFilePath());
    lines.removeIf([&pictures](const QString& line) { return line.contains(QStringLiteral(" was taken from ") + pictures); });
    EXPECT_EQ(lines, QStringList()) << lines.mid(0, 30).join(QLatin1Char('\n')).toStdString();
    // Every place comes back, towns under their regions under their countries.
    const auto placeCount = [](const QString& file) {
        db::Connection c;
        c.open(file);
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    };
    EXPECT_EQ(placeCount(imported), placeCount(source));
    const QStringList paths = Canon(imported).tables().value(QStringLiteral("PLACE"));
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const QString& p) { return p.count(QStringLiteral(" > ")) == 2; }))
        << paths.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

// The place tree of a file's header as a stranger may write it: a parent
// named before it is defined, a place naming itself, a parent nobody defines.
TEST_F(RoundTrip, HeaderPlaceTreeTakesOnlyParentsListedBefore)
{
    const gedcom::ImportResult r = import(QByteArray("0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n"
                                                     "1 _PLAC Land\n2 TYPE country\n"
                                                     "1 _PLAC Town, Land\n2 _SHORT Town\n2 _PARENT land\n2 MAP\n3 LATI N10.5\n3 LONG W2.25\n"
                                                     "1 _PLAC Early\n2 _PARENT Late\n"
                                                     "1 _PLAC Late\n2 _PARENT Early\n"
                                                     "1 _PLAC Self\n2 _PARENT Self\n"
                                                     "1 _PLAC Orphan\n2 _PARENT Nobody\n"
                                                     "1 _PLAC Land\n2 _PARENT Town, Land\n"
                                                     "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Town, Land\n1 DEAT\n2 PLAC Elsewhere\n"
                                                     "0 TRLR\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, QStringList());
    const QString tree = QStringLiteral(
        "SELECT P.SHORT_NAME || '|' || P.GOOGLE_NAME || '|' || COALESCE(Q.GOOGLE_NAME, P.PARENT_ID) || '|' || "
        "COALESCE(T.TYPE_NAME_EN, '') || '|' || COALESCE(P.LATITUDE, '') || '|' || COALESCE(P.LONGITUDE, '') FROM PLACE P "
        "LEFT JOIN PLACE Q ON Q.PLACE_ID = P.PARENT_ID AND P.PARENT_ID > 1 LEFT JOIN PLACE_TYPE T ON T.PLACE_TYPE_ID = "
        "P.PLACE_TYPE_ID WHERE P.PLACE_ID > 1 ORDER BY P.PLACE_ID");
    EXPECT_EQ(rows(tree), (QStringList{QStringLiteral("Land|Land|1|country||"), QStringLiteral("Town|Town, Land|Land||10.5|-2.25"),
                                       QStringLiteral("Early|Early|1|||"), QStringLiteral("Late|Late|Early|||"),
                                       QStringLiteral("Self|Self|1|||"), QStringLiteral("Orphan|Orphan|1|||"),
                                       QStringLiteral("Elsewhere|Elsewhere|-1|||")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Q.SHORT_NAME FROM PERS_EVEN E JOIN PLACE Q ON Q.PLACE_ID = E.PLACE_ID "
                                    "WHERE E.EVEN_TYPE_ID = 67")).toString(),
              QStringLiteral("Town"));
}

} // namespace kl::test
