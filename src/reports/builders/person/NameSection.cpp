// The names: the current name's parts and the history of names.
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

// Writes the parts of a person's current name and then the earlier or other names stored for that
// person. Both halves work from a list of column and label pairs, so a part is added or reordered
// by changing the list. Flag 1 gives tables, where empty parts keep their cell, and flag 2 gives
// running text, where they are skipped. The history half is left out entirely when there are no
// entries.
void writeNameSection(PersonCard& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery pers(*ctx.project, QStringLiteral("SELECT PERS_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, "
                                                  "NICK, SPFX, NSFX, ALIA FROM PERS WHERE PERS_ID = ?"));
    pers.run({{{}, card.persId}});
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sNamePers) + QStringLiteral(":</H3>"));
    // The first string must be a column of the query above, since it is used to read the value.
    // The order here is the order on the page.
    const std::pair<const char*, LocRes> current[] = {
        {"DISPLAY_NAME", LocRes::sPersonName}, {"SURN", LocRes::sSurName},       {"GIVN", LocRes::sName},
        {"MIDN", LocRes::sMiddleName},         {"MAR_SURN", LocRes::sSurnameBirth}, {"NPFX", LocRes::sNamePrefix},
        {"NSFX", LocRes::sNameSuffix},         {"NICK", LocRes::sNickName},      {"SPFX", LocRes::sSurNamePrefix},
        {"ALIA", LocRes::sAltName},
    };
    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        // Empty values still get a row, so the table has the same ten rows for each person.
        for (const auto& [column, label] : current)
            f.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + ctx.text(label)
                   + QStringLiteral(":</td><td class=\"st2\" width=\"60%\">") + h(pers.text(column))
                   + QStringLiteral("</td></tr>"));
        f.line(QStringLiteral("</table>"));
    } else {
        f.line(QStringLiteral("<p>"));
        for (const auto& [column, label] : current) {
            const QString v = pers.text(column);
            // An empty part is left out with its label. Each part brings its own comma, so the
            // text also ends in one: a surname and a given name come out as "label: X, label: Y,
            // ".
            if (!v.isEmpty())
                f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + h(v)
                       + QStringLiteral(", </em>"));
        }
        f.line(QStringLiteral("</p>"));
    }

    // The inner join supplies the type's name; an entry whose TYPE_ID has no row in PERS_NAME_TYPE
    // does not appear.
    ReportQuery names(*ctx.project,
                      QStringLiteral("SELECT PN.PERS_NAME_ID, PN.PERS_ID, PN.TYPE_ID, PNT.PERS_NAME_TYPE_NAME, PN.SURN, "
                                     "PN.GIVN, PN.MIDN, PN.NPFX, PN.NSFX, PN.NICK, PN.SPFX, PN.ALIA, PN.NOTES FROM "
                                     "PERS_NAME AS PN INNER JOIN PERS_NAME_TYPE AS PNT ON PNT.PERS_NAME_TYPE_ID = "
                                     "PN.TYPE_ID WHERE PN.PERS_ID = ?"));
    names.run({{{}, card.persId}});
    // Checked before the heading, so a person without stored names gets no empty history.
    if (!names.hasRow())
        return;
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sHistoryPersName) + QStringLiteral(":</H3>"));
    // ALIA is not in this list because the table has no column for it; the text form adds it
    // separately after the loop.
    const std::pair<const char*, LocRes> parts[] = {
        {"SURN", LocRes::sSurName},    {"GIVN", LocRes::sName},     {"MIDN", LocRes::sMiddleName},
        {"NPFX", LocRes::sNamePrefix}, {"NSFX", LocRes::sNameSuffix}, {"NICK", LocRes::sNickName},
        {"SPFX", LocRes::sSurNamePrefix},
    };
    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        // The header has nine columns: the type, the seven parts and the note. The rows below must
        // write the same nine in the same order.
        QString header = QStringLiteral("<tr><th>") + ctx.text(LocRes::sType) + QStringLiteral("</th>");
        for (const auto& part : parts)
            header += QStringLiteral("<th>") + ctx.text(part.second) + QStringLiteral("</th>");
        header += QStringLiteral("<th>") + ctx.text(LocRes::sNote) + QStringLiteral("</th></tr>");
        f.line(header);
        for (; names.hasRow(); names.next()) {
            f.line(QStringLiteral("<tr><td class=\"st2\">") + h(names.text("PERS_NAME_TYPE_NAME"))
                   + QStringLiteral("</td>"));
            // Walks the same list as the header, which keeps values under their labels; an empty
            // part still writes its cell for that reason.
            for (const auto& part : parts)
                f.line(QStringLiteral("    <td class=\"st2\">") + h(names.text(part.first)) + QStringLiteral("</td>"));
            // The note cell also closes the table row opened with the type cell.
            f.line(QStringLiteral("<td class=\"st2\">") + notesHtml(names.text("NOTES"))
                   + QStringLiteral("</td></tr>"));
        }
        f.line(QStringLiteral("</table>"));
        return;
    }
    for (; names.hasRow(); names.next()) {
        f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sType) + QStringLiteral(": </strong><em>")
               + h(names.text("PERS_NAME_TYPE_NAME")) + QStringLiteral("</em></p>"));
        f.line(QStringLiteral("<p>"));
        // Reads from the row `names` stands on at the moment of the call, so it has to be used
        // before the loop moves on.
        auto part = [&](const char* column, LocRes label) {
            const QString v = names.text(column);
            if (!v.isEmpty())
                f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + h(v)
                       + QStringLiteral(", </em>"));
        };
        for (const auto& p : parts)
            part(p.first, p.second);
        part("ALIA", LocRes::sAltName);
        f.line(QStringLiteral("</p>"));
        // The note gets a paragraph of its own and goes through notesHtml instead of h(), as in
        // the table form.
        const QString notes = names.text("NOTES");
        if (!notes.isEmpty())
            f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sNote) + QStringLiteral(": </strong><em>")
                   + notesHtml(notes) + QStringLiteral("</em></p>"));
        // Separates this entry from the next; one is written after the last entry as well.
        f.line(QStringLiteral("<br>"));
    }
}

} // namespace kl
