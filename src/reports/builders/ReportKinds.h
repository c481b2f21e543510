#pragma once

#include "common/strings/LocRes.h"

#include <QString>

#include <optional>
#include <vector>

namespace kl {

struct ReportContext;

// One row of a build's section list: a section code and its view flag (null
// when the item had none; every builder reads null as 0, hidden).
struct ReportSection {
    QString SEC_CODE;
    std::optional<int> VIEW_FLAG;
    int flag() const { return VIEW_FLAG.value_or(0); }
};
using ReportSections = std::vector<ReportSection>;

// One style row of a template: a CSS selector and its declarations.
struct StyleRow {
    QString TAG_NAME;
    QString ELEM_CSS;
};

// What the preview asks of a builder.
struct ReportRequest {
    QString code;
    std::vector<StyleRow> styles;
    QString sections;
    int recordId = -1;
    QString sex;
};

// A builder writes its report into the context's folder and returns the
// file's full path; `sections` receives the section list it loaded.
using ReportBuilder = QString (*)(const ReportContext& context, const ReportRequest& request,
                                  ReportSections& sections);

// One report kind: everything the preview, the frame and the template setup
// know of a report code. Report kinds are added here and only here.
struct ReportKind {
    const char* code;
    const char* prefix;         // file name prefix
    LocRes title;               // the h1 title
    bool upperH1;               // "<H1 ALIGN="CENTER">" instead of "<h1 align="center">"
    const char* comment;        // start of the record comment line, a whole fixed comment line, or nullptr
    bool loadsSections;         // the builder reads its section list
    bool script;                // the drag script is written into the head
    const char* defaultSections;
    const char* russianTitle;   // the preview's title of the code (export headers)
    ReportBuilder builder;      // nullptr until the kind's builder exists
};

const std::vector<ReportKind>& reportKinds();
// The kind of a code (exact, letter case counts); nullptr for an unknown code.
const ReportKind* findReportKind(const QString& code);
// The title that heads a kind's exported pages: the fixed Russian title while
// the program speaks Russian, else the kind's name in the program's language.
QString reportHeaderTitle(const ReportKind& kind);
// The default section list of a code; empty for an unknown code.
QString defaultReportSections(const QString& code);

} // namespace kl
