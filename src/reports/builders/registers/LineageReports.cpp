/*
 * Writes the ancestors' and the descendants' registers as HTML, generation by generation, from a
 * queue that starts with the requested person. Each entry gets a heading, a life line and its
 * relatives, and queues the next generation: parents in one mode, children in the other. A person
 * met again gets a link to the first heading and is not expanded, so circular family data comes to
 * an end too. Both modes share one writer, its index of child links and the dotted numbers such as
 * "1.2.1".
 */
#include "reports/builders/registers/LineageReports.h"
#include "common/names/KinshipWords.h"

#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/registers/LineageIndex.h"
#include "reports/builders/registers/RegisterParts.h"

#include <algorithm>
#include <deque>

namespace kl {

namespace {

// A person waiting in a generation: who, how reached, and the entry that queued it.
struct Entry {
    int persId = 0;
    QString sex;
    QString number;
    QString fatherNo; // descendants: the number of the father it was reached through
    QString motherNo;
    // The starting person keeps -1, which ends the walk in onOwnLine.
    int parent = -1; // index of the queuing entry
};

// Serves a single report: the queue and the maps of written people are not reset, so run is meant
// to be called once. The context and the file are held by reference and must outlive the writer.
class LineageWriter {
public:
    // Descendants follow natural links only, in birth order; ancestors also follow adopted ones,
    // in FAM_ID order. The queries are built once and run again with each person's id. The
    // context's project must not be null.
    LineageWriter(const ReportContext& context, ReportFile& file, bool descendants)
        : ctx_(context)
        , file_(file)
        , descendants_(descendants)
        , index_(*context.project,
                 descendants ? LineageIndex::Links::Natural : LineageIndex::Links::Counted, descendants)
        , single_(*context.project, registerPersonSql(QStringLiteral("WHERE P.PERS_ID = ?")))
        , photo_(*context.project, registerPhotoSql())
        , familiesAsMan_(*context.project, familiesSql(true))
        , familiesAsWoman_(*context.project, familiesSql(false))
    {
    }

    // Reads the name from the rows already loaded: first the person's own child link, then a
    // family where they are a partner.
    QString titleName(int persId, const QString& sex) const
    {
        const int r = index_.firstAsChild(persId);
        if (r >= 0)
            return index_[r].C_NAME;
        const bool man = sex == QLatin1String("M");
        const int p = index_.firstAsPartner(persId, man);
        if (p < 0)
            return {};
        return man ? index_[p].P1_NAME : index_[p].P2_NAME;
    }

    // Writes every generation from the person on; false when the build was stopped.
    bool run(int persId, const QString& sex)
    {
        // The sex comes from the request. Unless it is "M" or "F" no families are found for this
        // person, and a descendants' report then ends with this one entry.
        entries_.push_back({persId, sex, QStringLiteral("1"), {}, {}, -1});
        std::vector<int> queue{0};
        for (int g = 1; !queue.empty(); ++g) {
            file_.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
            file_.line(QStringLiteral("<tr bgcolor=\"#e6e6e6\" valign=\"center\"><td align=\"center\"><b>")
                       + ctx_.text(LocRes::sGeneration) + QLatin1Char(' ') + QString::number(g)
                       + QStringLiteral("</b></td></tr></table>"));
            // Relatives go to a separate list, so a generation is finished before the next heading
            // is written. Both lists hold positions in entries_, which keeps the whole chain of
            // parents for onOwnLine.
            std::vector<int> next;
            for (int e : queue) {
                // False means only that the build was stopped; a skipped or repeated person
                // returns true and the loop goes on.
                if (!writeEntry(e, g, next))
                    return false;
            }
            queue = std::move(next);
        }
        return true;
    }

private:
    // The distance is signed: generation 3 gives 2 for ancestors and -2 for descendants, and
    // generation 1 gives 0 for both.
    QString word(int g, const QString& sex) const
    {
        const ReportWords words = [this](LocRes k) { return ctx_.text(k); };
        // Generation 1 is the person the report starts from.
        return lineageWord(descendants_ ? 1 - g : g - 1, sex, words);
    }

    // True when the person already stands on the chain of entries that queued this one.
    bool onOwnLine(int e) const
    {
        const int persId = entries_[static_cast<std::size_t>(e)].persId;
        // Starts at the parent, since the entry would match itself at once. A person reached
        // earlier through another branch is not found here; written_ covers that case.
        for (int p = entries_[static_cast<std::size_t>(e)].parent; p >= 0; p = entries_[static_cast<std::size_t>(p)].parent)
            if (entries_[static_cast<std::size_t>(p)].persId == persId)
                return true;
        return false;
    }

    void push(std::vector<int>& next, Entry entry)
    {
        // The size before the push is the position the entry will have.
        next.push_back(static_cast<int>(entries_.size()));
        entries_.push_back(std::move(entry));
    }

    bool writeEntry(int e, int g, std::vector<int>& next)
    {
        // Must come before the lookup in written_: everyone on the chain is already there, so a
        // loop would otherwise be printed as a link back instead of being left out.
        if (onOwnLine(e))
            return true;
        const Entry entry = entries_[static_cast<std::size_t>(e)];
        // Only the first child link is used. In the ancestors' report a person with both natural
        // and adoptive parents is therefore followed through the family with the lower FAM_ID
        // alone.
        const int row = index_.firstAsChild(entry.persId);
        const auto first = written_.constFind(entry.persId);
        if (first != written_.constEnd()) {
            // Reached again: a pointer to the first heading instead of a second copy.
            QString name, sex;
            if (row >= 0) {
                name = index_[row].C_NAME;
                sex = index_[row].life.sex;
            } else {
                single_.run({{{}, entry.persId}});
                name = single_.text("DISPLAY_NAME");
                sex = single_.text("SEX");
            }
            // Shows the number of this place first and that of the first heading in brackets, as
            // in "1.2.1 ... (1.1.2)". One arg call fills in all five texts, so a "%2" inside a
            // name is left as it is.
            file_.line(QStringLiteral("<p><b>%1 <a href=\"#%2\">%3</a>, %4</b> (%5)</p>")
                           .arg(entry.number, QString::number(entry.persId), h(name), word(g, sex), *first));
            return true;
        }
        // Recorded before any relative is queued, so a person is expanded once however many lines
        // lead to them. The count passed to the stop check includes this person.
        written_.insert(entry.persId, entry.number);
        if (ctx_.stopped(static_cast<int>(written_.size()), 0))
            return false;

        const QString cellOpen = QStringLiteral(" \t<td width=\"100px\" align=\"center\">");
        const QString cellClose = QStringLiteral(" \t</td>");
        if (row >= 0) {
            const LineageRow& r = index_[row];
            // writeOwnFamilies looks these numbers up for the children it lists. Those children
            // come from index rows, so people without a child row need no entry here.
            if (!descendants_ && !numbered_.contains(entry.persId))
                numbered_.insert(entry.persId, entry.number);
            file_.line(QStringLiteral("<p><b>%1 <a id=\"%2\">%3</a>, %4 </b></p>")
                           .arg(entry.number, QString::number(entry.persId), h(r.C_NAME), word(g, r.life.sex)));
            file_.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
            file_.line(QStringLiteral("\t<tr>"));
            file_.line(cellOpen);
            // The flag comes with the index row, so the photo query is left for people who have a
            // photo.
            if (r.hasPhoto)
                writeRegisterPhoto(ctx_, file_, photo_, entry.persId, r.C_NAME);
            file_.line(cellClose);
            file_.line(QStringLiteral("\t\t<td valign=\"top\">"));
            file_.line(QStringLiteral("<p>") + lifeLineText(r.life, today(), words()) + QStringLiteral("</p>"));
            writeParents(entry, e, r, next);
        } else {
            // No child link in the index means no parents to show, so the data comes from a query
            // of its own. In the descendants' report only the starting person can get here,
            // because everyone queued later comes from a child row.
            single_.run({{{}, entry.persId}});
            const QString name = single_.text("DISPLAY_NAME");
            if (descendants_)
                file_.line(QStringLiteral("<p><b>%1 <a id=\"%2\">%3</a></b></p>")
                               .arg(entry.number, QString::number(entry.persId), h(name)));
            else
                file_.line(QStringLiteral("<p><b>%1 <a id=\"%2\">%3</a>, %4</b></p>")
                               .arg(entry.number, QString::number(entry.persId), h(name),
                                    word(g, single_.text("SEX"))));
            file_.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
            file_.line(QStringLiteral("\t<tr>"));
            file_.line(descendants_ ? cellOpen : QStringLiteral("\t\t<td width=\"100px\" align=\"center\">"));
            if (single_.boolean("HAS_PHOTO"))
                writeRegisterPhoto(ctx_, file_, photo_, entry.persId, name);
            file_.line(descendants_ ? cellClose : QStringLiteral("\t\t</td>"));
            file_.line(QStringLiteral("\t\t<td valign=\"top\">"));
            // The single-person query must return the same life line column names as the index
            // query, as readLifeLine reads both.
            file_.line(QStringLiteral("<p>") + lifeLineText(readLifeLine(single_), today(), words())
                       + QStringLiteral("</p>"));
        }
        // Both branches above leave the second table cell open; the families go into it and the
        // lines below close it.
        writeOwnFamilies(entry, e, next);
        file_.line(QStringLiteral("\t\t</td>"));
        file_.line(QStringLiteral("\t</tr>"));
        file_.line(QStringLiteral("</table>"));
        file_.line(QStringLiteral("<br>"));
        return true;
    }

    // For ancestors this numbers and queues the parents. For descendants it only names them, since
    // they are not part of the generations to come.
    void writeParents(const Entry& entry, int e, const LineageRow& r, std::vector<int>& next)
    {
        const std::pair<const std::optional<int>*, const QString*> parents[] = {{&r.PERS1_ID, &r.P1_NAME},
                                                                                 {&r.PERS2_ID, &r.P2_NAME}};
        int k = 1;
        for (int i = 0; i < 2; ++i) {
            const std::optional<int>& id = *parents[i].first;
            if (!id)
                continue;
            const QString label = ctx_.text(i == 0 ? LocRes::sFather : LocRes::sMother);
            const QString link = QStringLiteral("<p>%1: <a href=\"#%2\">%3</a>").arg(label, QString::number(*id),
                                                                                    h(*parents[i].second));
            if (descendants_) {
                // Only the parent the person was reached through has a number here. A child queued
                // from father "1" shows "(1)" after the father and nothing after the mother.
                const QString& through = i == 0 ? entry.fatherNo : entry.motherNo;
                file_.line(link + (through.isEmpty() ? QStringLiteral(" </p>")
                                                     : QStringLiteral(" (") + through + QStringLiteral(")</p>")));
                continue;
            }
            // A recorded father of "1.2" becomes "1.2.1" and the mother "1.2.2". With no father
            // recorded, k is still 1 and the mother becomes "1.2.1".
            const QString number = entry.number + QLatin1Char('.') + QString::number(k);
            // The sex follows from the place in the family, not from the person's record, so
            // ownRows later searches the side on which this family is filed.
            push(next, {*id, i == 0 ? QStringLiteral("M") : QStringLiteral("F"), number, {}, {}, e});
            file_.line(link + QStringLiteral(" (") + number + QStringLiteral(")</p>"));
            k = 2;
        }
    }

    // The person's families with their partner, childless ones included, in
    // the order of marriage.
    static QString familiesSql(bool asMan)
    {
        // Reads the families directly because the index knows only those with a child. The two
        // inserted texts are fixed column names; the person's id is bound to the "?".
        const QString partner = asMan ? QStringLiteral("PERS2_ID") : QStringLiteral("PERS1_ID");
        const QString own = asMan ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID");
        return QStringLiteral("SELECT F.FAM_ID, F.IS_RAZVOD, F.%1 AS PARTNER_ID, P.DISPLAY_NAME AS PARTNER_NAME FROM FAM AS F "
                              "LEFT OUTER JOIN PERS AS P ON P.PERS_ID = F.%1 WHERE F.%2 = ? ORDER BY F.FAM_ID")
            .arg(partner, own);
    }

    // Descendants: one block per partner, in the order of the first marriage
    // with each, holding the children of every family with that partner in
    // birth order; a partner without children is listed too. Children are
    // numbered in the order written.
    void writeDescendantFamilies(const Entry& entry, int e, std::vector<int>& next)
    {
        const bool man = entry.sex == QLatin1String("M");
        if (!man && entry.sex != QLatin1String("F"))
            return;
        struct Partner {
            int id = 0; // 0: not recorded
            QString name;
            bool divorced = false;
            QList<int> families;
            std::vector<int> rows;
        };
        std::vector<Partner> partners;
        ReportQuery& q = man ? familiesAsMan_ : familiesAsWoman_;
        for (q.run({{{}, entry.persId}}); q.hasRow(); q.next()) {
            const int id = q.integer("PARTNER_ID");
            // Partners who are not recorded have id 0 and are not merged, as they may be different
            // people. Families 3 and 9 with partner 7 and family 5 with none give two blocks: 7
            // with 3 and 9, then 0 with 5.
            auto it = std::find_if(partners.begin(), partners.end(), [id](const Partner& p) { return id > 0 && p.id == id; });
            if (it == partners.end()) {
                // The divorce flag is that of the first family with this partner; later ones add
                // only their id.
                partners.push_back({id, q.text("PARTNER_NAME"), q.boolean("IS_RAZVOD"), {}, {}});
                // Set again after the push, which may move the vector's storage and leave the old
                // iterator invalid.
                it = partners.end() - 1;
            }
            it->families << q.integer("FAM_ID");
        }
        // The rows arrive in birth order across all the person's families, so handing them out one
        // by one keeps each partner's children in birth order without another sort.
        for (int row : index_.ownRows(entry.sex, entry.persId)) {
            const LineageRow& r = index_[row];
            for (Partner& p : partners)
                if (p.families.contains(r.FAM_ID))
                    p.rows.push_back(row);
        }
        // Counts on across partners: two children with the first are "1.1" and "1.2", and the
        // first with the second is "1.3". Restarting it would give two people the same number.
        int k = 1;
        for (const Partner& p : partners) {
            // An unrecorded partner gets no line, but the children of that family are still listed
            // and queued.
            if (p.id > 0)
                file_.line(QStringLiteral("<p>%1: <a href=\"#%2\">%3</a></p>")
                               .arg(partnerWord(ctx_, entry.sex, p.divorced), QString::number(p.id), h(p.name)));
            for (int row : p.rows) {
                const LineageRow& r = index_[row];
                const QString number = entry.number + QLatin1Char('.') + QString::number(k++);
                // The person's number goes into the field for their own side and the other stays
                // empty, which writeParents later reads to tell which parent led here.
                push(next, {r.PERS_ID, r.life.sex, number, man ? entry.number : QString(), man ? QString() : entry.number, e});
                file_.line(QStringLiteral("<p>&nbsp;&nbsp;&nbsp;&nbsp;%1: <a href=\"#%2\">%3</a> (%4)</p>")
                               .arg(childWord(ctx_, r.life.sex), QString::number(r.PERS_ID), h(r.C_NAME), number));
            }
        }
    }

    void writeOwnFamilies(const Entry& entry, int e, std::vector<int>& next)
    {
        if (descendants_) {
            writeDescendantFamilies(entry, e, next);
            return;
        }
        // Differs from an empty name, so a first family without a recorded partner still gets its
        // partner line.
        QString lastPartner = QStringLiteral("+");
        const bool man = entry.sex == QLatin1String("M");
        for (int row : index_.ownRows(entry.sex, entry.persId)) {
            const LineageRow& r = index_[row];
            const QString& partnerName = man ? r.P2_NAME : r.P1_NAME;
            if (partnerName != lastPartner) {
                const std::optional<int>& partner = man ? r.PERS2_ID : r.PERS1_ID;
                file_.line(QStringLiteral("<p>%1: <a href=\"#%2\">%3</a></p>")
                               .arg(partnerWord(ctx_, entry.sex, r.IS_RAZVOD), QString::number(partner.value_or(0)),
                                    h(partnerName)));
                lastPartner = partnerName;
            }
            QString reference;
            // Under the father "1.1" the starting person is shown with "(1)", while siblings who
            // have no heading of their own so far get no number.
            const auto it = numbered_.constFind(r.PERS_ID);
            if (it != numbered_.constEnd())
                reference = QStringLiteral("(") + *it + QStringLiteral(")");
            file_.line(QStringLiteral("<p>&nbsp;&nbsp;&nbsp;&nbsp;%1: <a href=\"#%2\">%3</a> %4</p>")
                           .arg(childWord(ctx_, r.life.sex), QString::number(r.PERS_ID), h(r.C_NAME), reference));
        }
    }

    ReportWords words() const
    {
        // Captures this, so the result must not be kept longer than the writer.
        return [this](LocRes k) { return ctx_.text(k); };
    }
    QDate today() const { return ctx_.now().date(); }

    const ReportContext& ctx_;
    ReportFile& file_;
    bool descendants_;
    LineageIndex index_;
    ReportQuery single_;
    ReportQuery photo_;
    ReportQuery familiesAsMan_;
    ReportQuery familiesAsWoman_;
    // Adding at the back of a deque leaves references to its other entries valid while relatives
    // are queued.
    std::deque<Entry> entries_;
    QHash<int, QString> written_;  // person → the number of its heading
    QHash<int, QString> numbered_; // ancestors: persons headed from their child row
};

QString createLineageReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections,
                            bool descendants)
{
    // The result is dereferenced at once, so both kinds must stay known to findReportKind.
    const ReportKind& kind = *findReportKind(descendants ? QStringLiteral("PERS2") : QStringLiteral("PERS1"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    // Built before the opening is written, because the name in the heading is read from the
    // writer's index.
    LineageWriter writer(context, file, descendants);
    const QString name = writer.titleName(request.recordId, request.sex);
    beginReport(file, kind, request, sections, context.text(kind.title));
    file.line(QStringLiteral("<h2 align=\"center\">") + h(name) + QStringLiteral("</h2>"));
    file.line(QStringLiteral("<br>"));
    // A stopped build gives up the file begun above instead of finishing it with some generations
    // absent.
    if (!writer.run(request.recordId, request.sex))
        return file.discard();
    return file.finish();
}

} // namespace

QString CreateAncestorsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return createLineageReport(context, request, sections, false);
}

QString CreateDescendantsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return createLineageReport(context, request, sections, true);
}

} // namespace kl
