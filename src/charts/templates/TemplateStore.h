#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/TemplateRow.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The fallback template of every chart kind, built in for card and fan charts.
inline constexpr int kFallbackTemplId = 76;
// The category of the user's own templates ("My templates").
inline constexpr int kUserCategory = 6;

// What a template save writes: the dialog's values, gathered before anything
// is written.
struct TemplateSave {
    bool fan = false;      // a fan template (TEMPL_C), else a card template (TEMPL)
    bool insert = false;   // a new row (a copy, or a built-in template's new version)
    int templId = -1;      // the row updated when not inserting
    QString name;          // written as TEMPL_NAME and TEMPL_NAME_EN
    int catId = kUserCategory;
    TemplateRow values;    // every settings column (colours as their values)
    int BGR_IMAGE_STYLE = 0;
    std::vector<TField> cardFields; // card templates: the whole program-wide list
    TBackData back;        // ImageFile: the picture copy in the preview folder
    int persId = 0;        // the chart's root person and kind: the placement row
    int kind = 0;
    QByteArray thumbnail;  // PNG written into an inserted row; empty writes none
};

struct SavedTemplate {
    int templId = 0;
    QString backgroundFile; // BGR_IMAGE_FILE as written
};

// Writes a template, its card fields, its background picture and the root
// person's placement row. Master and project changes run in one transaction
// each, opened together; the master commits first and an error before it rolls
// both back. A new picture is written beside its final name and takes that
// name only after the commit, so a failed save leaves the "BGR" folder as it
// was. Throws kl::Error (nothing changed then).
SavedTemplate saveTemplate(db::Connection& master, db::Connection* project, const QString& bgrFolder,
                           const TemplateSave& save);

// The name a template's picture is stored under, and whether the picture must
// be copied there: equal content is the same picture; a file of that name that
// cannot be replaced moves the name to "(Copy n)".
struct BackgroundTarget {
    QString name;
    bool copy = true;
};
BackgroundTarget backgroundTarget(const QString& bgrFolder, const QString& picture, int templId, bool fan);

enum class DeleteResult { Deleted, BuiltIn, Missing };
// Deletes a user template: the master row in its transaction, then (card and
// butterfly templates) the project's placement rows in one. A failure between
// the two leaves only rows of a deleted id, which nothing reads again.
DeleteResult deleteTemplate(db::Connection& master, db::Connection* project, bool fan, int templId);

// The ORDER BY of a template list (templates `T` joined with their category
// `C`): by category, then the templates' own order. Fan templates have no
// order column: they keep the order they were made in.
QString templateListOrder(db::Connection& master, bool fan);

// The card-field rows as saved: line breaks -1, -2, ... in list order.
std::vector<int> savedCardTags(const std::vector<TField>& fields);

} // namespace kl::charts
