#include "exchange/copy/CopyEngine.h"

#include "exchange/copy/CopyRows.h"
#include "exchange/copy/DocumentCopy.h"
#include "exchange/copy/PeopleCopy.h"
#include "exchange/copy/ReferenceCopy.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"

namespace kl::copy {

const QStringList& requiredTables()
{
    // Tables every project has had since its first version; those added by
    // later upgrades are made by the upgrade that runs before the copy.
    static const QStringList tables{QStringLiteral("CONFIG"),    QStringLiteral("PERS"),      QStringLiteral("FAM"),
                                    QStringLiteral("CHILD"),     QStringLiteral("DATES"),     QStringLiteral("PERS_EVEN"),
                                    QStringLiteral("PLACE"),     QStringLiteral("DOC"),       QStringLiteral("EVEN_TYPE"),
                                    QStringLiteral("SOUR"),      QStringLiteral("REPO")};
    return tables;
}

int progressSteps(db::Connection& source)
{
    int total = 8; // fact types, place types, event categories, albums, family lines, repositories, sources, books
    for (const char* table : {"PLACE", "EVEN_TYPE", "DOC", "PERS", "FAM", "CHILD", "PERS_EVEN"}) {
        const QString t = QString::fromLatin1(table);
        if (source.tableExists(t))
            total += source.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::quoteIdent(t)).toInt();
    }
    return total;
}

QList<Problem> copyProjectRows(const EngineOptions& options)
{
    if (!options.source || !options.target)
        throw Error(QStringLiteral("copyProjectRows: no connection"));
    CopyRows rows(options);
    rows.start();
    ReferenceCopy(rows).run();
    DocumentCopy(rows).run();
    PeopleCopy(rows).run();
    return rows.finish();
}

} // namespace kl::copy
