// Sector geometry and sector texts of the fan chart.
#include "charts/engine/fan/FanGeometry.h"

#include "charts/engine/SvgHelpers.h"
#include "common/strings/FormatText.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kl::charts {

namespace {

// Angles arrive in degrees, while std::cos and std::sin take radians.
constexpr double kRad = M_PI / 180.0;

QString f(double v)
{
    return FloatToSvg(v);
}

// Works on a copy, as QString::replace changes its string in place. An empty name between two
// others leaves two blanks in a row, which become one; a single blank at either end stays.
QString single(const QString& s)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString out = s;
    return out.replace(blanks, QStringLiteral(" "));
}

// Only this word is abbreviated, wherever it stands in the date; other text passes unchanged.
QString shortened(const QString& date)
{
    QString out = date;
    return out.replace(QStringLiteral("предположительно"), QStringLiteral("предп."));
}

} // namespace

// Ring 5 starts at 4 * width1, and later rings step by width2. With widths 50 and 100, level 4
// starts at 150, level 5 at 200 and level 6 at 300.
double FanGeometry::ringStart(int level) const
{
    return level <= 4 ? (level - 1) * static_cast<double>(width1)
                      : 4.0 * width1 + static_cast<double>(level - 5) * width2;
}

// Has to equal ringStart(level + 1), or neighbouring rings would overlap or gape: with widths 50
// and 100, level 4 ends at 200 and level 5 at 300.
double FanGeometry::ringEnd(int level) const
{
    return level <= 4 ? level * static_cast<double>(width1) : 4.0 * width1 + static_cast<double>(level - 4) * width2;
}

FanDates FanDateTexts(const FanNode& row)
{
    FanDates d;
    const QString B = shortened(row.BIRTH_DATE), D = shortened(row.DEATH_DATE);
    d.any = !B.isEmpty() || !D.isEmpty();
    if (d.any) {
        // For the living a filled death date is ignored here; for others a missing date becomes a
        // question mark.
        if (row.IS_LIFE)
            d.joined = B;
        else if (!B.isEmpty() && !D.isEmpty())
            d.joined = B + QStringLiteral(" - ") + D;
        else if (!B.isEmpty())
            d.joined = B + QStringLiteral(" - ?");
        else
            d.joined = QStringLiteral("? - ") + D;
    }
    // Two lines need both dates, a person not marked living and a non-zero style on at least one
    // date. Levels 2 and 3 keep the joined form, and FanSectorText has no two-line layout for
    // them.
    d.split = (row.LEVEL == 1 || row.LEVEL >= 4) && !B.isEmpty() && !D.isEmpty() && !row.IS_LIFE
              && (row.BIRTH_STYLE_ID != 0 || row.DEATH_STYLE_ID != 0);
    d.birth = B;
    d.death = D;
    return d;
}

// The level picks the layout, and from level 2 on the sex decides how the surname is written. A
// sector without a person still gets its name lines counted, so a count above 0 does not mean that
// there is text to draw.
void FanSectorText(const FanNode& row, int& count, QString& line1, QString& line2, QString& line3, QString& line4,
                   QString& line5)
{
    count = 0;
    line1.clear();
    line2.clear();
    line3.clear();
    line4.clear();
    line5.clear();
    const bool reduce = row.LEVEL >= 2;
    auto r = [reduce](const QString& s) { return reduce ? single(s) : s; };
    // A married name equal to the surname is not repeated. Surname A with married name B gives "A
    // (B)".
    const bool otherBirthName = !row.MARR_NAME.isEmpty() && row.MARR_NAME != row.LAST_NAME;
    const QString surnameLine =
        r(otherBirthName ? row.LAST_NAME + QStringLiteral(" (") + row.MARR_NAME + QLatin1Char(')') : row.LAST_NAME);
    const QString givenNames = r(row.FIRST_NAME + QLatin1Char(' ') + row.MIDDLE_NAME);
    const QString fullName = r(row.LAST_NAME + QLatin1Char(' ') + row.FIRST_NAME + QLatin1Char(' ') + row.MIDDLE_NAME);
    const FanDates fd = FanDateTexts(row);
    const QString &B = fd.birth, &D = fd.death, &dates = fd.joined;
    const bool withDates = fd.any, split = fd.split;

    if (row.LEVEL <= 1) {
        QStringList lines;
        if (!row.LAST_NAME.isEmpty())
            lines << row.LAST_NAME;
        if (otherBirthName)
            lines << QStringLiteral("(") + row.MARR_NAME + QLatin1Char(')');
        // With a married name set, given and middle name share one line. The root so stays within
        // five lines: surname, married name, given names and two dates.
        if (!row.FIRST_NAME.isEmpty())
            lines << (row.MARR_NAME.isEmpty() ? row.FIRST_NAME : row.FIRST_NAME + QLatin1Char(' ') + row.MIDDLE_NAME);
        if (!row.MIDDLE_NAME.isEmpty() && row.MARR_NAME.isEmpty())
            lines << row.MIDDLE_NAME;
        if (split)
            lines << B << D;
        else if (!dates.isEmpty())
            lines << dates;
        QString* out[5] = {&line1, &line2, &line3, &line4, &line5};
        count = static_cast<int>(std::min<qsizetype>(lines.size(), 5));
        for (int i = 0; i < count; ++i)
            *out[i] = lines.at(i);
        return;
    }
    const bool man = row.SEX == QLatin1String("M");
    if (row.LEVEL <= 3) {
        if (man) {
            line1 = fullName;
            count = 1;
            if (withDates) {
                line2 = dates;
                count = 2;
            }
        } else {
            line1 = surnameLine;
            line2 = givenNames;
            count = 2;
            if (withDates) {
                line3 = dates;
                count = 3;
            }
        }
        return;
    }
    line1 = man ? single(row.LAST_NAME) : surnameLine;
    line2 = givenNames;
    count = 2;
    if (withDates) {
        count = 3;
        // Split dates fill line3 and line4 while count stays 3, the most that FanSectorPath makes
        // text paths for.
        if (split) {
            line3 = B;
            line4 = D;
        } else {
            line3 = dates;
        }
    }
}

// The n lines divide the ring into n + 1 equal steps: radii 100 to 150 with four lines give a step
// of 10. The large-arc flag is fixed at 0, so a sector may span at most 180 degrees.
QString FanArcTextPath(const FanGeometry& g, int nodeId, int lineNo, int count, double ri, double ro,
                       double angleStart, double angleEnd)
{
    const double R = (ro - ri) / (count + 1);
    const double S = angleStart * kRad, E = angleEnd * kRad;
    const QString pattern = QStringLiteral("<path id=\"myPath_%d_%d\" d=\"M%s,%s a%s,%s 0 0,%s %s,%s\" />");
    const QString id = QString::number(nodeId), k = QString::number(lineNo);
    if (angleStart < 180) {
        const double r = ro - lineNo * R;
        return formatText(pattern, {id, k, f(g.cx + r * std::cos(E)), f(g.cy - r * std::sin(E)), f(r), f(r),
                                    QStringLiteral("1"), f(r * std::cos(S) - r * std::cos(E)),
                                    f(r * std::sin(E) - r * std::sin(S))});
    }
    const double r = ri + lineNo * R;
    return formatText(pattern, {id, k, f(g.cx + r * std::cos(S)), f(g.cy - r * std::sin(S)), f(r), f(r),
                                QStringLiteral("0"), f(r * std::cos(E) - r * std::cos(S)),
                                f(r * std::sin(S) - r * std::sin(E))});
}

QString FanRadialTextPath(const FanGeometry& g, int nodeId, int lineNo, int count, double ri, double ro,
                          double angleStart, double angleEnd)
{
    const double U = (angleEnd - angleStart) / (count + 1);
    const QString pattern = QStringLiteral("<path id=\"myPath_%d_%d\" d=\"M%s,%s L%s,%s\" />");
    const QString id = QString::number(nodeId), k = QString::number(lineNo);
    double from = ri, to = ro, a = 0;
    if (angleStart < 90 || angleStart >= 270) {
        a = (angleEnd - lineNo * U) * kRad;
    } else {
        a = (angleStart + lineNo * U) * kRad;
        from = ro;
        to = ri;
    }
    return formatText(pattern, {id, k, f(g.cx + from * std::cos(a)), f(g.cy - from * std::sin(a)),
                                f(g.cx + to * std::cos(a)), f(g.cy - to * std::sin(a))});
}

void FanSectorPath(const FanGeometry& g, int gap, int nodeId, int level, double angleStart, double angleEnd,
                   const QString& fill, int count, QString& sectorPath, QString& textPath1, QString& textPath2,
                   QString& textPath3)
{
    textPath1.clear();
    textPath2.clear();
    textPath3.clear();
    const double ri = g.ringStart(level) + gap, ro = g.ringEnd(level) - gap;
    const double S = angleStart * kRad, E = angleEnd * kRad;
    // The outline follows the inner arc from start to end angle, crosses to the outer arc and
    // returns along it, hence the opposite sweep flags. The arcs are relative, so their end points
    // are written as differences from their starting points.
    sectorPath = formatText(
        QStringLiteral("<path d=\"M%s,%s a%s,%s 0 0,0 %s,%s L%s,%s a%s,%s 0 0,1 %s,%s z\" fill=\"%s\" "
                       "class=\"sectionM\" /> "),
        {f(g.cx + ri * std::cos(S)), f(g.cy - ri * std::sin(S)), f(ri), f(ri), f(ri * std::cos(E) - ri * std::cos(S)),
         f(ri * std::sin(S) - ri * std::sin(E)), f(g.cx + ro * std::cos(E)), f(g.cy - ro * std::sin(E)), f(ro), f(ro),
         f(ro * std::cos(S) - ro * std::cos(E)), f(ro * std::sin(E) - ro * std::sin(S)), fill});
    if (count < 1 || count > 3)
        return;
    QString* out[3] = {&textPath1, &textPath2, &textPath3};
    // fitFanSectorLines chooses between arc and radius by the same test on the same narrowed
    // radius; change both together, or texts are fitted for a direction they are not drawn in.
    for (int k = 1; k <= count; ++k)
        *out[k - 1] = ri < 200 ? FanArcTextPath(g, nodeId, k, count, ri, ro, angleStart, angleEnd)
                               : FanRadialTextPath(g, nodeId, k, count, ri, ro, angleStart, angleEnd);
}

} // namespace kl::charts
