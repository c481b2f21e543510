/*
 * Writes a report as lines collected in a memory buffer and passed to the file in blocks. A
 * builder constructs the ReportFile, calls beginReport once for everything down to the title, adds
 * its body lines, and ends with either finish or discard. If an exception leaves the builder
 * first, the destructor writes out the rest.
 */
#include "reports/builders/ReportFile.h"

#include "common/utils/ResUnit.h"
#include "platform/core/Error.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"

namespace kl {

namespace {

constexpr qsizetype kFlushAt = 64 * 1024;

} // namespace

ReportFile::ReportFile(const ReportContext& context, const QString& prefix)
    : stamp_(context.stamp())
{
    path_ = context.tempDir + prefix + stamp_ + QStringLiteral(".html");
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path_, file_.errorString()));
}

ReportFile::~ReportFile()
{
    if (file_.isOpen()) {
        // The guard of a failed build: keep the lines written so far.
        file_.write(buffer_);
        file_.close();
    }
}

void ReportFile::line(const QString& text)
{
    buffer_ += text.toUtf8();
    buffer_ += "\r\n";
    // The limit counts UTF-8 bytes and is tested after a whole line is added, so the buffer can
    // pass it by part of a line.
    if (buffer_.size() >= kFlushAt)
        flush();
}

void ReportFile::flush()
{
    if (file_.write(buffer_) != buffer_.size())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path_, file_.errorString()));
    buffer_.clear();
}

QString ReportFile::finish()
{
    line(QStringLiteral("</body></html>"));
    flush();
    // QFile has a buffer of its own, so a full disk may show only here. It must be tested before
    // close, which returns no result.
    if (!file_.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path_, file_.errorString()));
    file_.close();
    return path_;
}

QString ReportFile::discard()
{
    buffer_.clear();
    // Closing comes before removal because Windows does not delete an open file; it also leaves
    // the destructor nothing to do.
    file_.close();
    QFile::remove(path_);
    return {};
}

QString styleLine(const StyleRow& row)
{
    QString s = row.TAG_NAME + QLatin1Char('{') + row.ELEM_CSS + QLatin1Char('}');
    // CSS reads the backslash and slash as a plain slash, so the declarations keep their meaning.
    s.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return s;
}

void beginReport(ReportFile& file, const ReportKind& kind, const ReportRequest& request, ReportSections& sections,
                 const QString& title, const QStringList& fixedStyles)
{
    file.line(QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                             "xmlns:o=\"urn:schemas-microsoft-com:office:office\"> "));
    file.line(QStringLiteral("<head>"));
    file.line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
    file.line(QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"));
    file.line(QStringLiteral("<style type=\"text/css\">"));
    for (const StyleRow& row : request.styles)
        file.line(styleLine(row));
    // Fixed styles follow the template's, so at equal specificity they win.
    for (const QString& s : fixedStyles)
        file.line(s);
    file.line(QStringLiteral("</style>"));
    if (kind.script) {
        QStringList script;
        ResourceToStrings(QStringLiteral("DRAG_REPORT"), script);
        for (const QString& s : script)
            file.line(s);
    }
    file.line(QStringLiteral("</head>"));
    file.line(QStringLiteral("<body>"));
    // A bad view flag throws here, after the head has gone to the file. For kinds that load no
    // sections, `sections` stays as the caller passed it.
    if (kind.loadsSections)
        LoadReportSections(request.sections, sections);
    if (kind.comment) {
        // A comment that is already closed is fixed text without a record id.
        const QString comment = QString::fromLatin1(kind.comment);
        file.line(comment.endsWith(QLatin1String("-->")) ? comment
                                                         : comment + QString::number(request.recordId) + QStringLiteral(" -->"));
    }
    // The title goes in as markup, so the caller must have escaped it.
    if (kind.upperH1)
        file.line(QStringLiteral("<H1 ALIGN=\"CENTER\">") + title + QStringLiteral("</H1>"));
    else
        file.line(QStringLiteral("<h1 align=\"center\">") + title + QStringLiteral("</h1>"));
}

} // namespace kl
