// A project exported as GEDCOM and imported into a new project comes back as
// far as GEDCOM carries it: canonical dumps (references replaced by content,
// sorted) of the two projects agree but for one table of what is dropped.
#include "ImportFixture.h"

#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "support/ExchangeFixture.h"
#include "support/GedcomCheck.h"

#include <QCryptographicHash>

namespace kl::test {

namespace {

QString dateText(db::Connection& c, const QVariant& id)
{
    if (id.isNull() || id.toLongLong() <= 0)
        return QStringLiteral("-");
    db::Statement st(c, QStringLiteral("SELECT STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2 FROM DATES "
                                       "WHERE DATE_ID = ?"));
    st.bind(1, id);
    if (!st.step())
        return QStringLiteral("?");
    // The second date only where the kind has one.
    const int n = st.int64(1) == 2 || st.int64(1) == 3 ? 10 : 6;
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QString::number(st.int64(i));
    return parts.join(QLatin1Char(','));
}

QString placeText(db::Connection& c, const QVariant& id)
{
    if (id.isNull() || id.toLongLong() <= 0)
        return QStringLiteral("-");
    db::Statement st(c, QStringLiteral("SELECT COALESCE(NULLIF(TRIM(GOOGLE_NAME), ''), LONG_NAME), LATITUDE, LONGITUDE "
                                       "FROM PLACE WHERE PLACE_ID = ?"));
    st.bind(1, id);
    if (!st.step())
        return QStringLiteral("?");
    return st.text(0) + QLatin1Char('@') + (st.isNull(1) ? QString() : QString::number(st.real(1), 'f', 4))
           + QLatin1Char(',') + (st.isNull(2) ? QString() : QString::number(st.real(2), 'f', 4));
}

// One project as sorted lines per table, every reference replaced by content.
struct Dump {
    QHash<qint64, QString> personKey;
    QMap<QString, QStringList> tables;
};

Dump dump(const QString& file)
{
    db::Connection c;
    c.open(file);
    Dump d;
    auto rowsOf = [&](const QString& sql, const std::function<QString(db::Statement&)>& line) {
        QStringList out;
        db::Statement st(c, sql);
        while (st.step())
            out << line(st);
        out.sort();
        return out;
    };
    {
        // A person is known by name, sex and the date of the first birth event.
        db::Statement st(c, QStringLiteral("SELECT P.PERS_ID, P.SURN, P.GIVN, P.MIDN, P.SEX, (SELECT E.DATE_ID FROM PERS_EVEN E "
                                           "WHERE E.PERS_ID = P.PERS_ID AND E.EVEN_TYPE_ID = 67 ORDER BY E.PERS_EVEN_ID "
                                           "LIMIT 1) FROM PERS P"));
        while (st.step())
            d.personKey.insert(st.int64(0), QStringList{st.text(1), st.text(2), st.text(3), st.text(4), dateText(c, st.value(5))}
                                                .join(QLatin1Char('/')));
    }
    auto key = [&](const QVariant& id) { return id.isNull() ? QStringLiteral("-") : d.personKey.value(id.toLongLong()); };
    d.tables[QStringLiteral("PERS")] = rowsOf(
        QStringLiteral("SELECT PERS_ID, COALESCE(RESN, 0), MAR_SURN, TRIM(NOTES), IMAGE_FOTO IS NOT NULL FROM PERS"),
        [&](db::Statement& s) {
            return QStringList{key(s.value(0)), s.text(1), s.text(2), s.text(3), s.text(4)}.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("PERS_NAME")] = rowsOf(
        QStringLiteral("SELECT PERS_ID, TYPE_ID, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX FROM PERS_NAME"), [&](db::Statement& s) {
            QStringList l{key(s.value(0))};
            for (int i = 1; i < 9; ++i)
                l << s.text(i);
            return l.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("FAM")] =
        rowsOf(QStringLiteral("SELECT PERS1_ID, PERS2_ID, COALESCE(RESN, 0), TRIM(NOTES) FROM FAM"), [&](db::Statement& s) {
            return QStringList{key(s.value(0)), key(s.value(1)), s.text(2), s.text(3)}.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("CHILD")] = rowsOf(
        QStringLiteral("SELECT F.PERS1_ID, F.PERS2_ID, C.PERS_ID, C.TYPE_ID FROM CHILD C JOIN FAM F ON F.FAM_ID = C.FAM_ID"),
        [&](db::Statement& s) {
            return QStringList{key(s.value(0)), key(s.value(1)), key(s.value(2)), s.text(3)}.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("SOUR")] = rowsOf(QStringLiteral("SELECT SOUR_NAME, AUTH, PUBL, ABBR FROM SOUR"), [&](db::Statement& s) {
        return QStringList{s.text(0), s.text(1), s.text(2), s.text(3)}.join(QLatin1Char('|'));
    });
    d.tables[QStringLiteral("PERS_EVEN")] = rowsOf(
        QStringLiteral("SELECT COALESCE(NULLIF(T.GED_CODE, ''), T.EVEN_TYPE_NAME), E.PERS_ID, E.PERS_ID2, E.DATE_ID, E.PLACE_ID, "
                       "COALESCE(E.RESN, 0) FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID"),
        [&](db::Statement& s) {
            return QStringList{s.text(0), key(s.value(1)), key(s.value(2)), dateText(c, s.value(3)), placeText(c, s.value(4)),
                               s.text(5)}
                .join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("PERS_SOUR")] = rowsOf(
        QStringLiteral("SELECT C.PERS_ID, S.SOUR_NAME, C.PAGE, C.QUAY FROM PERS_SOUR C JOIN SOUR S ON S.SOUR_ID = C.SOUR_ID"),
        [&](db::Statement& s) {
            return QStringList{key(s.value(0)), s.text(1), s.text(2), s.text(3)}.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("PERS_EVEN_SOUR")] = rowsOf(
        QStringLiteral("SELECT T.GED_CODE, E.PERS_ID, S.SOUR_NAME, C.PAGE, C.QUAY FROM PERS_EVEN_SOUR C JOIN SOUR S ON "
                       "S.SOUR_ID = C.SOUR_ID JOIN PERS_EVEN E ON E.PERS_EVEN_ID = C.PERS_EVEN_ID JOIN EVEN_TYPE T ON "
                       "T.EVEN_TYPE_ID = E.EVEN_TYPE_ID"),
        [&](db::Statement& s) {
            return QStringList{s.text(0), key(s.value(1)), s.text(2), s.text(3), s.text(4)}.join(QLatin1Char('|'));
        });
    d.tables[QStringLiteral("PERS_FACT")] = rowsOf(
        QStringLiteral("SELECT T.FACT_TYPE_CODE, F.PERS_ID, COALESCE(F.VALUE_TEXT, F.VALUE_MEMO, F.VALUE_NUMBER) FROM PERS_FACT F "
                       "JOIN FACT_TYPE T ON T.FACT_TYPE_ID = F.FACT_TYPE_ID"),
        [&](db::Statement& s) { return QStringList{s.text(0), key(s.value(1)), s.text(2)}.join(QLatin1Char('|')); });
    // Media: the distinct bytes of the files there are.
    QStringList media = rowsOf(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE FILE_PATH <> ''"), [&](db::Statement& s) {
        QFile f(s.text(0));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex())
                                           : QString();
    });
    media.removeAll(QString());
    media.removeDuplicates();
    d.tables[QStringLiteral("DOC")] = media;
    return d;
}

// Lines of `a` not in `b` (as a multiset).
QStringList minus(const QStringList& a, const QStringList& b)
{
    QStringList rest = b;
    QStringList out;
    for (const QString& l : a) {
        const qsizetype i = rest.indexOf(l);
        if (i >= 0)
            rest.removeAt(i);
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
    void report(const Dump& a, const Dump& b)
    {
        for (auto it = a.tables.constBegin(); it != a.tables.constEnd(); ++it) {
            const QStringList lost = minus(it.value(), b.tables.value(it.key()));
            const QStringList gained = minus(b.tables.value(it.key()), it.value());
            diffs[it.key()] = {lost, gained};
        }
    }
    QString imported;
    QMap<QString, std::pair<QStringList, QStringList>> diffs;
};

} // namespace

TEST_F(RoundTrip, ExchangeFixtureComesBack)
{
    const ExchangeProject p = makeExchangeProject(dir->file(QStringLiteral("fix")));
    const gedcom::ImportResult r = exportAndImport(p.database, QStringLiteral("Fam"));
    ASSERT_TRUE(r.ok);
    const Dump a = dump(p.database);
    const Dump b = dump(imported);
    report(a, b);
    // The portrait comes back as a document too.
    EXPECT_EQ(minus(a.tables.value(QStringLiteral("DOC")), b.tables.value(QStringLiteral("DOC"))), QStringList());
    diffs.remove(QStringLiteral("DOC"));
    // What GEDCOM does not carry back, nothing else: the export writes cited
    // sources only; a fact type the target does not know is listed.
    const bool phonM = [&] {
        db::Connection c;
        c.open(imported);
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE WHERE FACT_TYPE_CODE = 'PHON_M'")).toInt() > 0;
    }();
    QStringList dropped{QStringLiteral("SOUR: Uncited register|Author||"),
                        QStringLiteral("PERS_FACT: ABC|Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|abc value")};
    if (!phonM)
        dropped << QStringLiteral("PERS_FACT: PHON_M|Smirnov/Ivan/Petrovich/M/0,1,1,12,5,1881|+7 495 1234567");
    QStringList lost, gained;
    for (auto it = diffs.constBegin(); it != diffs.constEnd(); ++it) {
        for (const QString& l : it.value().first)
            lost << it.key() + QStringLiteral(": ") + l;
        for (const QString& l : it.value().second)
            gained << it.key() + QStringLiteral(": ") + l;
    }
    lost.sort();
    dropped.sort();
    EXPECT_EQ(lost, dropped) << lost.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gained, QStringList()) << gained.join(QLatin1Char('\n')).toStdString();
    const QString listed = r.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(listed.contains(QStringLiteral("gone.jpg"))) << listed.toStdString();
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
    const Dump a = dump(source);
    report(a, dump(imported));
    // The generated portraits come back as documents too; no document is lost.
    EXPECT_EQ(diffs.value(QStringLiteral("DOC")).first, QStringList());
    diffs.remove(QStringLiteral("DOC"));
    // Residence events come back as RESI facts, occupation events gain an
    // OCCU fact, civil marriages are listed; nothing else differs.
    int residences = 0;
    QStringList unexpected;
    for (auto it = diffs.constBegin(); it != diffs.constEnd(); ++it) {
        for (const QString& l : it.value().first) {
            if (it.key() == QLatin1String("PERS_EVEN") && l.startsWith(QLatin1String("RESI|")))
                ++residences;
            else if (!((it.key() == QLatin1String("PERS_EVEN") && l.startsWith(QLatin1String("_CIVIL|")))
                       || (it.key() == QLatin1String("PERS_EVEN_SOUR")
                           && (l.startsWith(QLatin1String("RESI|")) || l.startsWith(QLatin1String("_CIVIL|"))))))
                unexpected << QStringLiteral("lost ") + it.key() + QStringLiteral(": ") + l;
        }
        for (const QString& l : it.value().second) {
            if (it.key() == QLatin1String("PERS_FACT") && l.startsWith(QLatin1String("RESI|")))
                --residences;
            else if (!(it.key() == QLatin1String("PERS_FACT") && l.startsWith(QLatin1String("OCCU|"))))
                unexpected << QStringLiteral("gained ") + it.key() + QStringLiteral(": ") + l;
        }
    }
    EXPECT_EQ(unexpected, QStringList()) << unexpected.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(residences, 0);
    EXPECT_TRUE(diffs.value(QStringLiteral("PERS_EVEN")).first.size() > 0);
    const QString listed = r.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(listed.contains(QStringLiteral("Tag _CIVIL"))) << listed.toStdString();
}

} // namespace kl::test
