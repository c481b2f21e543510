/*
 * Rebuilds what the events page shows when the current event or the focused event type changes. An
 * event change reads one joined header row through a statement cached on the connection, fills the
 * panel, refreshes the group caption and reopens the detail queries. The PERS_EVEN_ID parameter of
 * qryEvenPersDoc doubles as the memory of which event is on display. The event count is shared by
 * the whole process, not kept per connection, so it must be renewed when the rows or the project
 * change.
 */
#include "database/events/EventPanel.h"

#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/events/EventTypeTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"

#include <memory>

namespace kl {

namespace {

// Below 0 means not counted yet; an empty table is kept as 0 and not counted again.
int g_count = -1;

// The panel's header query, prepared once per open of the connection: a
// press in the events grid reads the panel without preparing it anew.
struct HeaderQuery {
    quint64 generation = 0;
    std::unique_ptr<db::Statement> statement;
};

// The connection's attachment owns the HeaderQuery, so the returned reference outlives the local
// shared pointer.
db::Statement& headerQuery(db::Connection& c)
{
    static const QString key = QStringLiteral("eventPanelHeader");
    std::shared_ptr<void> held = c.attachment(key);
    if (!held) {
        held = std::make_shared<HeaderQuery>();
        c.setAttachment(key, held);
    }
    auto& q = *static_cast<HeaderQuery*>(held.get());
    // A changed generation means the statement belongs to an earlier open, so it is destroyed
    // before a new one is prepared.
    if (!q.statement || q.generation != c.generation()) {
        q.statement.reset();
        q.statement = std::make_unique<db::Statement>(
            c, QStringLiteral("SELECT ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, P2.DISPLAY_NAME, PE.IMAGE_FOTO, PE.NOTES FROM ((PERS_EVEN "
                              "AS PE LEFT OUTER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN "
                              "PERS AS P ON PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID "
                              "WHERE PE.PERS_EVEN_ID = ?"));
        q.generation = c.generation();
    }
    q.statement->reset();
    return *q.statement;
}

void reopen(db::Query* q, const QVariant& id)
{
    q->disableControls();
    q->close();
    q->setParam(QStringLiteral("PERS_EVEN_ID"), id);
    // A null id leaves the query closed with a null parameter, so the next event does not look
    // already shown.
    if (!id.isNull())
        q->open();
    if (q->active())
        q->first();
    q->enableControls();
}

} // namespace

QString EvenPersHeader(const QString& typeName, const QString& name1, const QString& name2)
{
    QString who;
    if (!name1.isEmpty() && !name2.isEmpty())
        who = name1 + QStringLiteral(" - ") + name2;
    else
        who = name1.isEmpty() ? name2 : name1;
    return QStringLiteral("%1: %2").arg(typeName, who);
}

int EvenPersCount(db::Connection& c)
{
    if (g_count < 0)
        g_count = c.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM PERS_EVEN")).toInt();
    return g_count;
}

void RenewEvenPersCount()
{
    g_count = -1;
}

bool dsEvenPersDataChange(TdmMain& dm, int persEvenId, EvenPersPanel& panel)
{
    const QVariant shown = dm.qryEvenPersDoc->param(QStringLiteral("PERS_EVEN_ID"));
    if (persEvenId > 0 && !shown.isNull() && shown.toInt() == persEvenId)
        return false;
    panel = EvenPersPanel{};
    db::Connection& c = dm.ADOConnection;
    if (persEvenId > 0) {
        db::Statement& st = headerQuery(c);
        const db::Rewind rewind(st);
        st.bind(1, persEvenId);
        // With no row for the id the panel keeps its defaults; the id passed on below is then
        // null, and a later call for the same event reads again.
        if (st.step()) {
            panel.persEvenId = persEvenId;
            panel.header = EvenPersHeader(st.text(0), st.text(1), st.text(2));
            panel.picture = st.isNull(3) ? QByteArray() : st.blob(3);
            panel.notes = st.text(4);
        }
    }
    if (MainView* view = mainView())
        view->setNavGroupCaption(MainView::NavGroup::Even,
                                 navGroupCaption(GetUIString(LocRes::sPersEvents), EvenPersCount(c)));
    const QVariant id = panel.persEvenId > 0 ? QVariant(panel.persEvenId) : QVariant();
    reopen(dm.qryEvenPersMem, id);
    reopen(dm.qryEvenPersDoc, id);
    reopen(dm.qryEvenPersSour, id);
    return true;
}

void dsTypesEvenDataChange(TdmMain& dm, const EvenTypeTree& tree, int node)
{
    db::Query* q = dm.qryEvenPers;
    q->close();
    q->replaceLine(22, EvenTypeCondition(tree, node));
}

} // namespace kl
