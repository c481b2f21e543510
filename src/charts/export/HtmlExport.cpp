/*
 * Saves a chart as a web page, either plain with a picture folder beside it, or interactive with a
 * resource folder, a popup and one page per person. Both join the page's head to the drawn body
 * with assembleChartPage, point its links at the folder beside the page with rewriteExportLines,
 * and save the lines. The interactive export first unpacks and checks a template package, then
 * also sorts out the person links and inserts the popup's style and script. Problems found here
 * are thrown as Error, while a cancelled export is a return value.
 */
#include "charts/export/HtmlExport.h"

#include "charts/engine/CardSupport.h"
#include "charts/export/PersonPages.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/PageText.h"
#include "platform/core/Error.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace kl::charts {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The package parts and where they go in the resource folder; a folder part
// ("/" at the end) brings every file below it.
struct PackagePart {
    // The path inside the package; the '/' at its end is what decides between copying a folder and
    // copying one file.
    const char* entry;
    // Relative to the resource folder, and without the '/' even for a folder.
    const char* target;
};
const PackagePart kPackageParts[] = {
    {"asset/css/", "asset/css"},
    {"asset/js/", "asset/js"},
    {"css/font-awesome.min.css", "css/font-awesome.min.css"},
    {"css/mat-switch.css", "css/mat-switch.css"},
    {"css/responsive.css", "css/responsive.css"},
    {"css/style.css", "css/style.css"},
    {"css/colors/yellow.css", "css/yellow.css"},
    {"fonts/", "fonts"},
    {"images/kl_icon.png", "images/kl_icon.png"},
    {"images/header_blue.png", "images/header_blue.png"},
    {"images/header_green.png", "images/header_green.png"},
    {"images/lightbox/", "images/lightbox"},
    {"js/jquery-2.1.4.min.js", "js/jquery-2.1.4.min.js"},
    {"js/owl.carousel.min.js", "js/owl.carousel.min.js"},
    {"js/jquery.appear.js", "js/jquery.appear.js"},
    {"js/count-to.js", "js/count-to.js"},
    {"js/jquery.nicescroll.min.js", "js/jquery.nicescroll.min.js"},
    {"js/jquery.dataTables.min.js", "js/jquery.dataTables.min.js"},
    {"js/nivo-lightbox.min.js", "js/nivo-lightbox.min.js"},
    {"js/table.init.js", "js/table.init.js"},
    {"js/script.min.js", "js/script.min.js"},
};

// Kept out of the list above because it is read from the unpacked package and not copied beside
// the page.
const char kPersonTemplate[] = "person/persmod_0.html";

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A folder beside the page as the page links to it: its name percent-encoded,
// so that no character of a file name can end the link or the attribute.
QString linkTo(const QString& fileName, const char* suffix)
{
    // "My tree.html" with "_files" gives "My%20tree.html_files". The folder on disk keeps the
    // plain name, so use this result for links and never for file access.
    return QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(fileName).fileName() + QLatin1String(suffix)));
}

Error cannotWrite(const QString& path)
{
    return Error(QStringLiteral("Cannot write the file %1.").arg(native(path)));
}

// The folder, made when missing; a plain file in its place or a folder that
// cannot be made is the "cannot create" message with its path.
bool makeFolder(const QString& folder)
{
    // True means that this call made the folder. exportInteractiveHtml relies on it to know
    // whether a cancelled export may delete the folder with its content.
    const QFileInfo info(folder);
    if (info.isDir())
        return false;
    if (info.exists() || !QDir().mkpath(folder))
        throw Error(formatText(GetUIString(LocRes::sWarnProj5), {native(folder)}));
    return true;
}

void copyPart(const QString& source, const QString& target, bool folder)
{
    if (folder) {
        if (!QFileInfo(source).isDir())
            throw Error(QStringLiteral("The template package has no folder %1.").arg(native(source)));
        makeFolder(target);
        // An empty source folder is no error; its target is still made.
        if (!QDir(source).isEmpty() && !CopyFolder(source + QStringLiteral("/*.*"), target))
            throw cannotWrite(target);
        return;
    }
    if (!QFileInfo(source).isFile())
        throw Error(QStringLiteral("The template package has no file %1.").arg(native(source)));
    // The target may lie in a subfolder that does not exist yet, such as css for css/style.css.
    makeFolder(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so exporting again over an earlier result needs the old
    // file gone first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw cannotWrite(target);
}

void copyPictures(const QString& imagesDir, const QString& target)
{
    // The folder is made even when there is nothing to copy; a chart without pictures is a normal
    // case, not an error.
    makeFolder(target);
    if (imagesDir.isEmpty() || !QFileInfo(imagesDir).isDir() || QDir(imagesDir).isEmpty())
        return;
    if (!CopyFolder(imagesDir + QStringLiteral("/*.*"), target))
        throw cannotWrite(target);
}

void savePageLines(const QString& fileName, const QStringList& lines)
{
    page::savePage(fileName, lines.join(kCrLf));
}

} // namespace

// Takes the page's lines up to its body tag, without that tag, then the whole of `bodyHtml`, which
// must bring its own body tag. An item of `pageLines` may hold several lines; the result has one
// line per item, as rewriteExportLines and insertExportBlocks expect.
QStringList assembleChartPage(const QStringList& pageLines, const QString& bodyHtml)
{
    QStringList out;
    for (const QString& item : pageLines) {
        bool atBody = false;
        for (const QString& line : item.split(kCrLf)) {
            // The comparison is exact, so an indented tag or one with other attributes does not
            // stop the copying. insertExportBlocks looks for the same two spellings; change them
            // together.
            if (line == QLatin1String("<body>") || line == QLatin1String("<body style=\"cursor: default;\">")) {
                atBody = true;
                break;
            }
            out << line;
        }
        // The inner break leaves only the lines of one item; this one stops the remaining items.
        if (atBody)
            break;
    }
    QString body = bodyHtml;
    // With the carriage returns gone, both kinds of line end split alike, and none is doubled when
    // the page is joined again.
    body.remove(QLatin1Char('\r'));
    out << body.split(QLatin1Char('\n'));
    // Added here, so the body handed in must not close the document itself.
    out << QStringLiteral("</html>");
    return out;
}

// Adapts the program's own page to a browser. A line gets at most one of the rules below, the
// first that fits, and that rule changes one place in it, so the order of the branches matters.
QStringList rewriteExportLines(QStringList lines, const QString& linkName, bool interactive)
{
    static const QRegularExpression outsideScript(
        QStringLiteral("<script src=\"https?://[^\"]*/js/draggingNodesV2\\.min\\.js\"></script>"));
    // For tree.html, images\pers_1.jpg becomes tree.html_files/images/pers_1.jpg in the
    // interactive page and tree.html_images/pers_1.jpg in the plain one.
    const QString picturePrefix = interactive ? linkName + QStringLiteral("/images") : linkName;
    for (QString& line : lines) {
        auto replaceFirst = [&line](const QString& what, const QString& with) {
            const qsizetype at = line.indexOf(what);
            if (at >= 0)
                line.replace(at, what.size(), with);
        };
        if (const qsizetype link = line.indexOf(QLatin1String("xlink:href=\"images")); link >= 0) {
            replaceFirst(QStringLiteral("xlink:href=\"images"), QStringLiteral("xlink:href=\"") + picturePrefix);
            // The pages name pictures with a backslash (images\pers_1.jpg); a web page takes "/".
            const qsizetype from = link + 12 + picturePrefix.size();
            // `from` lies after the 12 characters of xlink:href=" and the new prefix, so only the
            // rest of this link is changed. Backslashes after the closing quote stay; without a
            // closing quote the whole rest of the line is converted.
            const qsizetype end = line.indexOf(QLatin1Char('"'), from);
            for (qsizetype i = from; i < (end < 0 ? line.size() : end); ++i)
                if (line.at(i) == QLatin1Char('\\'))
                    line[i] = QLatin1Char('/');
        } else if (line.contains(QLatin1String("onload=\"makeDraggable(evt)\""))) {
            // The handler goes because the script it belongs to is dropped too, by the two script
            // rules below; left in, it would call a function the page no longer has.
            replaceFirst(QStringLiteral("onload=\"makeDraggable(evt)\""), QStringLiteral(" "));
        } else if (const qsizetype url = line.indexOf(QLatin1String("background-image: url(")); url >= 0) {
            // Searched from the url( on, so an earlier "images" in the line is left alone.
            const qsizetype at = line.indexOf(QLatin1String("images"), url);
            if (at >= 0)
                line.replace(at, 6, picturePrefix);
        } else if (line.contains(QLatin1String("<script src=\"draggingNodesV2.min.js\"></script>"))) {
            replaceFirst(QStringLiteral("<script src=\"draggingNodesV2.min.js\"></script>"), QStringLiteral(" "));
        } else if (const auto m = outsideScript.match(line); m.hasMatch()) {
            line.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
        } else if (line.contains(QLatin1String("a {}"))) {
            // The property is inherited: what lies inside a link ignores the mouse unless it sets
            // a value of its own, as .stRectCard does.
            replaceFirst(QStringLiteral("a {}"), QStringLiteral("a {pointer-events: none;}"));
        } else if (line.contains(QLatin1String("display: flex; justify-content: center;"))) {
            replaceFirst(QStringLiteral("display: flex; justify-content: center;"), QStringLiteral(" "));
        } else if (interactive) {
            // An element with display:none gets no clicks. The card rectangles are shown, still
            // without fill, so that they can open the popup; the plain page leaves them hidden.
            replaceFirst(QStringLiteral(".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}"),
                         QStringLiteral(".stRectCard { fill:none; cursor:pointer; pointer-events: visible;}"));
        }
    }
    return lines;
}

// The rules for the popup that exportPopupBlock builds; the class names in the two must agree.
QString exportStyleBlock(const QString& screenClass)
{
    QStringList l{
        QStringLiteral(".modal { display: none; position: fixed; z-index: 1; padding-top: 2%; left: 0; top: 0; width: "
                       "100%; height: 100%; overflow: auto; background-color: rgb(0,0,0); background-color: "
                       "rgba(0,0,0,0.4);} "),
        QStringLiteral("#modalContent { border: 0; width: 100%; height: 98%; } "),
        QStringLiteral(".modal-frame { border: 0; width: 100%; height: 100%; } "),
        QStringLiteral(".buttonClose { color: #aaaaaa; float: right; font-size: 28px; font-weight: bold; "
                       "margin-right: 10px; } "),
        QStringLiteral(".buttonClose:hover, .buttonClose:focus { color: #000; text-decoration: none; cursor: "
                       "pointer; } "),
        QStringLiteral(".buttonBack { color: #aaaaaa; float: left; font-size: 28px; font-weight: bold; margin-right: "
                       "10px; } "),
        QStringLiteral(".buttonBack:hover, .buttonBack:focus { color: #000; text-decoration: none; cursor: pointer; "
                       "} "),
    };
    // SMALL gets the smaller window, and MEDIUM and BIG share one size. For any other class the
    // string stays empty and the .modal-content rule is left out.
    const QString size = screenClass == QLatin1String("SMALL") ? QStringLiteral("width: 50%; height: 75%;")
                         : screenClass == QLatin1String("MEDIUM") || screenClass == QLatin1String("BIG")
                             ? QStringLiteral("width: 70%; height: 85%;")
                             : QString();
    if (!size.isEmpty())
        l << QStringLiteral(".modal-content { background-color: #e8eca4; margin: auto; padding: 0px 0px 0px 0px; "
                            "border: 1px solid #888; %1 } ")
                 .arg(size);
    return l.join(kCrLf) + kCrLf;
}

// Builds the popup window and the nodeclick function that the cards' onclick calls. The address it
// opens, person_ with the id and .html, follows the same pattern as the links made by
// linkChartPersons. The script stands after the elements because it looks them up as soon as it is
// read.
QString exportPopupBlock(const QString& linkName, const QString& backTitle, const QString& closeTitle)
{
    // The link goes into a script string that becomes markup; the titles are
    // attribute text.
    const QString link = page::html(linkName);
    // `currpos` counts the pages loaded in the frame. Opening a person makes it 1, and following a
    // link inside makes it 2. Back then steps through the history and takes off 2, and the
    // reloaded page adds 1 again; at 1 the next Back closes the popup.
    const QStringList l{
        QStringLiteral("<div id=\"persModalForm\" class=\"modal\"> "),
        QStringLiteral("\t<div class=\"modal-content\"> "),
        QStringLiteral("\t\t<span title=\"%1\" class=\"buttonBack\">&#9664;</span> ").arg(page::html(backTitle)),
        QStringLiteral("\t\t<span title=\"%1\" class=\"buttonClose\">&#10006;</span> ").arg(page::html(closeTitle)),
        QStringLiteral("\t\t<div id=\"modalContent\"></div> "),
        QStringLiteral("\t</div> "),
        QStringLiteral("</div> "),
        QStringLiteral("<script> "),
        QStringLiteral("\tvar currpos = 0; "),
        QStringLiteral("\tvar modal = document.getElementById(\"persModalForm\"); "),
        QStringLiteral("\tfunction closemodal() { "),
        QStringLiteral("\t\tmodal.style.display = \"none\"; "),
        QStringLiteral("\t\tcurrpos = 0; "),
        QStringLiteral("\t} "),
        QStringLiteral("\tvar backspan = document.getElementsByClassName(\"buttonBack\")[0]; "),
        QStringLiteral("\tbackspan.onclick = function() { "),
        QStringLiteral("\t\tif( currpos > 1 ) { "),
        QStringLiteral("\t\t\twindow.history.back(); "),
        QStringLiteral("\t\t\tcurrpos -= 2; "),
        QStringLiteral("\t\t} "),
        QStringLiteral("\t\telse  "),
        QStringLiteral("\t\t\tclosemodal(); "),
        QStringLiteral("\t} "),
        QStringLiteral("\tvar closespan = document.getElementsByClassName(\"buttonClose\")[0]; "),
        QStringLiteral("\tclosespan.onclick = function() { closemodal(); } "),
        QStringLiteral("\tnodeclick = function(i) { "),
        QStringLiteral("\t\tdocument.getElementById(\"modalContent\").innerHTML = '<iframe id=\"idetail\" "
                       "onload=\"currpos+=1;\" src=\"%1/person_' + i + '.html\" class=\"modal-frame\"></iframe>'; ")
            .arg(link),
        QStringLiteral("\t\tmodal.style.display = \"block\"; "),
        QStringLiteral("\t} "),
        QStringLiteral("\twindow.onclick = function(event) { "),
        QStringLiteral("\t\tif (event.target == modal) "),
        QStringLiteral("\t\t\tclosemodal(); "),
        QStringLiteral("\t} "),
        QStringLiteral("</script> "),
    };
    return l.join(kCrLf) + kCrLf;
}

QStringList insertExportBlocks(QStringList lines, const QString& styleBlock, const QString& popupBlock)
{
    // Each block goes in as one item whose own line ends split it when saved.
    QString style = styleBlock, popup = popupBlock;
    // The page is joined with line ends later, so the block's own last one would leave an empty
    // line.
    if (style.endsWith(kCrLf))
        style.chop(2);
    if (popup.endsWith(kCrLf))
        popup.chop(2);
    QStringList out;
    out.reserve(lines.size() + 2);
    for (const QString& line : lines) {
        out << line;
        QString trimmed = line;
        // Only spaces are trimmed, so a tag indented with a tab is not recognised.
        while (trimmed.startsWith(QLatin1Char(' ')))
            trimmed.remove(0, 1);
        while (trimmed.endsWith(QLatin1Char(' ')))
            trimmed.chop(1);
        // The block follows each line that consists of the tag alone. When no line does, nothing
        // is inserted and no error is raised.
        if (trimmed == QLatin1String("<style>"))
            out << style;
        else if (trimmed == QLatin1String("<body>") || trimmed == QLatin1String("<body style=\"cursor: default;\">"))
            out << popup;
    }
    return out;
}

// Collects the persons a chart refers to in either of two forms, nodeclick(12) on a card or
// "PERS_12" in a link. The set merges a person found several times.
QSet<int> chartPersonIds(const QString& markup)
{
    static const QRegularExpression person(QStringLiteral("nodeclick\\((\\d+)\\)|\"PERS_(\\d+)\""));
    QSet<int> ids;
    QRegularExpressionMatchIterator it = person.globalMatch(markup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Only one of the two groups takes part in a match. A number too large for an int converts
        // to 0 and is dropped by the test below.
        const int id = (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).toInt();
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}

// Keeps a card's click when its person has a page and removes it otherwise; a person link is
// pointed at the page or loses its address. `linkName` must already be percent-encoded, as linkTo
// returns it.
QStringList linkChartPersons(QStringList lines, const QSet<int>& paged, const QString& linkName)
{
    // The optional space goes with the attribute: <rect onclick="nodeclick(7)"/> becomes <rect/>
    // when person 7 has no page.
    static const QRegularExpression link(QStringLiteral(" ?onclick=\"nodeclick\\((\\d+)\\)\"|xlink:href=\"PERS_(\\d+)\""));
    for (QString& line : lines) {
        // A cheap test that spares most lines the regular expression.
        if (!line.contains(QLatin1String("nodeclick(")) && !line.contains(QLatin1String("\"PERS_")))
            continue;
        QString out;
        qsizetype from = 0;
        QRegularExpressionMatchIterator it = link.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const bool card = m.capturedLength(1) > 0;
            const int id = (card ? m.captured(1) : m.captured(2)).toInt();
            // `from` is left where it was, so the kept attribute is copied along with the text
            // before the next change or with the rest of the line.
            if (card && paged.contains(id))
                continue;
            out += QStringView(line).mid(from, m.capturedStart() - from);
            if (!card && paged.contains(id))
                out += QStringLiteral("xlink:href=\"%1/person_%2.html\"").arg(linkName).arg(id);
            from = m.capturedEnd();
        }
        // Still 0 when nothing was replaced, and the line then stays as it is.
        if (from > 0) {
            out += QStringView(line).mid(from);
            line = out;
        }
    }
    return lines;
}

// RU and UA share the Russian package and every other code gets the English one. The codes are
// compared in capitals.
QString chartPackageFile(const QString& programFolder, const QString& langCode)
{
    const bool russian = langCode == QLatin1String("RU") || langCode == QLatin1String("UA");
    return QDir(programFolder).filePath(russian ? QStringLiteral("TEMPLATES/template_1_RU.zip")
                                                : QStringLiteral("TEMPLATES/template_1_EN.zip"));
}

// Pictures are copied before the page is written, so a failed copy throws before an existing page
// is touched. The folder is named after the whole file name, as in tree.html_images.
void exportPlainHtml(const QString& fileName, const QStringList& pageLines, const QString& bodyHtml,
                     const QString& imagesDir)
{
    copyPictures(imagesDir, fileName + QStringLiteral("_images"));
    QStringList lines = rewriteExportLines(assembleChartPage(pageLines, unfoldCards(bodyHtml)), linkTo(fileName, "_images"), false);
    savePageLines(fileName, lines);
}

// Runs in stages: unpack and check the package, fill the resource folder, save the page, write the
// person pages. An unusable package is refused before anything is made beside the page.
HtmlExportOutcome exportInteractiveHtml(const InteractiveHtmlJob& job)
{
    if (!QFileInfo(job.packageFile).isFile())
        throw Error(formatText(GetUIString(LocRes::sTempFileWarn), {native(job.packageFile)}));
    // A working folder of its own, always removed.
    QTemporaryDir work(GetTempDir() + QStringLiteral("TEMPL_TMP_")
                       + QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-HHmmss")) + QStringLiteral("-XXXXXX"));
    if (!work.isValid())
        throw Error(formatText(GetUIString(LocRes::sWarnProj5), {native(work.path())}));
    try {
        // An unpacking error is thrown again with the package's path, so that the message names
        // the file concerned.
        zip::extractAll(job.packageFile, work.path());
    } catch (const Error& e) {
        throw Error(QStringLiteral("The template package %1 cannot be used: %2").arg(native(job.packageFile), e.message()));
    }
    const QString personTemplate = QDir(work.path()).filePath(QString::fromLatin1(kPersonTemplate));
    // Checked apart from the loop below because the person page is not in kPackageParts.
    if (!QFileInfo(personTemplate).isFile())
        throw Error(QStringLiteral("The template package %1 has no person page %2.")
                        .arg(native(job.packageFile), QString::fromLatin1(kPersonTemplate)));

    // Every part is there before anything is written beside the page.
    for (const PackagePart& part : kPackageParts) {
        const QString entry = QString::fromLatin1(part.entry);
        // The same reading of the '/' as in the copying loop further down: "asset/css/" is looked
        // for as the folder asset/css.
        const bool folder = entry.endsWith(QLatin1Char('/'));
        const QFileInfo source(QDir(work.path()).filePath(folder ? entry.chopped(1) : entry));
        if (folder ? !source.isDir() : !source.isFile())
            throw Error(QStringLiteral("The template package %1 has no %2.").arg(native(job.packageFile), entry));
    }

    // Two forms of one name: `linkName` is encoded and goes into the markup, `resources` is the
    // path on disk.
    const QString linkName = linkTo(job.fileName, "_files");
    const QString resources = job.fileName + QStringLiteral("_files");
    const bool madeResources = makeFolder(resources);
    // Must be read before savePageLines, after which the page exists in any case.
    const bool pageExisted = QFileInfo::exists(job.fileName);
    // Deletes only what this export created. A page or folder that was there before stays, with
    // whatever has been written over it.
    auto removeWritten = [&] {
        if (!pageExisted)
            QFile::remove(job.fileName);
        if (madeResources)
            QDir(resources).removeRecursively();
    };
    for (const PackagePart& part : kPackageParts) {
        const QString entry = QString::fromLatin1(part.entry);
        const bool folder = entry.endsWith(QLatin1Char('/'));
        copyPart(QDir(work.path()).filePath(folder ? entry.chopped(1) : entry),
                 QDir(resources).filePath(QString::fromLatin1(part.target)), folder);
    }
    // Goes into the same images folder as the package's own pictures, after them.
    copyPictures(job.imagesDir, QDir(resources).filePath(QStringLiteral("images")));
    // The person pages show the stock pictures whatever the chart drew.
    writeStockPictures(resources);

    if (!job.project)
        throw Error(QStringLiteral("No project is open."));
    // Pages for the chart's persons only; a card or link without one leads nowhere.
    const QString body = unfoldCards(job.bodyHtml);
    // One set serves both linkChartPersons and writePersonPages, so the links kept in the chart
    // and the pages asked for are the same persons. The ids are read from the unfolded body, the
    // very text that goes into the page.
    const QSet<int> paged = pagedPersons(*job.project, chartPersonIds(body));
    QStringList lines = linkChartPersons(rewriteExportLines(assembleChartPage(job.pageLines, body), linkName, true), paged, linkName);
    // Inserted after the line-by-line passes, since each block is one item holding many lines.
    lines = insertExportBlocks(lines, exportStyleBlock(job.screenClass),
                               exportPopupBlock(linkName, GetUIString(LocRes::sPrev), GetUIString(LocRes::sClose2)));
    savePageLines(job.fileName, lines);

    // False means that the user stopped the export. The chart page is already saved by then, so it
    // has to be removed along with the resources.
    if (!writePersonPages(*job.project, personTemplate, resources, paged, job.progress)) {
        removeWritten();
        return HtmlExportOutcome::Cancelled;
    }
    return HtmlExportOutcome::Done;
}

} // namespace kl::charts
