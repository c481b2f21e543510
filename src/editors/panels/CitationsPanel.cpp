#include "editors/panels/CitationsPanel.h"

#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {
QToolButton* button(QWidget* parent, const char* name, const QStringList& theme, const QString& mark, const QColor& colour)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::themedIcon(theme, ui::badgeIcon(mark, colour)));
    b->setAutoRaise(true);
    return b;
}
} // namespace

CitationsPanel::CitationsPanel(CitationLink link, QWidget* parent)
    : QWidget(parent)
    , link_(std::move(link))
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bnAddSour = button(this, "bnAddSour", {QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen);
    bnEditSour = button(this, "bnEditSour", {QStringLiteral("document-edit")}, QStringLiteral("E"), QColor(0x3a, 0x6e, 0xa5));
    bnDelSour = button(this, "bnDelSour", {QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed);
    for (QToolButton* b : {bnAddSour, bnEditSour, bnDelSour})
        bar->addWidget(b);
    bar->addStretch(1);
    layout->addLayout(bar);
    grdSour = new QTableWidget(0, 4, this);
    grdSour->setObjectName(QStringLiteral("grdSourDBTableView1"));
    grdSour->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSour->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSour->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdSour, 1);
    const bool dialog = static_cast<bool>(editorServices().editCitation);
    bnAddSour->setVisible(dialog);
    bnEditSour->setVisible(dialog);
    connect(bnAddSour, &QToolButton::clicked, this, [this] {
        CitationValues v;
        if (editorServices().editCitation && editorServices().editCitation(window(), GetUIString(LocRes::sAddLinkSour), v))
            addCitation(v);
    });
    connect(bnEditSour, &QToolButton::clicked, this, [this] { editCitation(grdSour->currentRow()); });
    connect(grdSour, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editCitation(row); });
    connect(bnDelSour, &QToolButton::clicked, this, [this] { deleteCitation(grdSour->currentRow()); });
    Localize();
}

void CitationsPanel::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    bnAddSour->setToolTip(s(LocRes::sAddLinkSour));
    bnEditSour->setToolTip(s(LocRes::sEditLinkSour));
    bnDelSour->setToolTip(s(LocRes::sDelLinkSour));
    grdSour->setHorizontalHeaderLabels({s(LocRes::sSour), s(LocRes::sPageSour), s(LocRes::sTextSour), s(LocRes::sReliability)});
}

void CitationsPanel::load(int ownerId)
{
    dxSour.clear();
    dxSourDelete.clear();
    // Table and column names come from the panel's fixed link, never from data.
    for (const auto& r : rel::rows(QStringLiteral("SELECT L.%1, L.SOUR_ID, S.SOUR_NAME, L.PAGE, L.SOUR_TEXT, L.QUAY FROM %2 AS L LEFT OUTER "
                                                  "JOIN SOUR AS S ON L.SOUR_ID = S.SOUR_ID WHERE L.%3 = ? ORDER BY L.%1")
                                       .arg(link_.keyColumn, link_.table, link_.ownerColumn),
                                   {{{}, ownerId}}))
        dxSour.push_back({r[0], CitationValues{r[1].isNull() ? -1 : r[1].toInt(), r[2].toString(), r[3].toString(), r[4].toString(),
                                               r[5].toInt()}});
    refresh();
}

void CitationsPanel::save(int ownerId, bool ownerIsNew)
{
    for (const Row& s : dxSour) {
        const auto& v = s.values;
        if (s.key.isNull() || ownerIsNew)
            rel::exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, ?, ?, ?)").arg(link_.table, link_.ownerColumn),
                      {{{}, ownerId}, {{}, v.sourId}, {{}, v.page}, {{}, v.sourText}, {{}, v.quay}});
        else
            rel::exec(QStringLiteral("UPDATE %1 SET %2 = ?, SOUR_ID = ?, PAGE = ?, SOUR_TEXT = ?, QUAY = ? WHERE %3 = ?")
                          .arg(link_.table, link_.ownerColumn, link_.keyColumn),
                      {{{}, ownerId}, {{}, v.sourId}, {{}, v.page}, {{}, v.sourText}, {{}, v.quay}, {{}, s.key}});
    }
    for (int id : dxSourDelete)
        rel::exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(link_.table, link_.keyColumn), {{{}, id}});
}

void CitationsPanel::refresh()
{
    grdSour->setRowCount(static_cast<int>(dxSour.size()));
    for (int r = 0; r < static_cast<int>(dxSour.size()); ++r) {
        const auto& v = dxSour[r].values;
        const QStringList cells = {v.sourName, v.page, v.sourText, QString::number(v.quay)};
        for (int c = 0; c < cells.size(); ++c)
            grdSour->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void CitationsPanel::addCitation(const CitationValues& values)
{
    dxSour.push_back({QVariant(), values});
    refresh();
    Q_EMIT changed();
}

void CitationsPanel::editCitation(int row)
{
    if (row < 0 || row >= static_cast<int>(dxSour.size()) || !editorServices().editCitation)
        return;
    CitationValues v = dxSour[row].values;
    if (!editorServices().editCitation(window(), GetUIString(LocRes::sEditLinkSour), v))
        return;
    dxSour[row].values = v;
    refresh();
    Q_EMIT changed();
}

void CitationsPanel::deleteCitation(int row, bool ask)
{
    if (row < 0 || row >= static_cast<int>(dxSour.size()))
        return;
    if (ask
        && ui::messageBox(text::Format(GetUIString(LocRes::sWarnPlace8), {dxSour[row].values.sourName}), GetUIString(LocRes::sConfirmation),
                          ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, window())
               != ui::Button::Yes)
        return;
    if (!dxSour[row].key.isNull())
        dxSourDelete.push_back(dxSour[row].key.toInt());
    dxSour.erase(dxSour.begin() + row);
    refresh();
    Q_EMIT changed();
}

} // namespace kl
