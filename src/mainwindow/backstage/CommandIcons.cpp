/*
 * Builds an icon from nothing but a command's name. A table entry supplies the theme names and the
 * badge mark; a name without an entry gets theme names from its prefix and a mark from its
 * capitals. The badge is drawn in either case, and it is the result itself when there are no theme
 * names, otherwise the fallback passed along with them.
 */
#include "mainwindow/backstage/CommandIcons.h"

#include "mainwindow/backstage/CommandIconTable.h"
#include "platform/ui/ThemeIcon.h"

#include <QColor>
#include <QHash>
#include <QStringList>

namespace kl {

namespace {

QColor badgeColour(const QString& name)
{
    static const QColor colours[] = {QColor(0x2b, 0x57, 0x9a), QColor(0x21, 0x73, 0x46), QColor(0xb7, 0x47, 0x2a),
                                     QColor(0x7a, 0x4c, 0x9e), QColor(0x0f, 0x7b, 0x8a), QColor(0x8a, 0x6d, 0x0f)};
    // The name alone picks the colour, so a command keeps its badge colour from call to call. The
    // 6 has to match the number of entries in the array.
    return colours[qHash(name) % 6];
}

QString initials(const QString& name)
{
    // "bnTaskToday" -> "TT"
    QString rest = name;
    // Being lower case, the prefix would add no capital anyway; cutting it matters for the
    // fallback, where "bnabc" gives "A" and not "B".
    if (rest.startsWith(QStringLiteral("bn")))
        rest = rest.mid(2);
    QString mark;
    for (const QChar c : rest)
        if (c.isUpper() && mark.size() < 2)
            mark += c;
    return mark.isEmpty() ? rest.left(1).toUpper() : mark;
}

} // namespace

QIcon commandIcon(const QString& name)
{
    ui::ensureIconTheme();
    const auto it = commandIconTable().constFind(name);
    QString names;
    QString mark;
    if (it != commandIconTable().constEnd()) {
        names = QString::fromLatin1(it->names);
        mark = QString::fromLatin1(it->mark);
    } else {
        // Commands named by kind share their kind's icon.
        if (name.startsWith(QStringLiteral("bnNew")) || name.startsWith(QStringLiteral("bnAdd")))
            names = QStringLiteral("list-add");
        else if (name.startsWith(QStringLiteral("bnEdit")))
            names = QStringLiteral("document-edit");
        else if (name.startsWith(QStringLiteral("bnDel")))
            names = QStringLiteral("edit-delete");
        else if (name.startsWith(QStringLiteral("bnPrint")))
            names = QStringLiteral("document-print");
        else if (name.startsWith(QStringLiteral("bnUp")))
            names = QStringLiteral("go-up");
        else if (name.startsWith(QStringLiteral("bnDown")))
            names = QStringLiteral("go-down");
        else if (name.startsWith(QStringLiteral("bnSelectFolder")))
            names = QStringLiteral("folder-open|document-open");
        mark = initials(name);
    }
    const QIcon badge = ui::badgeIcon(mark, badgeColour(name), {QSize(16, 16), QSize(24, 24), QSize(32, 32)});
    if (names.isEmpty())
        return badge;
    return ui::themedIcon(names.split(QLatin1Char('|')), badge);
}

} // namespace kl
