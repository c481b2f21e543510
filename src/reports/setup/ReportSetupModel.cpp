/*
 * Holds a report template while it is edited: the section list of one report code and the styles
 * of one template. load reads both from the master database, with setSectionText splitting the
 * stored list text into rows; the move methods reorder those rows, sectionText joins them again
 * and save writes everything back. TemplID and ReportCode have to be set before load and stay the
 * same until save, because both find their rows by them. The static functions are fixed tables
 * that tell which values a section's view flag can take and what the section is called.
 */
#include "reports/setup/ReportSetupModel.h"

#include "common/strings/UIStrings.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportKinds.h"
#include "reports/builders/ReportQuery.h"

#include <algorithm>

namespace kl {

void ReportSetupModel::load(db::Connection& master, const QString& langCode, const std::function<QString(LocRes)>& text)
{
    styles.clear();
    // Both of these languages read ELEM_NAME; every other one gets ELEM_NAME_EN.
    const bool russian = langCode == QLatin1String("RU") || langCode == QLatin1String("UA");
    ReportQuery s(master, QStringLiteral("SELECT ELEM_ID, ELEM_NAME, ELEM_NAME_EN, TAG_NAME, ELEM_CSS FROM TEMPLR_STYLE "
                                         "WHERE TEMPLR_ID = ? ORDER BY ELEM_ID"));
    // The rows keep the ELEM_ID order of the query, and the setup window uses the same index for
    // its grid rows.
    for (s.run({{{}, TemplID}}); s.hasRow(); s.next())
        styles.push_back({s.integer("ELEM_ID"), s.text(russian ? "ELEM_NAME" : "ELEM_NAME_EN"), s.text("ELEM_CSS"),
                          s.text("TAG_NAME")});
    ReportQuery items(master, QStringLiteral("SELECT SECTIONS FROM TEMPLR_ITEMS WHERE TEMPLR_ID = ? AND REPORT_CODE = ?"));
    items.run({{{}, TemplID}, {{}, ReportCode}});
    // Only a missing row brings in the default list. A stored row with an empty list counts as
    // stored and leaves no sections.
    setSectionText(items.hasRow() ? items.text("SECTIONS") : defaultReportSections(ReportCode), text);
}

void ReportSetupModel::setSectionText(const QString& list, const std::function<QString(LocRes)>& text)
{
    sections.clear();
    int i = 0;
    // Empty items are skipped, so a trailing semicolon adds no row and an empty text gives no
    // sections.
    for (const QString& item : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "HEAD_1;NOTE_;FAM" gives HEAD with flag 1 and NOTE and FAM without a flag. The
        // underscore is the separator, so a section code cannot contain one.
        const QStringList parts = item.split(QLatin1Char('_'));
        SetupSection row;
        row.SECTION_CODE = parts[0];
        row.SECTION_NAME = GetSectionName(ReportCode, row.SECTION_CODE, text);
        if (parts.size() > 1) {
            bool ok = false;
            const int flag = parts[1].toInt(&ok);
            // Text that is no number leaves VIEW_ID empty instead of 0, since 0 is a real choice:
            // it hides the section.
            if (ok)
                row.VIEW_ID = flag;
        }
        row.SORT_NO = ++i;
        sections.push_back(row);
    }
}

// The order of the rows alone decides the order of the text; SORT_NO is not looked at.
QString ReportSetupModel::sectionText() const
{
    QStringList items;
    for (const SetupSection& s : sections)
        items << s.SECTION_CODE + QLatin1Char('_') + (s.VIEW_ID ? QString::number(*s.VIEW_ID) : QString());
    return items.join(QLatin1Char(';'));
}

bool ReportSetupModel::swapRows(int a, int b)
{
    const int n = static_cast<int>(sections.size());
    // This also catches a grid without a current row: moveDown(-1) asks for rows -1 and 0 and is
    // refused because of the first.
    if (a < 0 || b < 0 || a >= n || b >= n)
        return false;
    // The two rows trade their places and numbers; a code listed twice moves
    // only the row asked for.
    std::swap(sections[a].SORT_NO, sections[b].SORT_NO);
    // The numbers were swapped beforehand, so this second swap brings them back to their places.
    // FAM 1, NOTE 2 becomes FAM 2, NOTE 1 and then NOTE 1, FAM 2: SORT_NO still counts up from 1.
    std::swap(sections[a], sections[b]);
    return true;
}

bool ReportSetupModel::moveUp(int row)
{
    return swapRows(row, row - 1);
}

bool ReportSetupModel::moveDown(int row)
{
    return swapRows(row, row + 1);
}

void ReportSetupModel::save(db::Connection& master) const
{
    db::Transaction t(master);
    // Styles are only updated, by ELEM_ID; no style row is added or removed here, and the names
    // are never written.
    for (const SetupStyle& s : styles)
        master.exec(QStringLiteral("UPDATE TEMPLR_STYLE SET ELEM_CSS = ?, TAG_NAME = ? WHERE ELEM_ID = ?"),
                    {{{}, s.ELEM_CSS}, {{}, s.TAG_NAME}, {{}, s.ELEM_ID}});
    const QString text = sectionText();
    // A list that came from the defaults has no row yet, and an UPDATE would then change nothing
    // without an error. Once the row is inserted, load finds it and no longer asks for the
    // defaults.
    const QVariant present = master.scalar(QStringLiteral("SELECT 1 FROM TEMPLR_ITEMS WHERE TEMPLR_ID = ? AND REPORT_CODE = ?"),
                                           {{{}, TemplID}, {{}, ReportCode}});
    if (present.isValid() && !present.isNull())
        master.exec(QStringLiteral("UPDATE TEMPLR_ITEMS SET SECTIONS = ? WHERE TEMPLR_ID = ? AND REPORT_CODE = ?"),
                    {{{}, text}, {{}, TemplID}, {{}, ReportCode}});
    else
        master.exec(QStringLiteral("INSERT INTO TEMPLR_ITEMS (TEMPLR_ID, REPORT_CODE, SECTIONS) VALUES (?, ?, ?)"),
                    {{{}, TemplID}, {{}, ReportCode}, {{}, text}});
    t.commit();
}

// Picks the list for a section's view flag. The rules are tried from the top and the first match
// wins, so a rule with nullptr has to stand below the named sections of its code: PERS with FACT
// reaches ThreeForms, while PERS with HEAD has already stopped at Head.
ViewList ReportSetupModel::viewList(const QString& code, const QString& section)
{
    using L = ViewList;
    struct Rule {
        const char* code;
        const char* section; // nullptr: every other section
        L list;
    };
    static const Rule rules[] = {
        {"PERS", "HEAD", L::Head},         {"PERS", "NOTE", L::TwoForms},     {"PERS", "FAM", L::FamilyList},
        {"PERS", "DOCS", L::Documents},    {"PERS", "SOUR", L::TwoForms},     {"PERS", "EVEN", L::Events},
        {"PERS", nullptr, L::ThreeForms},  {"PERS3", "HEAD", L::TwoForms},    {"STAT", nullptr, L::TwoForms},
        {"FAM", "HEAD", L::ThreeForms},    {"FAM", "NOTE", L::TwoForms},      {"FAM", "CHILDS", L::ThreeForms},
        {"FAM", "DOCS", L::Documents},     {"FAM", "SOUR", L::TwoForms},      {"EVEN", "HEAD", L::Head},
        {"EVEN", "NOTE", L::TwoForms},     {"EVEN", "DOCS", L::Documents},    {"EVEN", "SOUR", L::ThreeForms},
        {"DOC", "IMAGE", L::TwoForms},     {"DOC", "HEAD", L::ThreeForms},    {"DOC", "PERS", L::ThreeForms},
        {"DOC", "FAM", L::ThreeForms},     {"DOC", "EVEN", L::ThreeForms},    {"DOC", "SOUR", L::ThreeForms},
        {"DOC", "NOTE", L::TwoForms},      {"SOUR", "HEAD", L::Head},         {"SOUR", "NOTE", L::TwoForms},
        {"SOUR", "CITAT", L::ThreeForms},  {"REPO", "HEAD", L::Head},         {"REPO", "NOTE", L::TwoForms},
        {"REPO", "SOURC", L::ThreeForms},  {"EVENT_TYPE", "HEAD", L::ThreeForms}, {"EVENT_TYPE", "MEMBER", L::ThreeForms},
        {"EVENT_TYPE", "ADDFIELD", L::ThreeForms}, {"EVENT_TYPE", "NOTE", L::TwoForms}, {"PLACE", "HEAD", L::Head},
        {"PLACE", "NAME", L::ThreeForms},  {"PLACE", "EVEN", L::ThreeForms},  {"PLACE", "DOCS", L::Documents},
        {"PLACE", "SOUR", L::TwoForms},    {"PLACE", "NOTE", L::TwoForms},    {"DYNA", "HEAD", L::Head},
        {"DYNA", "NOTE", L::TwoForms},
    };
    for (const Rule& r : rules)
        if (code == QLatin1String(r.code) && (!r.section || section == QLatin1String(r.section)))
            return r.list;
    // These codes share one set of rules; a section not named here falls through to Plain.
    if (code == QLatin1String("REWARD") || code == QLatin1String("CEMETERY") || code == QLatin1String("CHURCH")) {
        if (section == QLatin1String("HEAD"))
            return L::Head;
        if (section == QLatin1String("NOTE"))
            return L::TwoForms;
        if (section == QLatin1String("EVEN"))
            return L::ThreeForms;
    }
    return L::Plain;
}

// The numbers are what the section list stores, and their meaning depends on the list: 2 is the
// list form in ThreeForms but the table in Documents. Changing a number here changes how stored
// templates are shown in the setup.
std::vector<ViewChoice> ReportSetupModel::choices(ViewList list)
{
    const QString hide = GetUIString(sHide);
    switch (list) {
    // There is no entry for 0, so a section with this list cannot be hidden from it.
    case ViewList::Head:
        return {{1, GetUIString(sReportViewPhotoRight)}, {2, GetUIString(sReportViewPhotoLeft)}, {3, GetUIString(sReportViewNoPhoto)}};
    case ViewList::ThreeForms:
    case ViewList::FamilyList:
        return {{0, hide}, {1, GetUIString(sReportViewTable)}, {2, GetUIString(sReportViewList)}};
    case ViewList::TwoForms:
        return {{0, hide}, {1, GetUIString(sShow)}};
    case ViewList::Documents:
        return {{0, hide}, {1, GetUIString(sReportViewGallery)}, {2, GetUIString(sReportViewTable)}, {3, GetUIString(sReportViewList)}};
    case ViewList::Events:
        return {{0, hide}, {1, GetUIString(sReportViewByDate)}, {2, GetUIString(sReportViewByType)}};
    // An empty result tells the setup window to edit the flag as a plain number.
    case ViewList::Plain:
        break;
    }
    return {};
}

QString ReportSetupModel::GetSectionName(const QString& code, const QString& section,
                                         const std::function<QString(LocRes)>& text)
{
    static const std::pair<const char*, LocRes> names[] = {
        {"HEAD", LocRes::sBasicData},      {"FAM", LocRes::sFamily},          {"FACT", LocRes::sPersonalData},
        {"CHILDS", LocRes::sChildren},     {"NAME", LocRes::sNames},          {"DOCS", LocRes::sDocs},
        {"EVEN", LocRes::sPersEvents},     {"SOUR", LocRes::sLinksSours},     {"SOURC", LocRes::sSours},
        {"MEMBER", LocRes::sParticipants}, {"ADDFIELD", LocRes::sAdditionalFields}, {"PERS", LocRes::sPersons},
        {"PROJ", LocRes::sPropProj},       {"STATC", LocRes::sGeneralStat},   {"STATF", LocRes::sStatisticsFields},
        {"IMAGE", LocRes::sImage},         {"CITAT", LocRes::sLinkSour},
    };
    // NOTE is the one section whose name depends on the report code, so it is handled before the
    // table, which looks at the section alone.
    if (section == QLatin1String("NOTE"))
        return text(code == QLatin1String("PERS") ? LocRes::sBiography : LocRes::sNote);
    for (const auto& [s, key] : names)
        if (section == QLatin1String(s))
            return text(key);
    // An unknown section has no name; the grid then shows its code.
    return {};
}

} // namespace kl
