/*
 * Fills the value structures a site build starts from: the home page slides, the interface texts
 * and the chart settings. Each function returns an independent copy, so later changes to the
 * string table or the registry do not reach a build that already holds its values.
 */
#include "site/core/SiteOptions.h"

#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"

namespace kl::site {

std::vector<TSliderData> defaultSlides(const QString& message1, const QString& persList, const QString& message2,
                                       const QString& famList)
{
    TSliderData a;
    a.SliderText = message1;
    // The number picks the background file, so this slide uses images/slider/bg1.jpg and the next
    // one bg2.jpg.
    a.BackImageId = 1;
    a.ShowButton = true;
    a.ButtonCaption = persList;
    a.ButtonLink = QStringLiteral("persons.html");
    TSliderData b;
    b.SliderText = message2;
    b.BackImageId = 2;
    b.ShowButton = true;
    b.ButtonCaption = famList;
    b.ButtonLink = QStringLiteral("families.html");
    return {a, b};
}

SiteTexts SiteTexts::current()
{
    SiteTexts t;
// The field and the LocRes key must share one name. A field added to SiteTexts needs its own line
// below, or it stays an empty string.
#define KL_SITE_TEXT(name) t.name = GetUIString(LocRes::name)
    KL_SITE_TEXT(sReport1);
    KL_SITE_TEXT(sYes);
    KL_SITE_TEXT(sNo);
    KL_SITE_TEXT(sOpenPersCard);
    KL_SITE_TEXT(sNoData2);
    KL_SITE_TEXT(sWife1);
    KL_SITE_TEXT(sHusb1);
    KL_SITE_TEXT(sSon);
    KL_SITE_TEXT(sDaughter1);
    KL_SITE_TEXT(sSpouses);
    KL_SITE_TEXT(sChild);
    KL_SITE_TEXT(sSecondMember);
    KL_SITE_TEXT(sCardFamily);
    KL_SITE_TEXT(sNativeChild);
    KL_SITE_TEXT(sAdopChild);
    KL_SITE_TEXT(sCardEvent);
    KL_SITE_TEXT(sDoc);
    KL_SITE_TEXT(sGenMainPage);
    KL_SITE_TEXT(sUpTree);
    KL_SITE_TEXT(sDownTree);
    KL_SITE_TEXT(sBaterfly2);
    KL_SITE_TEXT(sPieChat2);
    KL_SITE_TEXT(sGraph3);
    KL_SITE_TEXT(sWarnProj5);
    KL_SITE_TEXT(sUnzipFiles);
    KL_SITE_TEXT(sCopyFiles);
    KL_SITE_TEXT(sOpenLink);
#undef KL_SITE_TEXT
    return t;
}

SiteChartSettings SiteChartSettings::fromRegistry()
{
    SiteChartSettings c;
    Registry r;
    // If the key cannot be opened, the result keeps the initialisers of SiteChartSettings.
    if (!r.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), false))
        return c;
    // The defaults passed through these two helpers equal the initialisers in the structure.
    // Change both together, or a missing key and a missing value would give different charts.
    auto b = [&r](const char* name, bool def) {
        return r.readBool(QLatin1String(name), def);
    };
    auto i = [&r](const char* name, int def) {
        return r.readInteger(QLatin1String(name), def);
    };
    c.ShowFormerSpouse = b("ShowFormerSpouse", true);
    c.ShowFormerSpouseTypeId = i("ShowFormerSpouseTypeId", 0);
    c.ShowNoOfficialSpouse = b("ShowNoOfficialSpouse", true);
    c.ShowNoOfficialSpouseTypeId = i("ShowNoOfficialSpouseTypeId", 0);
    c.ShowAdopChilds = b("ShowAdopChilds", false);
    c.ShowAdopParents = b("ShowAdopParents", false);
    c.ShowEmpty = b("ShowEmpty", true);
    c.ChildOrder = i("ChildOrder", 2);
    c.CollapseStyle = b("CollapseStyle", true);
    c.LineStyle = i("LineStyle", 0);
    c.VShift = i("VShift", 6);
    c.Radius = i("Radius", 10);
    c.MWLine = i("MWLine", 0);
    c.ShowSpouse = b("ShowSpouse", true);
    return c;
}

} // namespace kl::site
