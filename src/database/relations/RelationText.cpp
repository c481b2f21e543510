/*
 * Fills the "%s" markers of a UI string in one pass, so a "%s" inside an argument is not replaced
 * in turn.
 */
#include "database/relations/RelationText.h"

namespace kl::rel {

QString formatS(const QString& format, const QStringList& args)
{
    QString out;
    int from = 0;
    int next = 0;
    for (;;) {
        const int at = format.indexOf(QStringLiteral("%s"), from);
        // Markers without an argument stay in the text; surplus arguments are dropped.
        if (at < 0 || next >= args.size())
            break;
        out += format.mid(from, at - from) + args[next++];
        from = at + 2;
    }
    return out + format.mid(from);
}

} // namespace kl::rel
