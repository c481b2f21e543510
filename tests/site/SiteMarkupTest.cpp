// A received project holds markup in every column, numbers, dates and flags
// included: no page of its site shows it as markup.
#include "SiteFixture.h"

#include "support/MarkedProject.h"

namespace kl::test {

TEST_F(SiteTest, NoPageShowsMarkupFromAnyColumn)
{
    const MarkedProject::Ids ids = MarkedProject(conn()).build();
    opt.TreeKinds = QStringLiteral("1111");
    ASSERT_EQ(build(), QString());

    int pages = 0;
    QDirIterator it(result.siteFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext != QLatin1String("html") && ext != QLatin1String("js") && ext != QLatin1String("svg")
            && ext != QLatin1String("xml") && ext != QLatin1String("css") && ext != QLatin1String("json"))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(MarkedProject::elementsIn(QString::fromUtf8(f.readAll())), QStringList()) << path.toStdString();
        ++pages;
    }
    EXPECT_GT(pages, 0);
    // Every kind of page is there and shows the marked values as text.
    const QString pagesOfEveryKind[] = {
        QStringLiteral("person/person_%1.html").arg(ids.ivan),
        QStringLiteral("family/family_%1.html").arg(ids.fam),
        QStringLiteral("event/event_%1.html").arg(ids.event),
        QStringLiteral("ref/reward_%1.html").arg(ids.reward),
        QStringLiteral("ref/battle_%1.html").arg(ids.battle),
        QStringLiteral("ref/cemetery_%1.html").arg(ids.cemetery),
        QStringLiteral("ref/church_%1.html").arg(ids.church),
        QStringLiteral("tree/tree_t1_%1.html").arg(ids.ivan),
        QStringLiteral("tree/tree_t2_%1.html").arg(ids.ivan),
        QStringLiteral("tree/tree_t3_%1.html").arg(ids.ivan),
        QStringLiteral("tree/tree_t4_%1.html").arg(ids.ivan),
    };
    for (const QString& rel : pagesOfEveryKind)
        EXPECT_TRUE(page(rel).contains(MarkedProject::escapedStart())) << rel.toStdString();
}

} // namespace kl::test
