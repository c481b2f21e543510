/*
 * Ties a dataset to its navigation group, caption text and table, then renews that caption. An
 * open dataset is reopened and gives its own row count; a closed one is counted by SQL and stays
 * closed. The main view may be absent, so it is tested before each use.
 */
#include "database/datasets/NavCounts.h"

#include "common/strings/UIStrings.h"
#include "database/DmDatasets.h"
#include "database/MainView.h"
#include "platform/db/Query.h"

namespace kl::datasets {

void updateNavCounts(DmDatasets& d, db::Query& counter, db::Query* dataset, const QString& keyField)
{
    struct Counted {
        db::Query* query;
        MainView::NavGroup group;
        LocRes name;
        const char* table;
    };
    const Counted counted[] = {
        {d.qryPers, MainView::NavGroup::Pers, LocRes::sPersons, "PERS"},
        {d.qryFam, MainView::NavGroup::Fam, LocRes::sFamilies, "FAM"},
        {d.qryDoc, MainView::NavGroup::Doc, LocRes::sFotoDocs, "DOC"},
        {d.qryEvenPers, MainView::NavGroup::Even, LocRes::sPersEvents, "PERS_EVEN"},
    };
    const Counted* c = nullptr;
    for (const Counted& k : counted)
        if (k.query == dataset)
            c = &k;
    auto caption = [](LocRes name, int count) { return navGroupCaption(GetUIString(name), count); };
    // The persons, families and events pages list through models of their
    // own: they reload on the same record (their list's count follows).
    if (c && mainView() && (dataset == d.qryPers || dataset == d.qryFam || dataset == d.qryEvenPers))
        mainView()->reloadList(c->group, -1);
    if (dataset->active()) {
        // The event's document query drops its event before the event rows are read anew.
        if (dataset == d.qryEvenPers)
            d.qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
        dataset->reopen(keyField);
        if (c && mainView())
            mainView()->setNavGroupCaption(c->group, caption(c->name, dataset->recordCount()));
        return;
    }
    // A closed dataset outside the table above has no caption to renew.
    if (!c)
        return;
    db::Query* q = &counter;
    q->close();
    // A table name cannot be a bound parameter, so it is put into the text; it comes from the
    // fixed list above. The counter is closed before and after, ready for its next user.
    q->setSql(QStringLiteral("SELECT COUNT(*) AS CNT FROM %1").arg(QString::fromLatin1(c->table)));
    q->open();
    const int count = q->fieldByName(QStringLiteral("CNT")).asInteger();
    q->close();
    if (mainView())
        mainView()->setNavGroupCaption(c->group, caption(c->name, count));
}

} // namespace kl::datasets
