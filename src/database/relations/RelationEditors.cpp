#include "database/relations/RelationEditors.h"

#include "platform/core/Error.h"

namespace kl {

namespace {
RelationEditors* g_editors = nullptr;
}

RelationEditors& relationEditors()
{
    if (!g_editors)
        throw Error(QStringLiteral("The family editors are not available"));
    return *g_editors;
}

void setRelationEditors(RelationEditors* editors)
{
    g_editors = editors;
}

} // namespace kl
