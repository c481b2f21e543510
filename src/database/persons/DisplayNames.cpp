/*
 * Builds the name a person is shown under from their name parts and the project's template for
 * their sex. Template rows and stored names are read through prepared statements kept on the
 * connection, so a run over many persons prepares each one once. keptOrBuiltDisplayName compares
 * the parts with the stored row before it builds, importedDisplayName prefers the file's own text,
 * and both otherwise end in buildPersonDisplayName.
 */
#include "database/persons/DisplayNames.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <memory>

namespace kl {

namespace {

// The template column of a sex; the name comes from this fixed list only.
const char* templateColumn(const QString& sex)
{
    if (sex == QLatin1String("M"))
        return "SEX_M";
    if (sex == QLatin1String("F"))
        return "SEX_F";
    return "SEX_N";
}

// This order is shared with the values in personNameParts and with columns 2 to 10 of the
// stored-names SELECT. A part added or moved here has to change there too, along with the count of
// 9 in both loops.
const char* const kPartColumns[] = {"SURN", "GIVN", "MIDN", "MAR_SURN", "NPFX", "NICK", "SPFX", "NSFX", "ALIA"};

} // namespace

PersonNameParts personNameParts(const QString& surn, const QString& givn, const QString& midn, const QString& marSurn,
                                const QString& npfx, const QString& nick, const QString& spfx, const QString& nsfx,
                                const QString& alia)
{
    const QString* values[] = {&surn, &givn, &midn, &marSurn, &npfx, &nick, &spfx, &nsfx, &alia};
    PersonNameParts parts;
    for (int i = 0; i < 9; ++i)
        parts.insert(QLatin1String(kPartColumns[i]), *values[i]);
    return parts;
}

namespace {

// The three template statements, prepared once per open file: an import asks
// for a template at every person it writes.
// A receive asks for a kept person's stored names at every person too.
struct TemplateStatements {
    quint64 generation = 0;
    std::unique_ptr<db::Statement> bySex[3];
    std::unique_ptr<db::Statement> storedNames;
};

// A set whose generation differs from the connection's belongs to an earlier opening, so an empty
// one replaces it and each statement is prepared again at its first use. The reference stays valid
// only while the connection keeps the attachment.
TemplateStatements& heldStatements(db::Connection& project)
{
    static const QString key = QStringLiteral("displayNameTemplates");
    auto held = std::static_pointer_cast<TemplateStatements>(project.attachment(key));
    if (!held || held->generation != project.generation()) {
        held = std::make_shared<TemplateStatements>();
        held->generation = project.generation();
        project.setAttachment(key, held);
    }
    return *held;
}

db::Statement& storedNamesStatement(db::Connection& project)
{
    std::unique_ptr<db::Statement>& st = heldStatements(project).storedNames;
    if (!st)
        st = std::make_unique<db::Statement>(project, QStringLiteral("SELECT DISPLAY_NAME, SEX, SURN, GIVN, MIDN, MAR_SURN, "
                                                                     "NPFX, NICK, SPFX, NSFX, ALIA FROM PERS WHERE PERS_ID = ?"));
    // The statement is shared by all calls, so the row and the person id of the last one are
    // cleared before it is handed out.
    st->reset();
    st->clearBindings();
    return *st;
}

db::Statement& templateStatement(db::Connection& project, int sexIndex)
{
    std::unique_ptr<db::Statement>& st = heldStatements(project).bySex[sexIndex];
    if (!st) {
        static const char* const columns[3] = {"SEX_M", "SEX_F", "SEX_N"};
        // A column name cannot be bound as a parameter, so it is put into the text, which is why
        // each sex needs a statement of its own. `sexIndex` must be 0, 1 or 2.
        st = std::make_unique<db::Statement>(
            project, QStringLiteral("SELECT T.ACTION_FN, TI.ITEM_NAME, TI.PRFX, TI.SPFX, TI.EMPTY_VALUE FROM TEMPL AS T "
                                    "INNER JOIN TEMPL_ITEM AS TI ON T.TEMPL_ID = TI.TEMPL_ID WHERE T.%1 <> 0 "
                                    "ORDER BY TI.SORT_ID, TI.TEMPL_ITEM_ID")
                         .arg(QLatin1String(columns[sexIndex])));
    }
    return *st;
}

} // namespace

DisplayNameTemplate loadNameTemplate(db::Connection& project, const QString& sex)
{
    DisplayNameTemplate t;
    const char* column = templateColumn(sex);
    // The fifth letter tells the columns apart: SEX_M gives 0, SEX_F gives 1 and SEX_N gives 2,
    // the order templateStatement lists them in.
    db::Statement& st = templateStatement(project, column[4] == 'M' ? 0 : column[4] == 'F' ? 1 : 2);
    st.reset();
    bool first = true;
    while (st.step()) {
        // The join repeats ACTION_FN on each item row, so the first row is enough. A template
        // without items yields no row and leaves the mode at 0.
        if (first && !st.isNull(0))
            t.mode = static_cast<int>(st.int64(0));
        first = false;
        t.items.append(TNameItem{st.text(1), st.text(2), st.text(3), st.text(4)});
    }
    st.reset();
    return t;
}

QString buildPersonDisplayName(db::Connection& project, const QString& sex, const PersonNameParts& parts)
{
    const DisplayNameTemplate t = loadNameTemplate(project, sex);
    return BuildDisplayName(t.items, parts, t.mode);
}

QString keptOrBuiltDisplayName(db::Connection& project, qint64 persId, const QString& sex, const PersonNameParts& parts)
{
    if (persId > 0) {
        db::Statement& st = storedNamesStatement(project);
        const db::Rewind rewind(st);
        st.bind(1, persId);
        if (st.step()) {
            // The template follows the sex only as far as men, women and the rest.
            bool same = QLatin1String(templateColumn(st.text(1))) == QLatin1String(templateColumn(sex));
            // Part i sits in column 2 + i, after the display name and the sex: MAR_SURN is part 3
            // and column 5. A part the caller left out is not compared, so it cannot force a new
            // name.
            for (int i = 0; same && i < 9; ++i) {
                const auto it = parts.constFind(QLatin1String(kPartColumns[i]));
                if (it != parts.constEnd() && *it != st.text(2 + i))
                    same = false;
            }
            // A person stored without a display name gets one.
            if (same && !st.text(0).isEmpty())
                return st.text(0);
        }
    }
    return buildPersonDisplayName(project, sex, parts);
}

QString importedDisplayName(db::Connection& project, const QString& sex, const PersonNameParts& parts, const QString& fileText)
{
    return fileText.isEmpty() ? buildPersonDisplayName(project, sex, parts) : fileText;
}

} // namespace kl
