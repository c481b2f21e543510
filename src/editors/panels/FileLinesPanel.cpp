#include "editors/panels/FileLinesPanel.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/schema/GedcomLines.h"
#include "platform/ui/ThemeIcon.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

namespace {

// "BIRT:1/PLAC:2" as "BIRT › PLAC 2".
QString holderCaption(const QString& holder)
{
    QStringList steps;
    for (const QString& step : holder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const qsizetype colon = step.lastIndexOf(QLatin1Char(':'));
        const QString tag = colon < 0 ? step : step.left(colon);
        const int count = colon < 0 ? 1 : step.mid(colon + 1).toInt();
        steps << (count > 1 ? tag + QLatin1Char(' ') + QString::number(count) : tag);
    }
    return steps.join(QStringLiteral(" \u203A "));
}

int lineLevel(QStringView line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return space > 0 ? line.left(space).toInt() : 0;
}

// A line as the panel shows it: one too long to lay out at once (another
// program may keep megabytes on one line) is cut, and says how long it is.
QString shownLine(const QString& line)
{
    if (line.size() <= kShownLineChars)
        return line;
    qsizetype cut = kShownLineChars;
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    const qsizetype characters = line.size() - std::count_if(line.begin(), line.end(), [](QChar c) { return c.isLowSurrogate(); });
    return line.left(cut) + QStringLiteral("\u2026 (") + GetUIString(LocRes::sSize) + QStringLiteral(": ")
        + QString::number(characters) + QLatin1Char(')');
}

} // namespace

QString fileLinesText(const std::vector<GedcomLinesRow>& rows)
{
    QString out;
    QString lastHolder;
    bool first = true;
    for (const GedcomLinesRow& row : rows) {
        const bool own = row.holder.isEmpty();
        if (first || row.holder != lastHolder) {
            if (!first)
                out += QLatin1Char('\n');
            if (!own)
                out += holderCaption(row.holder) + QLatin1Char('\n');
        }
        first = false;
        lastHolder = row.holder;
        const QStringList lines = row.lines.split(QLatin1Char('\n'));
        const int base = lines.isEmpty() ? 0 : lineLevel(lines.front());
        const QString indent = own ? QString() : QStringLiteral("  ");
        for (const QString& line : lines)
            out += indent + QString(2 * std::max(0, lineLevel(line) - base), QLatin1Char(' ')) + shownLine(line)
                + QLatin1Char('\n');
    }
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

FileLinesPanel::FileLinesPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lcFileLines"));
    edFileLines = new QPlainTextEdit(this);
    edFileLines->setObjectName(QStringLiteral("edFileLines"));
    edFileLines->setReadOnly(true);
    edFileLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    edFileLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edFileLines);
}

bool FileLinesPanel::load(const char* kind, int id)
{
    std::vector<GedcomLinesRow> rows = id > 0 ? gedcomLinesOf(dmMain->ADOConnection, kind, id) : std::vector<GedcomLinesRow>{};
    // A pointer shown as whom it names, not in the form it is stored in.
    for (GedcomLinesRow& row : rows)
        row.lines = gedcomLinesShown(dmMain->ADOConnection, row.lines);
    edFileLines->setPlainText(fileLinesText(rows));
    showIn(!rows.empty());
    return !rows.empty();
}

void FileLinesPanel::showIn(bool any)
{
    if (tabs_)
        tabs_->setTabVisible(tabs_->indexOf(this), any);
    if (group_)
        group_->setVisible(any);
}

void FileLinesPanel::addAsGroup(QBoxLayout* layout, int stretch)
{
    group_ = new QGroupBox;
    group_->setObjectName(QStringLiteral("gbFileLines"));
    auto* inside = new QVBoxLayout(group_);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(this);
    layout->addWidget(group_, stretch);
    group_->setVisible(false);
    Localize();
}

void FileLinesPanel::addAsTab(QTabWidget* tabs)
{
    tabs_ = tabs;
    tabs->addTab(this, ui::themedIcon({QStringLiteral("text-x-script"), QStringLiteral("text-x-generic")},
                                      ui::badgeIcon(QStringLiteral("G"), Qt::darkGray)),
                 {});
    showIn(false);
    Localize();
}

QString FileLinesPanel::caption()
{
    return GetUIString(LocRes::sFileLines);
}

void FileLinesPanel::Localize()
{
    edFileLines->setToolTip(GetUIString(LocRes::sFileLinesHint));
    if (tabs_)
        tabs_->setTabText(tabs_->indexOf(this), GetUIString(LocRes::sFileLines));
    if (group_)
        group_->setTitle(GetUIString(LocRes::sFileLines));
}

} // namespace kl
