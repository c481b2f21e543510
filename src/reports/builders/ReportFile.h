#pragma once

#include "reports/builders/ReportKinds.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace kl {

struct ReportContext;

// One report file being written: every line UTF-8 and ended by CR LF, no
// byte-order mark. Named by the context's folder, the prefix, the time stamp
// and ".html"; an existing file of that name is replaced. Failures throw
// kl::Error naming the file; the destructor closes whatever was written.
class ReportFile {
public:
    ReportFile(const ReportContext& context, const QString& prefix);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void line(const QString& text);
    // Writes "</body></html>", closes the file and returns its path.
    QString finish();
    // A stopped build: closes and deletes the file; returns no path.
    QString discard();

    const QString& path() const { return path_; }
    // The time stamp of the name, "yyMMdd-HHmmss".
    const QString& stamp() const { return stamp_; }

private:
    void flush();

    QString path_;
    QString stamp_;
    QFile file_;
    QByteArray buffer_;
};

// Writes the head (styles, the kind's fixed style lines, the drag script when
// the kind has it) and "<body>"; then, for a kind that reads sections, loads
// the request's section list into `sections`; then the record comment and the
// title line.
void beginReport(ReportFile& file, const ReportKind& kind, const ReportRequest& request, ReportSections& sections,
                 const QString& title, const QStringList& fixedStyles = {});

// A style row as its line: "<selector>{<declarations>}"; every "</" is
// written "<\/" so that no row can end the style element.
QString styleLine(const StyleRow& row);

} // namespace kl
