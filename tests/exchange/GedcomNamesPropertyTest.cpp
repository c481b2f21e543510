// Names of every shape go through import and export: each leaves as it came,
// and no word of it is missing from the person's name fields.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <QRegularExpression>

#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

const std::vector<std::string> kWords{"Anna", "Ólöf", "Иван", "Петрович", "Ильинична", "II", "\"Digri\"", "(Baron)",
                                      "van", "der", "Mary-Ann", "O'Neil", "Jr.", "Zoë", "Сидорова"};

rc::Gen<std::string> words(int most)
{
    return rc::gen::map(rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(kWords)),
                        [most](std::vector<std::string> w) {
                            if (static_cast<int>(w.size()) > most)
                                w.resize(static_cast<size_t>(most));
                            std::string out;
                            for (const std::string& s : w)
                                out += (out.empty() ? "" : " ") + s;
                            return out;
                        });
}

} // namespace

RC_GTEST_FIXTURE_PROP(ImportFixture, NamesLeaveAsTheyCameAndKeepEveryWord, ())
{
    const int persons = *rc::gen::inRange(1, 4);
    QByteArray file = "0 HEAD\n1 SOUR RANDOM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    QStringList wordsOf; // each person's NAME words
    for (int p = 1; p <= persons; ++p) {
        const std::string given = *words(4);
        std::string surname = *words(2);
        if (surname.empty())
            surname = "Sur" + std::to_string(p);
        const std::string paren = *rc::gen::element<std::string>("", "martain", "Лебедева", "the Mighty");
        const std::string suffix = *rc::gen::element<std::string>("", "Jr.", "III");
        std::string name = given + (given.empty() ? "" : " ") + "/" + surname + (paren.empty() ? "" : " (" + paren + ")") + "/";
        if (!suffix.empty())
            name += " " + suffix;
        file += "0 @I" + QByteArray::number(p) + "@ INDI\n1 NAME " + QByteArray::fromStdString(name) + "\n";
        // Parts as other programs write them, in the NAME's own words.
        if (!given.empty() && *rc::gen::arbitrary<bool>())
            file += "2 GIVN " + QByteArray::fromStdString(given) + "\n";
        if (*rc::gen::arbitrary<bool>())
            file += "2 SURN " + QByteArray::fromStdString(surname) + "\n";
        if (*rc::gen::arbitrary<bool>())
            file += "2 NICK " + QByteArray::fromStdString(*words(1)) + "X\n";
        if (*rc::gen::arbitrary<bool>())
            file += "2 _MARNM Married" + QByteArray::number(p) + "\n";
        if (*rc::gen::arbitrary<bool>())
            file += "2 TYPE " + QByteArray::fromStdString(*rc::gen::element<std::string>("birth", "aka", "Called")) + "\n";
        file += "1 SEX " + QByteArray::fromStdString(*rc::gen::element<std::string>("M", "F", "U")) + "\n";
        if (const std::string other = *words(2); *rc::gen::arbitrary<bool>())
            file += "1 NAME " + QByteArray::fromStdString(other + (other.empty() ? "" : " ")) + "/Other" + QByteArray::number(p) + "/\n2 TYPE "
                    + QByteArray::fromStdString(*rc::gen::element<std::string>("birth", "married", "maiden")) + "\n";
        wordsOf << QString::fromStdString(name).remove(QLatin1Char('/')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    }
    file += "0 TRLR\n";
    RC_LOG() << file.toStdString() << "\n";

    // In a Russian or an English project.
    static int run = 0;
    const QString name = QStringLiteral("Names%1").arg(++run);
    gedcom::ImportOptions o = options(write(name + QStringLiteral(".ged"), file), name, *rc::gen::element(1, 2));
    RC_ASSERT(runGedcomImport(o).ok);
    target.close();
    target.open(o.details.file);
    // No word of the main name is missing from the person's fields.
    const QStringList fields = rows(QStringLiteral("SELECT COALESCE(GIVN, '') || ' ' || COALESCE(MIDN, '') || ' ' || "
                                                   "COALESCE(SURN, '') || ' ' || COALESCE(MAR_SURN, '') || ' ' || "
                                                   "COALESCE(NSFX, '') FROM PERS ORDER BY PERS_ID"));
    RC_ASSERT(fields.size() == persons);
    for (int p = 0; p < persons; ++p)
        for (const QString& w : wordsOf[p].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            RC_ASSERT(fields[p].contains(w));

    const QStringList original = placedLines(QString::fromUtf8(file).split(QLatin1Char('\n')), {QStringLiteral("NAME")});
    const QStringList exported = placedLines(gedcomFileLines(exportFile(QStringLiteral("out.ged"))), {QStringLiteral("NAME")});
    const QRegularExpression person(QStringLiteral("^INDI "));
    RC_LOG() << exported.join(QLatin1Char('\n')).toStdString() << "\n";
    RC_ASSERT(exported.filter(person) == original.filter(person));
}

} // namespace kl::test
