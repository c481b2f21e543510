// The photo album page: every document of an album, and the album tree of its script.
#include "site/core/SiteBuild.h"
#include "site/core/SitePages.h"
#include "site/core/SiteFiles.h"

#include "database/datasets/DatasetTexts.h"
#include "database/documents/PreviewImages.h"
#include "platform/db/Connection.h"
#include "platform/text/Escape.h"

#include <QFileInfo>

namespace kl::site {

namespace {
// Builds the album script js/tree.init.js and then the document list docs.html. Albums and visible
// documents are first read into hashes keyed by parent and by album, and BuildAlbumTree walks them
// from the key -1, giving the tree text and, through clickData, the script cases that name an
// album's documents. A second query then copies each visible document and adds its list item. The
// two outputs meet in the ids "docN", which the script cases and the list items must spell alike.
const QString kCrlf = QStringLiteral("\r\n");

// The walk reads only id and name; the nesting comes from the key under which byParent holds the
// album.
struct Album {
    int id = 0;
    int parent = 0;
    QString name;
};

// Walks the albums below `parent` depth first. `visited` stops a loop of
// parents from walking for ever.
QString BuildAlbumTree(int parent, const QHash<int, QList<Album>>& byParent, const QHash<int, QList<int>>& docsOf,
                       QSet<int>& visited, QString& clickData)
{
    QString tree;
    for (const Album& a : byParent.value(parent)) {
        if (visited.contains(a.id))
            continue;
        // Set before the recursion below, so an album met again among its own descendants is
        // skipped.
        visited.insert(a.id);
        const QList<int> docs = docsOf.value(a.id);
        QString tags;
        // Album 7 with documents 3 and 9 gets the tag '2' and a case '#node7' with myarr =
        // ["doc3", "doc9"]. An album without visible documents gets neither.
        if (!docs.isEmpty()) {
            tags = QStringLiteral(", tags: ['%1']").arg(docs.size());
            QStringList ids;
            for (int d : docs)
                ids << QStringLiteral("\"doc%1\"").arg(d);
            clickData += QStringLiteral("case '#node%1': ").arg(a.id) + kCrlf
                + QStringLiteral("myarr = [%1]; ").arg(ids.join(QStringLiteral(", "))) + kCrlf + QStringLiteral("break; ")
                + kCrlf;
        }
        tree += QStringLiteral("{ ") + kCrlf;
        // The name as a script string: quotes and "</script>" cannot end it.
        tree += QStringLiteral("text: ") + text::jsStringLiteral(a.name) + QStringLiteral(", ") + kCrlf;
        if (a.id == 1)
            tree += QStringLiteral("state: {selected: true},") + kCrlf;
        tree += QStringLiteral("href: '#node%1' ").arg(a.id) + tags;
        // An album without children gives an empty string, and its entry then has no "nodes" part.
        // The nested text has already lost its last comma.
        const QString sub = BuildAlbumTree(a.id, byParent, docsOf, visited, clickData);
        if (!sub.isEmpty())
            tree += QStringLiteral(", ") + kCrlf + QStringLiteral("nodes: [ ") + sub + QStringLiteral("]");
        tree += QStringLiteral(" }, ") + kCrlf;
    }
    if (!tree.isEmpty())
        tree.chop(4); // ", " and the line break: every level ends with " }"
    return tree;
}
} // namespace

void GenerateDocsPage(SiteBuild& b)
{
    // Albums stored with parent 0 become top albums for good.
    b.project.exec(QStringLiteral("UPDATE ALBUM SET PARENT_ID = -1 WHERE PARENT_ID = 0"));

    QHash<int, QList<Album>> byParent;
    {
        // A NULL parent is filed under -1, where the walk starts, beside the parents just changed
        // from 0. An album whose parent does not exist is never reached, so it is missing from the
        // tree.
        Rows a(b.project, QStringLiteral("SELECT ALBUM_ID, PARENT_ID, ALBUM_NAME FROM ALBUM ORDER BY ALBUM_ID"));
        while (a.next())
            byParent[a.isNull("PARENT_ID") ? -1 : a.num("PARENT_ID")].append(
                {a.num("ALBUM_ID"), a.num("PARENT_ID"), a.str("ALBUM_NAME")});
    }
    QHash<int, QList<int>> docsOf;
    {
        Rows d(b.project, QStringLiteral("SELECT DOC_ID, ALBUM_ID FROM DOC WHERE ALBUM_ID IS NOT NULL ORDER BY DOC_ID"));
        while (d.next())
            if (!b.docHidden(d.num("DOC_ID")))
                docsOf[d.num("ALBUM_ID")].append(d.num("DOC_ID"));
    }
    QString clickData;
    QSet<int> visited;
    const QString tree = BuildAlbumTree(-1, byParent, docsOf, visited, clickData);
    {
        Placeholders p;
        p.markup(QStringLiteral("ALBUM_TREE"), tree).markup(QStringLiteral("CLICK_DATA"), clickData);
        fillPage(b.siteFolder + QStringLiteral("/js/tree.init.js"), p);
    }

    // The inner join leaves out documents without an album; the left joins keep those without a
    // date or place.
    Rows q(b.project, QStringLiteral("SELECT D.DOC_ID, D.DOC_NAME, D.FILE_PATH, D.IMAGE_FOTO, UPPER(D.FILE_EXT) AS "
                                   "FILE_EXT2, DA.DATE_STR, %1 AS PLACE_NAME FROM DOC AS D INNER JOIN ALBUM AS A ON "
                                   "D.ALBUM_ID = A.ALBUM_ID LEFT JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID LEFT JOIN "
                                   "PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID ORDER BY D.DOC_ID")
                        .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    QString items;
    while (q.next()) {
        const int id = q.num("DOC_ID");
        if (b.docHidden(id))
            continue;
        const QString name = q.str("DOC_NAME");
        b.status(b.tx.sDoc + QStringLiteral(" - ") + name);
        // When the copy fails, the document gets no list item, since its links would have no
        // target, but it still counts as a step.
        if (!b.CopySiteDocument(q, true)) {
            b.step();
            continue;
        }
        const QString dateStr = q.str("DATE_STR"), placeName = q.str("PLACE_NAME");
        // Date and place together give "1901, Riga"; with only one of them a blank takes the place
        // of the comma.
        const QString caption = !dateStr.isEmpty() && !placeName.isEmpty() ? QString(dateStr + QStringLiteral(", ") + placeName)
                                                                          : QString(dateStr + QLatin1Char(' ') + placeName);
        const QString ext = copyExtension(q.str("FILE_EXT2"));
        // Each arg() works on its own literal before the parts are joined, so a "%1" inside a
        // document name is left as it is.
        items += QStringLiteral("<li id=\"doc%1\"> ").arg(id) + kCrlf
            + QStringLiteral("  <img src=\"doc/doc_%1_sm.jpg\" alt=\"").arg(id) + html(name) + QStringLiteral("\"> ") + kCrlf
            + QStringLiteral("  <div class=\"portfolio-item-content\"> ") + kCrlf
            + QStringLiteral("    <span class=\"header\">") + html(name) + QStringLiteral("</span> ") + kCrlf
            + QStringLiteral("    <p class=\"body\">") + html(caption) + QStringLiteral("</p> ") + kCrlf
            + QStringLiteral("  </div> ") + kCrlf
            + QStringLiteral("  <a data-lightbox-gallery=\"mainGallery\" data-fancybox=\" mainGallery\" class=\"lightbox\" title=\"")
            + html(name) + QStringLiteral("\" href=\"doc/doc_%1.%2\"><i class=\"more\">+</i></a> ").arg(id).arg(ext) + kCrlf
            + QStringLiteral("</li> ") + kCrlf;
        b.step();
    }
    static const char* const kColumns[] = {"portfolio-2column", "portfolio-3column", "portfolio-4column",
                                           "portfolio-5column"};
    // Values 0 to 3 choose 2 to 5 columns, so 1 gives "portfolio-3column"; any other value gives
    // six columns.
    const QString columns = b.opt.DocColumns >= 0 && b.opt.DocColumns <= 3 ? QLatin1String(kColumns[b.opt.DocColumns])
                                                                       : QStringLiteral("portfolio-6column");
    Placeholders p = b.common();
    p.markup(QStringLiteral("COL_COUNT"), columns).markup(QStringLiteral("DOC_LIST"), items);
    fillPage(b.siteFolder + QStringLiteral("/docs.html"), p);
}

} // namespace kl::site
