// Every file the program writes reads the same whatever the user's locale:
// under locales that write numbers with a decimal comma, each format is
// written and read back by a reader that takes only a point.
#include "SiteFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "exchange/export/ExportOptions.h"
#include "platform/image/SvgPdf.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GridView.h"
#include "support/XlsxRead.h"

#include <QBuffer>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QXmlStreamReader>

#include <clocale>
#include <string>

namespace kl::test {

namespace {

// The locale a user's session gives the program: the C library's for the
// whole process (as the application sets it at start) and Qt's default.
class UserLocale {
public:
    explicit UserLocale(const char* name)
        : savedQt_(QLocale())
    {
        // With a null name setlocale only asks for the current locale. The answer points into
        // storage that a later call may overwrite, so it is copied into saved_ before the locale
        // is changed.
        const char* before = std::setlocale(LC_ALL, nullptr);
        saved_ = before ? before : "C";
        // Null means the C library does not have this locale and has left the old one in force.
        // The constructor does not fail then; the caller has to ask isSet().
        set_ = std::setlocale(LC_ALL, name) != nullptr;
        // Cuts the encoding off for Qt: "uk_UA.UTF-8" becomes "uk_UA".
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~UserLocale()
    {
        // Runs on an early return from a failed ASSERT too, so the next test does not inherit the
        // comma locale.
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(savedQt_);
    }
    bool isSet() const { return set_; }

private:
    std::string saved_;
    QLocale savedQt_;
    bool set_ = false;
};

// A number as the formats know it: a point, never a comma.
bool plainNumber(QStringView value)
{
    // Takes "12.5px", ".5", "-3" and "1e-3"; refuses "12,5", "1 000" and "+5". The anchors matter:
    // without them the "12" in "12,5" would be enough to match.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?(px|pt|em|mm|cm|%)?$"));
    return number.match(value.trimmed()).hasMatch();
}

// Attributes that svgProblems expects to hold a single number. Path data, transforms and style
// text are not among them, since commas may separate numbers there.
const char* const kNumberAttributes[] = {"x",  "y",  "x1", "y1",     "x2",        "y2",           "cx",
                                         "cy", "r",  "rx", "ry",     "width",     "height",       "font-size",
                                         "stroke-width", "opacity", "fill-opacity", "stroke-opacity"};

// The drawing's problems: not well-formed, or a number attribute that is no
// plain number.
QStringList svgProblems(const QByteArray& svg)
{
    QStringList out;
    QXmlStreamReader r(svg);
    // atEnd() also turns true on a parse error, so broken XML ends the loop and is reported after
    // it. An empty input counts as a premature end, so a drawing that could not be read is a
    // problem too.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const char* name : kNumberAttributes) {
            const QStringView v = r.attributes().value(QString::fromLatin1(name));
            if (!v.isEmpty() && !plainNumber(v))
                out << QStringLiteral("%1 %2=\"%3\"").arg(r.name().toString(), QLatin1String(name), v.toString());
        }
    }
    // lineNumber() counts from 1 and the split list from 0. value() gives an empty string when the
    // line does not exist, and 300 characters keep the message short where a drawing is one long
    // line.
    if (r.hasError())
        out << QStringLiteral("line %1: %2 in: %3")
                   .arg(r.lineNumber())
                   .arg(r.errorString(), QString::fromUtf8(svg.split('\n').value(r.lineNumber() - 1).left(300)));
    return out;
}

// A page's number attributes and style lengths that are no plain numbers.
QStringList htmlProblems(const QString& page)
{
    QStringList out;
    // The leading white space keeps names such as data-width from matching as width.
    static const QRegularExpression attribute(
        QStringLiteral("\\s(x|y|x1|y1|x2|y2|cx|cy|r|rx|ry|width|height|font-size|stroke-width|opacity)=\"([^\"]*)\""));
    for (auto it = attribute.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.capturedView(2).isEmpty() && !plainNumber(m.capturedView(2)) && m.captured(2) != QLatin1String("auto"))
            out << m.captured(0).trimmed();
    }
    // A unit is required after the digits, so comma-separated lists of bare numbers pass, while
    // "width: 12,5px" is caught.
    static const QRegularExpression commaLength(QStringLiteral("[:\\s]-?\\d+,\\d+(px|pt|em|mm|cm|%)"));
    for (auto it = commaLength.globalMatch(page); it.hasNext();)
        out << it.next().captured(0).trimmed();
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. Text mode is not used, so line ends stay as
    // written, which the split at "\r\n" in the GEDCOM check relies on.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parameter is the C library's name of the locale, encoding included, as UserLocale takes it.
class FilesUnderLocale : public SiteTest, public testing::WithParamInterface<const char*> {
protected:
    // Two persons born in a place with its coordinates, a family between them.
    void fill()
    {
        exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, LONGITUDE) "
                            "VALUES (1, 1, 'Kyiv', 'Kyiv', 50.4501, 30.5234)"));
        // Read at once, because the inserts that follow change the last id.
        const int kyiv = static_cast<int>(conn().lastInsertId());
        const int ivan = addPerson(QStringLiteral("Ivan Koval"), QStringLiteral("M"), false, addDate(1850, 3, 12));
        const int anna = addPerson(QStringLiteral("Anna Koval"), QStringLiteral("F"), false, addDate(1855));
        addFamily(ivan, anna);
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID) VALUES (1, ?, ?)"),
             {{{}, ivan}, {{}, kyiv}});
    }
};

TEST_P(FilesUnderLocale, EveryFormatKeepsItsNumbersWithAPoint)
{
    fill();
    // Set after fill() and held to the end of the test, so the writers below all run under the
    // comma locale.
    const UserLocale locale(GetParam());
    ASSERT_TRUE(locale.isSet()) << GetParam() << " is not generated on this machine: scripts/setup generates it";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Proves that the comma is really in force; otherwise the checks below could pass without
    // testing anything.
    ASSERT_STREQ(probe, "0,5") << "the C library writes this locale's decimal comma";

    // The site: its pages and its chart drawings.
    opt.TreeKinds = QStringLiteral("1111");
    ASSERT_EQ(build(), QString());
    int drawings = 0;
    int pages = 0;
    QDirIterator it(result.siteFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == QLatin1String("svg")) {
            ++drawings;
            // The joined problems are compared with an empty string, so a failure prints them, and
            // EXPECT lets the remaining files be checked.
            EXPECT_EQ(svgProblems(fileBytes(path)).join(QLatin1Char('\n')), QString()) << path.toStdString();
        } else if (ext == QLatin1String("html") || ext == QLatin1String("css")) {
            ++pages;
            EXPECT_EQ(htmlProblems(QString::fromUtf8(fileBytes(path))).join(QLatin1Char('\n')), QString()) << path.toStdString();
        }
    }
    EXPECT_GT(pages, 0);
    // The page as the browser shows it, its folded cards put back.
    const QString chartPage = shownPage(QStringLiteral("tree/tree_t1_1.html"));
    const qsizetype svgAt = chartPage.indexOf(QStringLiteral("<svg"));
    ASSERT_GE(svgAt, 0) << "the chart page draws its chart";
    // Cards hold nested svg elements, so the drawing ends at the last closing tag, whose 6
    // characters are included. Stopping at the first would cut it into broken XML.
    const QByteArray chart = chartPage.mid(svgAt, chartPage.lastIndexOf(QStringLiteral("</svg>")) + 6 - svgAt).toUtf8();
    EXPECT_EQ(svgProblems(chart).join(QLatin1Char('\n')), QString());

    // GEDCOM: the place's coordinates.
    exchange::ExportOptions eo;
    eo.target = tempDir->file(QStringLiteral("out.ged"));
    eo.includeMedia = false;
    ASSERT_TRUE(exchange::ExportGedcom(conn(), eo));
    const QStringList gedcom = QString::fromUtf8(fileBytes(eo.target)).split(QStringLiteral("\r\n"));
    static const QRegularExpression coordinate(QStringLiteral("^\\d (LATI [NS]|LONG [EW])\\d+(\\.\\d+)?$"));
    QStringList coordinates;
    for (const QString& line : gedcom)
        if (line.contains(QLatin1String(" LATI ")) || line.contains(QLatin1String(" LONG "))) {
            // Drops the level number, so the checks below do not depend on how deep the record
            // nests.
            coordinates << line.section(QLatin1Char(' '), 1);
            EXPECT_TRUE(coordinate.match(line).hasMatch()) << line.toStdString();
        }
    EXPECT_TRUE(coordinates.contains(QStringLiteral("LATI N50.4501"))) << coordinates.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(coordinates.contains(QStringLiteral("LONG E30.5234"))) << coordinates.join(QLatin1Char('|')).toStdString();

    // A list saved as a workbook (the writer of the reports' workbooks too), read by openpyxl.
    QTableView view;
    QStandardItemModel model(0, 2);
    auto* share = new QStandardItem;
    // Stored as a double, not as text, so that turning it into characters is left to the export.
    share->setData(1.5, Qt::DisplayRole);
    model.appendRow({new QStandardItem(QStringLiteral("Ivan Koval")), share});
    view.setModel(&model);
    const QString sheet = tempDir->file(QStringLiteral("list.xlsx"));
    ui::exportGrid(&view, QStringLiteral("xlsx"), sheet);
    const QStringList rows = readXlsx(sheet);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_FALSE(rows.first().startsWith(QLatin1String("openpyxl failed"))) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.join(QLatin1Char('\n')).contains(QLatin1String("1.5"))) << rows.join(QLatin1Char('\n')).toStdString();

    // A PDF page of a drawing: its size as a reader takes it.
    QBuffer pdfBytes;
    pdfBytes.open(QIODevice::WriteOnly);
    {
        QString why;
        image::SvgPdf pdf;
        // The fractions in the size are deliberate: whole numbers would show no decimal sign at
        // all.
        ASSERT_TRUE(pdf.begin(&pdfBytes, QSizeF(595.5, 841.5), &why)) << why.toStdString();
        const int n = pdf.load("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200.5\" height=\"100.25\">"
                               "<rect x=\"10.5\" y=\"10.25\" width=\"150.75\" height=\"60.5\" fill=\"#3a6ea5\"/>"
                               "<text x=\"20.5\" y=\"40.75\" font-size=\"12.5\">Ivan Koval</text></svg>",
                               &why);
        ASSERT_GE(n, 0) << why.toStdString();
        ASSERT_TRUE(pdf.draw(n, QByteArray(), QRectF(10.5, 10.5, 200.25, 100.75), &why)) << why.toStdString();
        ASSERT_TRUE(pdf.endPage(&why)) << why.toStdString();
        ASSERT_TRUE(pdf.finish(&why)) << why.toStdString();
    }
    const QString pdfPath = tempDir->file(QStringLiteral("chart.pdf"));
    {
        // The block closes the file, and so flushes it, before pdfinfo opens it.
        QFile f(pdfPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfBytes.data());
    }
    QProcess info;
    // setlocale changes this process only; pdfinfo takes its locale from the environment, so it
    // reads the file independently of the one under test.
    info.start(QStringLiteral("pdfinfo"), {pdfPath});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("595.5 x 841.5 pts")));

    // The settings file.
    const QString before = Registry::fileName();
    const QString ini = tempDir->file(QStringLiteral("registry.ini"));
    Registry::setFileName(ini);
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        reg.writeFloat(QStringLiteral("Scale"), 1.25);
        reg.sync();
    }
    Registry::setFileName(before);
    EXPECT_TRUE(fileBytes(ini).contains("Scale=1.25")) << fileBytes(ini).toStdString();
}

INSTANTIATE_TEST_SUITE_P(CommaLocales, FilesUnderLocale, testing::Values("uk_UA.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "de_DE.UTF-8" is cut to "de_DE". The first five characters must
                             // stay different between the locales.
                             return std::string(info.param).substr(0, 5);
                         });

} // namespace

} // namespace kl::test
