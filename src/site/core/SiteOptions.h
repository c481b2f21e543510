#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kl::site {

// One slide of the home page.
struct TSliderData {
    QString SliderText; // may hold CR LF line breaks
    int BackImageId = 1; // 1 to 11: "images/slider/bg<n>.jpg"
    bool ShowButton = false;
    QString ButtonCaption;
    QString ButtonLink;
};

// The two slides of a new or standard home page, in the given texts.
std::vector<TSliderData> defaultSlides(const QString& message1, const QString& persList, const QString& message2,
                                       const QString& famList);

// The interface texts a build writes, taken on the calling thread so that the
// worker never reads the string table.
struct SiteTexts {
    QString sReport1, sYes, sNo, sOpenPersCard, sNoData2, sWife1, sHusb1, sSon, sDaughter1, sSpouses, sChild,
        sSecondMember, sCardFamily, sNativeChild, sAdopChild, sCardEvent, sDoc, sGenMainPage, sUpTree, sDownTree,
        sBaterfly2, sPieChat2, sGraph3, sWarnProj5, sUnzipFiles, sCopyFiles, sOpenLink;
    // The texts of the interface language now.
    static SiteTexts current();
};

// The switches every page receives.
struct TSetupSite {
    QString SiteName;
    bool HeaderShow = true;
    bool FooterShow = true;
    bool SetupShow = true;
    bool ShowPageMain = true;
    bool ShowPagePers = true;
    bool ShowPageFam = true;
    bool ShowPageEven = true;
    bool ShowPageDoc = true;
    bool ShowPageTree = true;
    bool ShowPageInfo = true;
};

// The chart window's values the chart pages are drawn with.
struct SiteChartSettings {
    bool ShowFormerSpouse = true;
    int ShowFormerSpouseTypeId = 0;
    bool ShowNoOfficialSpouse = true;
    int ShowNoOfficialSpouseTypeId = 0;
    bool ShowAdopChilds = false;
    bool ShowAdopParents = false;
    bool ShowEmpty = true;
    int ChildOrder = 2;
    bool CollapseStyle = true;
    int LineStyle = 0;
    int VShift = 6;
    int Radius = 10;
    int MWLine = 0;
    bool ShowSpouse = true;
    // Read from the chart window's settings ("SOFTWARE\KL\fmTree"); main thread only.
    static SiteChartSettings fromRegistry();
};

// Everything one build needs, as values: the site tab's choices and snapshots
// of the program's state.
struct SiteOptions {
    QString TemplateFile;
    QString SiteName;
    QString LogoFile;
    bool ShowPageMain = true;
    bool ShowSlider = true;
    std::vector<TSliderData> Slides;
    QString CustomMainText;
    bool HeaderShow = true;
    bool FooterShow = true;
    bool SetupShow = true;
    bool ShowPagePers = true;
    QString PersSections = QStringLiteral("11111");
    QString TreeKinds = QStringLiteral("0000");
    bool ShowPageFam = true;
    QString FamSections = QStringLiteral("111");
    bool ShowPageEven = true;
    QString EvenSections = QStringLiteral("111");
    bool ShowPageDoc = true;
    int DocColumns = 0;
    int DocAlign = 0;
    bool ShowPageTree = true;
    bool ShowPageInfo = true;
    int ChartTemplateId = 0;

    // Where "KL_SITE_<stamp>" and "TEMPL_TMP_<stamp>" are made.
    QString buildFolder;
    // The project's documents folder: document files are read only from inside it.
    QString docFolder;
    // Persons with IS_LIFE set stay off the site.
    bool hideLiving = false;
    // The threads that write the person, family and event pages, each with
    // its own connection to the project: 0 one per processor (at most 8),
    // 1 the building thread alone. The site is the same either way.
    int threads = 0;

    SiteTexts texts;
    QString projectLang = QStringLiteral("EN"); // "RU" gives the Russian sex texts
    int JpegQuality = 80;
    SiteChartSettings chart;
    // The standard pictures as PNG by their site path ("person/images/men.png");
    // empty uses the program's own drawings.
    QHash<QString, QByteArray> standardPictures;
    // The file-type icons (48 x 48) of document extensions, by upper-case
    // extension, drawn on the calling thread (see fileIconsFor).
    QHash<QString, QImage> fileIcons;
    std::function<QDateTime()> clock;
    // Test hook: the site is whole and about to get its final name.
    std::function<void()> atWhole;
};

// What a finished build gives back.
struct SiteResult {
    QString siteFolder;
    int persons = 0;
    int families = 0;
    int events = 0;
    int documents = 0;
    int chartPages = 0;
    // Names of the documents left out: no readable file and no stored picture,
    // or a picture that does not decode.
    QStringList leftOut;
    // How long each stage of the build took, in milliseconds, in the order
    // the stages ran ("persons", "events"...): where a large site's time goes.
    QList<QPair<QString, qint64>> stageMs;
};

// Progress of a build: the status text, and one step per record page. Return
// false from `cancelled` to go on; true stops the build between pages.
struct SiteProgress {
    std::function<void(const QString& status)> status;
    std::function<void()> step;
    std::function<bool()> cancelled;
};

} // namespace kl::site
