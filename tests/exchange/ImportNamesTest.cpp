// Names whose words are parted by other spaces than the plain one: the
// import reads one rule of words for every part, and a no-break space keeps
// two words one name.
#include "ForeignNames.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "exchange/import/PersonalNames.h"
#include "support/ExchangeFixture.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

using gedcom::PersonalNames;

const QString kNbsp = QString(QChar(0x00A0));
const QString kThin = QString(QChar(0x2009));
const QString kIdeographic = QString(QChar(0x3000));

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(ImportNames, OneRuleOfWordsForEverySpace)
{
    struct Case {
        QString text, first, later, collapsed;
    };
    const QString abd = u("عبد") + kNbsp + u("الله");
    const Case cases[] = {
        {u("Anna Maria"), u("Anna"), u("Maria"), u("Anna Maria")},
        {u("  Anna   Maria  Luise "), u("Anna"), u("Maria Luise"), u("Anna Maria Luise")},
        {abd, abd, QString(), abd},
        {u("أم") + kNbsp + u("كلثوم"), u("أم") + kNbsp + u("كلثوم"), QString(), u("أم") + kNbsp + u("كلثوم")},
        {abd + u(" Karim"), abd, u("Karim"), abd + u(" Karim")},
        {u("Anna") + kThin + u("Maria"), u("Anna"), u("Maria"), u("Anna Maria")},
        {u("花子") + kIdeographic + u("美穂"), u("花子"), u("美穂"), u("花子 美穂")},
        {u("Anna\tMaria"), u("Anna"), u("Maria"), u("Anna Maria")},
        {u("Владимир Константинович "), u("Владимир"), u("Константинович"), u("Владимир Константинович")},
        {u("Anna") + QChar(0x0085) + u("Maria"), u("Anna"), u("Maria"), u("Anna Maria")},
        {kThin + u("Anna") + kIdeographic, u("Anna"), QString(), u("Anna")},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PersonalNames::firstWord(c.text), c.first);
        EXPECT_EQ(PersonalNames::laterWords(c.text), c.later);
        EXPECT_EQ(PersonalNames::collapseBlanks(c.text), c.collapsed);
        // The two halves always give back the whole, never a word twice.
        const QString joined = c.later.isEmpty() ? c.first : c.first + QLatin1Char(' ') + c.later;
        EXPECT_EQ(joined, c.collapsed);
    }
}

TEST(ImportNames, GivenAndMiddleNamesOfEveryProducer)
{
    struct Case {
        const char* producer;
        QString name, givn, middle;
        QString given, midn, surname, display;
    };
    const QString abd = u("عبد") + kNbsp + u("الله");
    const Case cases[] = {
        // A foreign file: the words of NAME or GIVN, the no-break space inside one.
        {"TEST", abd + u(" /Rahman/"), QString(), QString(), abd, QString(), u("Rahman"), u("Rahman ") + abd},
        {"TEST", abd + u(" /Rahman/"), abd, QString(), abd, QString(), u("Rahman"), u("Rahman ") + abd},
        {"TEST", u("Anna") + kThin + u("Maria /Weber/"), QString(), QString(), u("Anna"), u("Maria"), u("Weber"),
         u("Weber Anna Maria")},
        {"TEST", u("x /Weber/"), u("Anna") + kIdeographic + u("Maria"), QString(), u("Anna"), u("Maria"), u("Weber"),
         u("Weber Anna Maria")},
        {"TEST", u("Anna /van") + kNbsp + u("Dijk/"), QString(), QString(), u("Anna"), QString(), u("van") + kNbsp + u("Dijk"),
         u("van") + kNbsp + u("Dijk Anna")},
        // A file of producers whose GIVN is whole.
        {"MYHERITAGE", u("x /Weber/"), u("Anna") + kThin + u("Maria"), QString(), u("Anna") + kThin + u("Maria"), QString(),
         u("Weber"), u("Weber Anna Maria")},
        {"FAMILIO", u("x /Weber/"), u("Anna Maria"), QString(), u("Anna Maria"), QString(), u("Weber"), u("Weber Anna Maria")},
        {"GEDKEEPER", u("x /Weber/"), u("Anna Maria"), QString(), u("Anna Maria"), QString(), u("Weber"), u("Weber Anna Maria")},
        {"FAMILYSPACE", u("x /Weber/"), u("Anna Maria"), QString(), u("Anna Maria"), QString(), u("Weber"), u("Weber Anna Maria")},
        {"PAF", u("x /Weber/"), u("Anna Maria"), QString(), u("Anna Maria"), QString(), u("Weber"), u("Weber Anna Maria")},
        // Any other program's two given words are a given and a middle name.
        {"FTM", u("x /Weber/"), u("Anna Maria"), QString(), u("Anna"), u("Maria"), u("Weber"), u("Weber Anna Maria")},
        // Our own files: given and middle names as written.
        {"KINLOOM", abd + u(" Karim /Rahman/"), abd + u(" Karim"), u("Karim"), abd, u("Karim"), u("Rahman"),
         u("Rahman ") + abd + u(" Karim")},
        {"KINLOOM", abd + u(" /Rahman/"), abd, QString(), abd, QString(), u("Rahman"), u("Rahman ") + abd},
        {"KINLOOM", u("x /Y/"), u("Anna") + kThin + u("Maria Luise"), u("Luise"), u("Anna") + kThin + u("Maria"), u("Luise"),
         u("Y"), u("Y Anna Maria Luise")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.producer << " '" << c.name.toStdString() << "' '" << c.givn.toStdString() << "'");
        gedcom::TPersonalName n;
        n.Name = c.name;
        n.Givn = c.givn;
        n.Middle = c.middle;
        const PersonalNames::NameParts p = PersonalNames::ConvertPersonalName(n, QString::fromLatin1(c.producer));
        EXPECT_EQ(p.given, c.given);
        EXPECT_EQ(p.middle, c.midn);
        EXPECT_EQ(p.surname, c.surname);
        EXPECT_EQ(p.display, c.display);
    }
}

// Words in parentheses after a surname are a woman's surname at birth;
// anywhere else they stay in the surname. No word of a name is lost, and a
// file that names a surname at birth or a patronymic fills those fields.
TEST(ImportNames, EveryWordHasItsPlace)
{
    struct Case {
        const char *name, *sex, *givn, *surn, *marnm, *birn;
        const char *given, *middle, *surname, *second;
    };
    const Case cases[] = {
        {"elizabeth /martiau (martain)/", "F", "", "", "", "", "elizabeth", "", "martiau", "martain"},
        {"elizabeth /martiau (martain)/", "M", "", "", "", "", "elizabeth", "", "martiau (martain)", ""},
        {"elizabeth /martiau (martain)/", "", "", "", "", "", "elizabeth", "", "martiau (martain)", ""},
        {"Thorfinn /Sigurdsson (the Mighty)/", "M", "", "Sigurdsson", "", "", "Thorfinn", "", "Sigurdsson (the Mighty)", ""},
        {"Anna /Kowal (Nowak)/", "F", "", "Kowal", "", "", "Anna", "", "Kowal", "Nowak"},
        {"Anna /Kowal (Nowak)/", "F", "", "", "Kowalska", "", "Anna", "", "Kowalska", "Kowal (Nowak)"},
        // Parentheses inside the surname are the surname's own.
        {"Sigurd II \"Digri\" /(Hlodvesson), Orkneyjarl/", "M", "", "", "", "", "Sigurd", "II \"Digri\"",
         "(Hlodvesson), Orkneyjarl", ""},
        {"Sigurd II \"Digri\" /(Hlodvesson), Orkneyjarl/", "F", "", "", "", "", "Sigurd", "II \"Digri\"",
         "(Hlodvesson), Orkneyjarl", ""},
        // Given words beyond GIVN are the middle name.
        {"Sigurd II /Hlodvesson/", "M", "Sigurd", "", "", "", "Sigurd", "II", "Hlodvesson", ""},
        {"Elizabeth II Alexandra Mary /Windsor/", "F", "", "", "", "", "Elizabeth", "II Alexandra Mary", "Windsor", ""},
        // A surname at birth the file names.
        {"Анна /Сидорова/", "F", "", "", "", "Кузнецова", "Анна", "", "Сидорова", "Кузнецова"},
        // A patronymic by its form after two given names.
        {"Анна Мария Ильинична /Сидорова/", "F", "", "", "", "", "Анна Мария", "Ильинична", "Сидорова", ""},
        {"x /Сидоров/", "M", "Иван Петрович", "", "", "", "Иван", "Петрович", "Сидоров", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " sex " << c.sex << " GIVN " << c.givn << " SURN " << c.surn);
        gedcom::TPersonalName n;
        n.Name = u(c.name);
        n.Givn = u(c.givn);
        n.Surn = u(c.surn);
        if (*c.marnm)
            n.editMore().Marnm = u(c.marnm);
        if (*c.birn)
            n.editMore().Birn = u(c.birn);
        const PersonalNames::NameParts p = PersonalNames::ConvertPersonalName(n, QStringLiteral("TEST"), u(c.sex));
        EXPECT_EQ(p.given, u(c.given));
        EXPECT_EQ(p.middle, u(c.middle));
        EXPECT_EQ(p.surname, u(c.surname));
        EXPECT_EQ(p.second, u(c.second));
    }
    // A patronymic keeps its given name apart in a file whose GIVN is whole.
    gedcom::TPersonalName whole;
    whole.Name = u("Иван Петрович /Сидоров/");
    whole.Givn = u("Иван Петрович");
    const PersonalNames::NameParts p = PersonalNames::ConvertPersonalName(whole, QStringLiteral("MYHERITAGE"), u("M"));
    EXPECT_EQ(p.given + u("|") + p.middle, u("Иван|Петрович"));
    whole.Givn = u("Mary Ann");
    EXPECT_EQ(PersonalNames::ConvertPersonalName(whole, QStringLiteral("MYHERITAGE"), u("F")).given, u("Mary Ann"));
}

class ImportNamesRoundTrip : public ImportFixture {};

// Other programs' names, in a Russian and in an English project: the fields
// as the file says, and every name back as it came, no line added. A name
// changed since is written from its fields.
TEST_F(ImportNamesRoundTrip, AnotherProgramsNamesLeaveAsTheyCame)
{
    int run = 0;
    for (const ForeignNamesFile& f : foreignNamesFiles()) {
        const QString file = fixturesDir() + QStringLiteral("/gedcom/") + QLatin1String(f.file);
        const QStringList original = gedcomFileLines(file);
        const QStringList names = placedLines(original, {QStringLiteral("NAME")}).filter(QRegularExpression(QStringLiteral("^INDI ")));
        for (const int lang : {1, 2}) {
            SCOPED_TRACE(testing::Message() << f.file << " language " << lang);
            const QString name = QStringLiteral("Names%1").arg(++run);
            gedcom::ImportOptions o = options(file, name, lang);
            ASSERT_TRUE(runGedcomImport(o).ok);
            target.close();
            target.open(o.details.file);
            EXPECT_EQ(rows(QStringLiteral("SELECT COALESCE(GIVN, '') || '|' || COALESCE(MIDN, '') || '|' || COALESCE(SURN, '') "
                                          "|| '|' || COALESCE(MAR_SURN, '') FROM PERS ORDER BY PERS_ID")),
                      f.fields);
            const QString out = exportFile(name + QStringLiteral(".ged"));
            const QStringList exported = gedcomFileLines(out);
            EXPECT_EQ(placedLines(exported, {QStringLiteral("NAME")}).filter(QRegularExpression(QStringLiteral("^INDI "))), names)
                << exported.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(gedTagsFindings(file, out), QString());

            // An edited name is the fields' again; the others stay as they came.
            target.exec(QString::fromUtf8(f.changed));
            const QStringList again = gedcomFileLines(exportFile(name + QStringLiteral(".edited.ged")));
            EXPECT_TRUE(again.contains(QString::fromUtf8(f.nameAfter))) << again.join(QLatin1Char('\n')).toStdString();
            const auto nameLines = [](const QStringList& lines) {
                return lines.filter(QRegularExpression(QStringLiteral("^1 NAME "))).size();
            };
            EXPECT_EQ(nameLines(again), nameLines(exported));
            EXPECT_EQ(again.filter(QRegularExpression(QStringLiteral("^1 NAME (Sigurd|Иван|Jan) "))),
                      original.filter(QRegularExpression(QStringLiteral("^1 NAME (Sigurd|Иван|Jan) "))));
            target.close();
        }
    }
}

// Names written with every kind of space leave the program and come back
// character for character.
TEST_F(ImportNamesRoundTrip, NamesComeBackExactly)
{
    const ExchangeProject p = makeExchangeProject(dir->file(QStringLiteral("fix")));
    const QString abd = u("عبد") + kNbsp + u("الله");
    const QStringList expected = {
        abd + u("||Rahman"),
        u("أم") + kNbsp + u("كلثوم||Ibrahim"),
        u("Anna") + kThin + u("Maria|Luise|van") + kNbsp + u("Dijk"),
        u("花子|美穂|山田") + kIdeographic + u("太郎"),
    };
    {
        db::Connection c;
        c.open(p.database);
        const QList<qint64> ids = [&] {
            QList<qint64> out;
            db::Statement s(c, QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID LIMIT 4"));
            while (s.step())
                out << s.int64(0);
            return out;
        }();
        ASSERT_EQ(ids.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QStringList parts = expected[i].split(QLatin1Char('|'));
            c.exec(QStringLiteral("UPDATE PERS SET GIVN = ?, MIDN = ?, SURN = ? WHERE PERS_ID = ?"),
                   {{{}, parts[0]}, {{}, parts[1]}, {{}, parts[2]}, {{}, ids[i]}});
        }
    }
    db::Connection source;
    source.open(p.database);
    exchange::ExportOptions o;
    o.target = dir->file(QStringLiteral("names.ged"));
    o.version = QStringLiteral("1.16.0.0");
    o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(exchange::ExportGedcom(source, o));
    const auto names = [](db::Connection& c) {
        QStringList out;
        db::Statement s(c, QStringLiteral("SELECT GIVN, MIDN, SURN FROM PERS"));
        while (s.step())
            out << s.text(0) + QLatin1Char('|') + s.text(1) + QLatin1Char('|') + s.text(2);
        out.sort();
        return out;
    };
    const QStringList before = names(source);
    for (const QString& e : expected)
        EXPECT_TRUE(before.contains(e)) << e.toStdString();
    gedcom::ImportOptions io = options(o.target, QStringLiteral("Back"), 1);
    const gedcom::ImportResult r = runGedcomImport(io);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    target.open(io.details.file);
    EXPECT_EQ(names(target), before);
}

} // namespace

} // namespace kl::test
