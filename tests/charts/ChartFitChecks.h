#pragma once
// Checks of a butterfly page and a fan page read back from the page itself:
// no card on another, every card on the drawing, every ancestor and child
// card joined by its connector; every fan text inside its place, no two
// texts of one place on each other, dates whole.

#include "PageGeometry.h"

#include "charts/engine/butterfly/ButterflyChart.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/engine/fan/FanGeometry.h"

#include <QStringList>

namespace kl::test {

// The faults of a butterfly page, one text each (empty: none): cards on one
// another or off the drawing, an ancestor's or child's card without its
// connector, and a count of connectors other than `connectors` (-1: one per
// such card).
inline QStringList butterflyPageFaults(const QString& html, qsizetype connectors)
{
    QStringList faults;
    const std::vector<page::Box> boxes = page::butterflyCardBoxes(html);
    if (boxes.empty())
        return {QStringLiteral("no cards read from the page")};
    for (const auto& [a, b] : page::overlappingBoxes(boxes))
        faults << QStringLiteral("cards at (%1, %2) and (%3, %4) overlap").arg(a.x).arg(a.y).arg(b.x).arg(b.y);
    const QSizeF drawing = page::viewBox(html);
    for (const page::Box& b : boxes)
        if (b.x < 0 || b.y < 0 || b.x + b.w > drawing.width() || b.y + b.h > drawing.height())
            faults << QStringLiteral("card at (%1, %2) cut at the drawing's edge (%3 x %4)")
                          .arg(b.x).arg(b.y).arg(drawing.width()).arg(drawing.height());
    // Every lone card (an ancestor or a child) has a connector that ends on it.
    QHash<int, int> perGroup;
    for (const page::Box& b : boxes)
        ++perGroup[b.group];
    // Born children's lines and adopted children's, drawn in their own style.
    auto ends = page::pathEnds(html, QStringLiteral("lineTree"));
    for (const auto& e : page::pathEnds(html, QStringLiteral("lineTreeAdop")))
        ends.push_back(e);
    int lone = 0, joined = 0;
    for (const page::Box& b : boxes) {
        if (perGroup.value(b.group) != 1 || b.group == 0)
            continue;
        ++lone;
        const bool any = std::any_of(ends.begin(), ends.end(), [&b](const auto& e) {
            return b.contains(e.first.x(), e.first.y()) || b.contains(e.second.x(), e.second.y());
        });
        joined += any;
        if (!any)
            faults << QStringLiteral("card at (%1, %2) has no connector").arg(b.x).arg(b.y);
    }
    const qsizetype expected = connectors < 0 ? lone : connectors;
    if (static_cast<qsizetype>(ends.size()) != expected)
        faults << QStringLiteral("%1 connectors for %2 ancestors and children").arg(ends.size()).arg(expected);
    return faults;
}

// The same of a chart's page, with one line per ancestor and per child.
inline QStringList butterflyPageFaults(const charts::ButterflyChart& chart)
{
    qsizetype expected = static_cast<qsizetype>(chart.dxChildsT5.size());
    for (const charts::ButterflyRow& r : chart.dxNodesT5)
        expected += r.PARENT_ID > 0;
    return butterflyPageFaults(chart.PageLines.join(QStringLiteral("\r\n")), expected);
}

// The faults of a fan page: a text outside its place or on a neighbour, a
// person of the rings up to `datedRings` whose dates are not on the page whole.
inline QStringList fanPageFaults(const charts::FanChart& chart, int datedRings = 6)
{
    QStringList faults;
    const QString html = chart.PageLines.join(QStringLiteral("\r\n"));
    const page::FanPage p = page::readFanPage(html);
    const page::TextRule rule = page::textRule(html, QStringLiteral("textSection"));
    const page::PageFont font(rule.family, rule.bold, rule.italic);
    QHash<int, std::vector<std::pair<double, double>>> bands; // per place: the lines' extents across it
    QStringList texts;
    for (const page::FanText& t : p.texts) {
        texts << t.text;
        if (t.text.isEmpty())
            continue;
        std::vector<std::pair<double, double>> band;
        const QString fault = page::fanTextFault(p, t, font, band);
        if (!fault.isEmpty()) {
            faults << QStringLiteral("\"%1\": %2").arg(t.text, fault);
            continue;
        }
        auto& mine = bands[t.sector];
        for (const auto& other : mine)
            if (band.front().first < other.second - 0.01 && other.first < band.front().second - 0.01)
                faults << QStringLiteral("\"%1\" lies on another line of its place").arg(t.text);
        mine.push_back(band.front());
    }
    // Dates stand whole: the dates of every person near the centre are on
    // the page as they are written, a line of their own or with the dash
    // between the two lines.
    const QString all = texts.join(QLatin1Char('\n'));
    for (const charts::FanNode& n : chart.dxMemData) {
        if (!n.hasPerson() || n.LEVEL > datedRings)
            continue;
        const charts::FanDates d = charts::FanDateTexts(n);
        if (!d.any)
            continue;
        for (const QString& date : {d.birth, d.death})
            if (!date.isEmpty() && !all.contains(date))
                faults << QStringLiteral("level %1: the date \"%2\" is not whole on the page").arg(n.LEVEL).arg(date);
    }
    // A shortened text is the start of a name, never of a date.
    for (const QString& t : std::as_const(texts))
        if (t.endsWith(QChar(0x2026)) && t.contains(QRegularExpression(QStringLiteral("[0-9]{3}"))))
            faults << QStringLiteral("\"%1\" looks like a cut date").arg(t);
    return faults;
}

} // namespace kl::test
