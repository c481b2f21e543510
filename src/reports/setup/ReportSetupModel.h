#pragma once

#include "common/strings/LocRes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The lists a view-flag cell offers; Plain edits the number itself.
enum class ViewList { Plain, Head, ThreeForms, TwoForms, Documents, Events, FamilyList };

// One entry of a view-flag list: the stored value and its shown text.
struct ViewChoice {
    int value;
    QString text;
};

// One section of the edited list.
struct SetupSection {
    QString SECTION_CODE;
    QString SECTION_NAME;
    std::optional<int> VIEW_ID;
    int SORT_NO = 0;
};

// One style row of the template.
struct SetupStyle {
    int ELEM_ID = 0;
    QString ELEM_NAME;
    QString ELEM_CSS;
    QString TAG_NAME;
};

// What the report template setup edits, without any window: the section list
// of one report code and the styles of one template, read from and saved into
// the master database.
class ReportSetupModel {
public:
    QString ReportCode;
    int RecordId = -1;
    int TemplID = 1;
    std::vector<SetupSection> sections; // in SORT_NO order
    std::vector<SetupStyle> styles;

    // Reads the template's styles (names in the interface language) and the
    // code's section list, or the code's default list when none is stored.
    void load(db::Connection& master, const QString& langCode, const std::function<QString(LocRes)>& text);
    // Replaces the sections by the items of a list text.
    void setSectionText(const QString& text, const std::function<QString(LocRes)>& text2);
    // "CODE_FLAG;CODE_FLAG", a missing flag written as nothing ("NOTE_").
    QString sectionText() const;
    // Swaps a row with its neighbour; false (nothing changed) at the ends.
    bool moveUp(int row);
    bool moveDown(int row);
    // Writes the styles and the section list in one transaction; throws on
    // failure, leaving the database as it was.
    void save(db::Connection& master) const;

    static ViewList viewList(const QString& code, const QString& section);
    static std::vector<ViewChoice> choices(ViewList list);
    static QString GetSectionName(const QString& code, const QString& section,
                                  const std::function<QString(LocRes)>& text);

private:
    bool swapRows(int a, int b);
};

} // namespace kl
