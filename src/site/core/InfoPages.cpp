// The main page, the contact page, the statistics page and the site map.
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"
#include "site/core/SiteFiles.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/text/Numbers.h"
#include "platform/image/DataImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace kl::site {

namespace {
const QString kCrlf = QStringLiteral("\r\n");
}

// Fills index.html in memory and saves it once at the end. The logo and the pictures are written
// to the site folder first.
void GenerateIndexPage(SiteBuild& b)
{
    b.status(b.tx.sGenMainPage);
    const QString index = b.siteFolder + QStringLiteral("/index.html");
    QString page = loadPage(index);

    if (!b.opt.LogoFile.isEmpty() && QFileInfo(b.opt.LogoFile).isFile()) {
        // The logo is an outside file: only the plain picture formats are read.
        QFile file(b.opt.LogoFile);
        // A logo that cannot be opened or decoded is not an error: the image stays null and any
        // logo.png from the template is kept. Only a failed write stops the build.
        const QImage logo = file.open(QIODevice::ReadOnly) ? image::decodeDataImage(file.readAll()) : QImage();
        if (!logo.isNull() && !logo.save(b.siteFolder + QStringLiteral("/images/logo.png"), "PNG"))
            throw Error(QStringLiteral("Cannot write the file %1.").arg(b.siteFolder + QStringLiteral("/images/logo.png")));
    }
    // The caller's pictures replace the standard set as a whole and are not merged with it. Each
    // key is a path relative to the site folder.
    const QHash<QString, QByteArray> pictures =
        b.opt.standardPictures.isEmpty() ? standardSitePictures() : b.opt.standardPictures;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        b.writeBytes(b.siteFolder + QLatin1Char('/') + it.key(), it.value());

    Placeholders p;
    p.text(QStringLiteral("SITE_NAME"), b.SetupSite.SiteName);
    QString items, indicators;
    if (b.opt.ShowSlider) {
        // Indicators and slides are built in the same pass, so data-slide-to, counted from 0,
        // matches the slide's position. Only the first of each is marked active.
        for (int i = 0; i < static_cast<int>(b.opt.Slides.size()); ++i) {
            const TSliderData& s = b.opt.Slides[static_cast<size_t>(i)];
            indicators += QStringLiteral("<li data-target=\"#main-slide\" data-slide-to=\"%1\" %2></li>")
                              .arg(i)
                              .arg(i == 0 ? QStringLiteral("class=\"active\"") : QString());
            QString headings;
            if (!s.SliderText.isEmpty()) {
                QString t = s.SliderText;
                // The pair has to be replaced before the single \r, or each Windows line end would
                // become two breaks with an empty heading between them. "A\r\nB\rC" gives the
                // lines A, B and C.
                t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
                const QStringList lines = t.split(QLatin1Char('\n'));
                for (int j = 0; j < lines.size(); ++j) {
                    // The first line becomes an h2 and the later ones h3. One arg() call fills
                    // both %1 markers, so the level also picks the class, animated2 or animated3.
                    const QString level = j == 0 ? QStringLiteral("2") : QStringLiteral("3");
                    headings += QStringLiteral("<h%1 class=\"animated%1\"> ").arg(level) + kCrlf
                        + QStringLiteral("    <span>") + html(lines[j]) + QStringLiteral("</span> ") + kCrlf
                        + QStringLiteral("</h%1> ").arg(level) + kCrlf;
                }
            }
            // The link passes through safeSlideLink() and is then escaped for the attribute.
            // Without ShowButton the string stays empty and adds nothing to the slide.
            QString button;
            if (s.ShowButton)
                button = QStringLiteral(" <p class=\"animated4\"><a href=\"") + html(safeSlideLink(s.ButtonLink))
                    + QStringLiteral("\" class=\"slider btn btn-system btn-large\">") + html(s.ButtonCaption)
                    + QStringLiteral("</a></p> ");
            // The picture number is held within 1 to 11, so 0 gives bg1.jpg and 15 gives bg11.jpg.
            // Each arg() applies to its own literal before the parts are joined, so a % in the
            // user's headings is left as typed.
            items += QStringLiteral(" <div class=\"item %1\"> ").arg(i == 0 ? QStringLiteral("active") : QString()) + kCrlf
                + QStringLiteral("     <img class=\"img-responsive\" src=\"images/slider/bg%1.jpg\" alt=\"slider\"> ")
                      .arg(qBound(1, s.BackImageId, 11))
                + kCrlf + QStringLiteral("     <div class=\"slider-content\"> ") + kCrlf
                + QStringLiteral("       <div class=\"col-md-12 text-center\"> ") + kCrlf + headings + button + kCrlf
                + QStringLiteral("       </div> ") + kCrlf + QStringLiteral("     </div> ") + kCrlf
                + QStringLiteral("   </div> ") + kCrlf;
        }
        p.markup(QStringLiteral("SLIDER_SHOW"), QString());
    } else {
        p.markup(QStringLiteral("SLIDER_SHOW"), QStringLiteral("hidden"));
    }
    // With the slider off both strings are empty, so the hidden section holds no slides either.
    p.markup(QStringLiteral("SLIDER_LIST"), items).markup(QStringLiteral("SLIDER_IND_LIST"), indicators);
    // Exactly one of the two main sections is hidden: the custom text when there is none, the
    // standard one when there is.
    const bool custom = !b.opt.CustomMainText.isEmpty();
    // The user's own markup goes in as written: it is theirs, for their site.
    p.markup(QStringLiteral("MAIN_SEC_1"), custom ? QString() : QStringLiteral("hidden"))
        .markup(QStringLiteral("CUSTOM_MAIN_TEXT"), b.opt.CustomMainText)
        .markup(QStringLiteral("MAIN_SEC_2"), custom ? QStringLiteral("hidden") : QString());
    // The values in `p` are already in their final form, so they are copied with markup() to keep
    // them from being escaped twice. Each key in this list must have been set above on every path,
    // as find() is dereferenced without a test. A new placeholder in `p` reaches the page only if
    // it is added here too.
    Placeholders all = b.switches();
    for (const QString& k : {QStringLiteral("SITE_NAME"), QStringLiteral("SLIDER_SHOW"), QStringLiteral("SLIDER_LIST"),
                             QStringLiteral("SLIDER_IND_LIST"), QStringLiteral("MAIN_SEC_1"),
                             QStringLiteral("CUSTOM_MAIN_TEXT"), QStringLiteral("MAIN_SEC_2")})
        all.markup(k, *p.find(k));
    savePage(index, substitute(page, all));
}

void GenerateContactPage(SiteBuild& b)
{
    const QString file = b.siteFolder + QStringLiteral("/contact.html");
    QString page = loadPage(file);
    Placeholders p = b.common();
    // Each name is both a column of SUBMITTER and a placeholder of the page, so the two must stay
    // equal.
    static const char* const kFields[] = {"SUBM_NAME", "ADDRESS", "CITY",  "STATE", "POST",  "COUNTRY", "PHONE1",
                                          "PHONE2",    "PHONE3",  "FAX",   "LANG",  "EMAIL", "WWW",     "NOTES"};
    // Only the record with the lowest SUBM_ID is shown. With an empty table `has` is false and the
    // fields are filled with empty text.
    Rows r(b.project, QStringLiteral("SELECT * FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
    const bool has = r.next();
    for (const char* f : kFields) {
        const QString v = has ? r.str(f) : QString();
        // Wrapped in QLatin1String to compare the text, since == on two char pointers would
        // compare addresses.
        if (QLatin1String(f) == QLatin1String("NOTES"))
            p.notes(QLatin1String(f), v);
        else
            p.text(QLatin1String(f), v);
    }
    // The author's web address as a link only when it is one.
    p.markup(QStringLiteral("WWW_LINK"), html(safeHref(has ? r.str("WWW") : QString())));
    // The stored picture gets a file name of its own, so autor.png is not overwritten and stays
    // the choice when there is no record or no picture.
    QString image = QStringLiteral("autor.png");
    if (has && !r.isNull("AVATAR")) {
        b.writeBytes(b.siteFolder + QStringLiteral("/images/autor_custom.jpg"), r.blob("AVATAR"));
        image = QStringLiteral("autor_custom.jpg");
    }
    p.markup(QStringLiteral("AUTOR_IMAGE"), image);
    savePage(file, substitute(page, p));
}

// The site map has no data of its own and takes only the placeholders common to the pages.
void GenerateSitemapPage(SiteBuild& b)
{
    fillPage(b.siteFolder + QStringLiteral("/sitemap.html"), b.common());
}

// Collects the figures with a few grouped queries and one pass over all persons, then saves the
// page once, so an exception on the way leaves the file as it was.
void GenerateStatPage(SiteBuild& b)
{
    const QString file = b.siteFolder + QStringLiteral("/stat.html");
    QString page = loadPage(file);
    auto count = [&b](const QString& sql) { return b.project.scalar(sql).toLongLong(); };
    // Counts persons by the text in SEX. Someone with neither M nor F is in the total only, so the
    // men and women on the page may add up to less than all persons.
    auto bySex = [&b](const QString& where) {
        QHash<QString, qint64> out;
        Rows r(b.project, QStringLiteral("SELECT SEX, COUNT(*) AS CNT FROM PERS %1 GROUP BY SEX").arg(where));
        while (r.next())
            out.insert(r.str("SEX"), r.num("CNT"));
        return out;
    };
    // An empty group gives 0 instead of a division by zero. Otherwise the average is rounded to a
    // whole number: 160 / 3 becomes 53.
    auto avg = [](double sum, qint64 n) { return n == 0 ? qint64(0) : text::roundHalfEven(sum / double(n)); };
    Placeholders p = b.common();
    auto put = [&p](const char* name, qint64 v) { p.markup(QLatin1String(name), QString::number(v)); };
    const auto sexAll = bySex({});
    const auto sexLiving = bySex(QStringLiteral("WHERE IS_LIFE <> 0"));
    put("STAT_1_1", count(QStringLiteral("SELECT COUNT(*) FROM PERS")));
    put("STAT_1_2", sexAll.value(QStringLiteral("M")));
    put("STAT_1_3", sexAll.value(QStringLiteral("F")));
    put("STAT_2_1", count(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IS_LIFE <> 0")));
    put("STAT_2_2", sexLiving.value(QStringLiteral("M")));
    put("STAT_2_3", sexLiving.value(QStringLiteral("F")));

    // Children of every husband and wife from one grouped query each.
    QHash<int, qint64> childrenAsMan, childrenAsWoman;
    // Side 1 groups by PERS1_ID, side 2 by PERS2_ID. Grouping by person adds up several families:
    // two children in one and one in another give 3.
    for (int side = 1; side <= 2; ++side) {
        Rows r(b.project, QStringLiteral("SELECT F.PERS%1_ID AS ID, COUNT(*) AS CNT FROM FAM AS F INNER JOIN CHILD AS C "
                                       "ON F.FAM_ID = C.FAM_ID WHERE F.PERS%1_ID IS NOT NULL GROUP BY F.PERS%1_ID")
                            .arg(side));
        while (r.next())
            (side == 1 ? childrenAsMan : childrenAsWoman).insert(r.num("ID"), r.num("CNT"));
    }
    struct Sum {
        double sum = 0;
        qint64 n = 0;
    };
    Sum lifeAll, lifeM, lifeF, ageAll, ageM, ageF;
    qint64 men = 0, women = 0, menChildren = 0, womenChildren = 0;
    const QDate today = (b.opt.clock ? b.opt.clock() : QDateTime::currentDateTime()).date();
    // The left join keeps persons without a birth date. They add nothing to the ages but must
    // still count among the men and women below.
    Rows r(b.project, QStringLiteral("SELECT P.PERS_ID, P.SEX, P.IS_LIFE, P.LIFE_TIME, P.LIFE_TIME_TYPE, "
                                   "D.Y1, D.M1, D.D1 FROM PERS AS P LEFT JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID"));
    while (r.next()) {
        const QString sex = r.str("SEX");
        const bool m = sex == QLatin1String("M"), f = sex == QLatin1String("F");
        if (r.flag("IS_LIFE")) {
            const int y = r.num("Y1");
            if (y > 0) {
                // A missing or impossible month or day counts as 1. On 10 March 2024 someone born
                // on 20 June 1950 is 73, while someone with only the year 1950 is 74.
                const int mo = r.num("M1") >= 1 && r.num("M1") <= 12 ? r.num("M1") : 1;
                const int d = r.num("D1") >= 1 && r.num("D1") <= 31 ? r.num("D1") : 1;
                int age = today.year() - y;
                if (today.month() < mo || (today.month() == mo && today.day() < d))
                    --age;
                // Ages of 0 and births after today stay out of both the sum and the count.
                if (age > 0) {
                    ageAll.sum += age, ++ageAll.n;
                    if (m)
                        ageM.sum += age, ++ageM.n;
                    if (f)
                        ageF.sum += age, ++ageF.n;
                }
            }
        } else {
            // The life span is rounded first, so one that rounds to 0 is left out. A type that is
            // null, 0 or -1 is accepted, and any other value excludes the person from the
            // averages.
            const qint64 life = text::roundHalfEven(r.real("LIFE_TIME"));
            const bool typeOk = r.isNull("LIFE_TIME_TYPE") || r.num("LIFE_TIME_TYPE") == 0 || r.num("LIFE_TIME_TYPE") == -1;
            if (life >= 1 && typeOk) {
                lifeAll.sum += double(life), ++lifeAll.n;
                if (m)
                    lifeM.sum += double(life), ++lifeM.n;
                if (f)
                    lifeF.sum += double(life), ++lifeF.n;
            }
        }
        // Done for the living and the dead alike. value() gives 0 for someone without children, so
        // the result is an average per man or woman, not per parent.
        if (m)
            ++men, menChildren += childrenAsMan.value(r.num("PERS_ID"));
        if (f)
            ++women, womenChildren += childrenAsWoman.value(r.num("PERS_ID"));
    }
    put("STAT_3_1", avg(lifeAll.sum, lifeAll.n));
    put("STAT_3_2", avg(lifeM.sum, lifeM.n));
    put("STAT_3_3", avg(lifeF.sum, lifeF.n));
    put("STAT_4_1", avg(ageAll.sum, ageAll.n));
    put("STAT_4_2", avg(ageM.sum, ageM.n));
    put("STAT_4_3", avg(ageF.sum, ageF.n));
    // Taken over all persons together, not as the mean of the two averages below: 10 men with 20
    // children and 5 women with 20 give 40 / 15, shown as 3. A child counts once for each parent.
    put("STAT_5_1", avg(double(menChildren + womenChildren), men + women));
    put("STAT_5_2", avg(double(menChildren), men));
    put("STAT_5_3", avg(double(womenChildren), women));
    put("STAT_6", count(QStringLiteral("SELECT COUNT(*) FROM FAM")));
    put("STAT_6_1", count(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE IS_RAZVOD <> 0")));
    // The numbers run crosswise here: STAT_6_2 takes type 2 and STAT_6_3 type 1. Families of
    // another type are in STAT_6 only.
    put("STAT_6_2", count(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE TYPE_ID = 2")));
    put("STAT_6_3", count(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE TYPE_ID = 1")));
    put("STAT_7", count(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN")));
    put("STAT_8", count(QStringLiteral("SELECT COUNT(*) FROM DOC")));
    savePage(file, substitute(page, p));
}

} // namespace kl::site
