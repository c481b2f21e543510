/*
 * Loads the chart window's options from the registry and writes them back from the current tab.
 * Reading checks each ranged number against its limits and looks up the chosen template in the
 * master database, falling back to a built-in id. The fan (kind 4) takes an early exit in both
 * directions, so the options of the other kinds stay untouched by it. The zoom is the exception:
 * all kinds share the one "Scale" value, where 0 means the whole chart.
 */
#include "charts/window/ChartSettings.h"

#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"

namespace kl::charts {

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\KL\\fmTree");
constexpr int kBuiltInTemplate = 76;
constexpr int kBuiltInFanTemplate = 1;

int ranged(const Registry& reg, const char* name, int def, int lo, int hi)
{
    // An out-of-range value is replaced by the default, not moved to the nearest limit: a stored
    // Scale of 700 reads as 100, not 500.
    const int v = reg.readInteger(QString::fromLatin1(name), def);
    return v < lo || v > hi ? def : v;
}

} // namespace

int defaultTemplateId(db::Connection* master)
{
    if (!master || !master->isOpen())
        return 1;
    // Names may repeat, so the order puts the lowest id first.
    const QVariant id = master->scalar(QStringLiteral("SELECT TEMPL_ID FROM TEMPL WHERE TEMPL_NAME = ? ORDER BY TEMPL_ID"),
                                       {{{}, QStringLiteral("Стандарт (Портрет)")}});
    return id.isValid() && !id.isNull() ? id.toInt() : 1;
}

bool templateExists(db::Connection* master, int templId, int kind)
{
    if (!master || !master->isOpen())
        return false;
    const QString sql = kind == 4 ? QStringLiteral("SELECT COUNT(*) FROM TEMPL_C WHERE TEMPL_ID = ?")
                                  : QStringLiteral("SELECT COUNT(*) FROM TEMPL WHERE TEMPL_ID = ?");
    // The table is looked for before it is queried; a master database without it has no fan
    // templates.
    if (kind == 4 && !master->tableExists(QStringLiteral("TEMPL_C")))
        return false;
    return master->scalar(sql, {{{}, templId}}).toInt() > 0;
}

ChartWindowSettings readChartSettings(db::Connection* master, int kind)
{
    ChartWindowSettings s;
    Registry reg;
    reg.openKey(kKey, false);
    s.LineStyle = ranged(reg, "LineStyle", 0, 0, 2);
    s.VShift = ranged(reg, "VShift", 6, 0, 100);
    s.Radius = ranged(reg, "Radius", 10, 0, 100);
    TChartOptions& o = s.options;
    o.Scale = ranged(reg, "Scale", 100, 0, 500);
    // 0 must survive, as it stands for the whole chart, but 1 to 9 are too small to use: 5 becomes
    // 100, while 10 is kept.
    if (o.Scale > 0 && o.Scale < 10)
        o.Scale = 100;
    if (kind == 4) {
        // Replacing the whole options object also discards the Scale read above, so it is read
        // again below. LineStyle, VShift and Radius lie outside the options and keep their stored
        // values.
        o = TChartOptions();
        o.OrderType = 0;
        o.ShowSpouse = false;
        o.Scale = ranged(reg, "Scale", 100, 0, 500);
        if (o.Scale > 0 && o.Scale < 10)
            o.Scale = 100;
        o.TemplID = reg.readInteger(QStringLiteral("TemplID_T4"), kBuiltInFanTemplate);
        // With no open master database this check fails, so the fan then uses its built-in
        // template whatever id is stored.
        if (!templateExists(master, o.TemplID, 4))
            o.TemplID = kBuiltInFanTemplate;
        return s;
    }
    o.TemplID = reg.readInteger(QStringLiteral("TemplID"), defaultTemplateId(master));
    // Without a master connection the stored id is kept unchecked, unlike in the fan branch. A
    // connection that exists but is closed finds no template and leads to the built-in one.
    if (master && !templateExists(master, o.TemplID, kind))
        o.TemplID = kBuiltInTemplate;
    o.ShowFormerSpouse = reg.readBool(QStringLiteral("ShowFormerSpouse"), true);
    o.ShowFormerSpouseTypeId = ranged(reg, "ShowFormerSpouseTypeId", 0, 0, 1000000);
    o.ShowNoOfficialSpouse = reg.readBool(QStringLiteral("ShowNoOfficialSpouse"), true);
    o.ShowNoOfficialSpouseTypeId = ranged(reg, "ShowNoOfficialSpouseTypeId", 0, 0, 1000000);
    o.ShowAdopChilds = reg.readBool(QStringLiteral("ShowAdopChilds"), false);
    o.ShowAdopParents = reg.readBool(QStringLiteral("ShowAdopParents"), false);
    o.ShowStatC = reg.readBool(QStringLiteral("ShowStatC"), false);
    o.ShowStatL = reg.readBool(QStringLiteral("ShowStatL"), false);
    o.ShowEmpty = reg.readBool(QStringLiteral("ShowEmpty"), true);
    // A stored 0 reads as 1.
    o.OrderType = ranged(reg, "OrderType", 1, 0, 2);
    if (o.OrderType == 0)
        o.OrderType = 1;
    o.ChildOrder = ranged(reg, "ChildOrder", 2, 0, 3);
    o.CollapseStyle = reg.readBool(QStringLiteral("CollapseStyle"), true);
    o.MWLine = ranged(reg, "MWLine", 0, 0, 2);
    o.ShowSpouse = reg.readBool(QStringLiteral("ShowSpouse"), true);
    return s;
}

void writeChartSettings(const TTabData& tab, const ChartWindowSettings& window, bool wholeChart)
{
    Registry reg;
    reg.openKey(kKey, true);
    // The tab holds the zoom worked out for the present view, say 63. Storing 0 instead lets the
    // next window work it out again for its own size.
    const int scale = wholeChart ? 0 : tab.Scale;
    if (tab.TreeType == 4) {
        reg.writeInteger(QStringLiteral("TemplID_T4"), tab.TemplID);
        reg.writeInteger(QStringLiteral("Scale"), scale);
        reg.sync();
        // Returning here keeps the template and options last stored for the other kinds.
        return;
    }
    reg.writeInteger(QStringLiteral("TemplID"), tab.TemplID);
    reg.writeInteger(QStringLiteral("OrderType"), tab.OrderType);
    reg.writeInteger(QStringLiteral("ChildOrder"), tab.ChildOrder);
    reg.writeInteger(QStringLiteral("Scale"), scale);
    reg.writeBool(QStringLiteral("ShowStatC"), tab.ShowStatC);
    reg.writeBool(QStringLiteral("ShowStatL"), tab.ShowStatL);
    reg.writeBool(QStringLiteral("ShowEmpty"), tab.ShowEmpty);
    reg.writeBool(QStringLiteral("ShowFormerSpouse"), tab.ShowFormerSpouse);
    reg.writeInteger(QStringLiteral("ShowFormerSpouseTypeId"), tab.ShowFormerSpouseTypeId);
    reg.writeBool(QStringLiteral("ShowNoOfficialSpouse"), tab.ShowNoOfficialSpouse);
    reg.writeInteger(QStringLiteral("ShowNoOfficialSpouseTypeId"), tab.ShowNoOfficialSpouseTypeId);
    reg.writeBool(QStringLiteral("ShowAdopChilds"), tab.ShowAdopChilds);
    reg.writeBool(QStringLiteral("ShowAdopParents"), tab.ShowAdopParents);
    reg.writeBool(QStringLiteral("CollapseStyle"), tab.CollapseStyle);
    reg.writeInteger(QStringLiteral("MWLine"), tab.MWLine);
    reg.writeBool(QStringLiteral("ShowSpouse"), tab.ShowSpouse);
    reg.writeInteger(QStringLiteral("LineStyle"), window.LineStyle);
    reg.writeInteger(QStringLiteral("VShift"), window.VShift);
    reg.writeInteger(QStringLiteral("Radius"), window.Radius);
    reg.sync();
}

double ScaleImageFactor(int code)
{
    // The code is an index into this table: 0 gives 0.5, 2 gives 1 and 11 gives 10. Any other code
    // gives 3, the same as code 4.
    static const double kFactors[] = {0.5, 0.75, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return code >= 0 && code <= 11 ? kFactors[code] : 3;
}

} // namespace kl::charts
