/*
 * Searches persons by the beginnings of up to four names and runs the small window that asks for
 * them. Both search buttons end in the same SQL query: "Find all" fills a table from it, while
 * "Find next" keeps the ids of one query in the finder and steps through them click by click.
 * Editing a name field restarts that walk, because the finder does not compare criteria itself. A
 * found person is shown through the locatePerson callback of the editor services. The window's
 * position goes to the registry on closing and is read back on opening.
 */
#include "editors/find/TfmFind.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "editors/EditorServices.h"
#include "platform/settings/Registry.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// A QPointer turns null when its window is destroyed, so a window deleted along with its parent
// leaves no dangling pointer here.
QPointer<TfmFind>& current()
{
    static QPointer<TfmFind> window;
    return window;
}

// Builds the condition and appends its values to params in the order of the question marks. With
// last name "Iv" and first name "An" it gives two LIKE tests on SURN and GIVN joined by AND, and
// params holds "Iv", then "An". Empty fields add neither a test nor a value.
QString whereOf(const PersonFind::Criteria& c, db::Params& params)
{
    QStringList conditions;
    const std::pair<const char*, const QString*> fields[] = {
        {"SURN", &c.lastName}, {"GIVN", &c.firstName}, {"MIDN", &c.middleName}, {"MAR_SURN", &c.birthLastName}};
    for (const auto& [column, text] : fields) {
        if (text->isEmpty())
            continue;
        // Both sides through UCASE, so Cyrillic compares without regard to case.
        conditions << QStringLiteral("(UCASE(P.%1) LIKE UCASE(?) || '%')").arg(QLatin1String(column));
        params.emplace_back(QString(), *text);
    }
    // With all fields empty the WHERE clause still needs a condition; this one is true for every
    // person, so everybody is listed.
    return conditions.isEmpty() ? QStringLiteral("(0 = 0)") : conditions.join(QStringLiteral(" AND "));
}

} // namespace

QList<PersonFind::Match> PersonFind::findAll(const Criteria& criteria)
{
    db::Params params;
    const QString where = whereOf(criteria, params);
    QList<Match> out;
    // The outer join keeps persons without a birth date. PERS_ID as second sort key fixes the
    // order of people with equal names.
    for (const auto& r : rel::rows(QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.IS_LIFE, D.DATE_STR FROM PERS AS P "
                                                  "LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID WHERE ")
                                       + where + QStringLiteral(" ORDER BY P.DISPLAY_NAME COLLATE NOCASE_U, P.PERS_ID"),
                                   params))
        out.append(Match{r[0].toInt(), r[1].toString(), r[2].toInt() != 0, r[3].toString()});
    return out;
}

// The criteria are read only when fNewSearch is set; otherwise the stored ids are used, so a
// caller must call restart() after a change. With three matches, successive calls return positions
// 0, 1, 2, 2, 0, 1.
int PersonFind::findNext(const Criteria& criteria)
{
    if (fNewSearch) {
        fNewSearch = false;
        ids_.clear();
        for (const Match& m : findAll(criteria))
            ids_ << m.persId;
        pos_ = 0;
        eof_ = false;
    } else if (eof_) {
        pos_ = 0;
        eof_ = false;
    } else if (pos_ + 1 < ids_.size()) {
        ++pos_;
    } else {
        eof_ = true; // stays on the last match once
    }
    // An empty result also passes through the branches above on later calls, but it ends here
    // whatever pos_ and eof_ hold.
    if (ids_.isEmpty())
        return -1;
    return ids_.value(pos_, -1);
}

TfmFind* TfmFind::instance()
{
    return current().data();
}

TfmFind::TfmFind(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmFind"));
    // Closing deletes the window, so ShowFind can build a fresh one afterwards and nobody has to
    // free it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("lcFindGroup6"));
    auto* form = new QFormLayout(group);
    auto line = [group](const char* name) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        e->setClearButtonEnabled(true);
        return e;
    };
    edLastName = line("edLastName");
    edFirstName = line("edFirstName");
    edMiddleName = line("edMiddleName");
    edBirthLastName = line("edBirthLastName");
    for (QLineEdit* e : {edLastName, edFirstName, edMiddleName, edBirthLastName}) {
        // The labels start out empty; Localize finds each one through its field and sets the text.
        form->addRow(new QLabel(group), e);
        // A change of any criterion restarts "Find next" at the first match.
        connect(e, &QLineEdit::textChanged, this, [this] { finder.restart(); });
    }
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    bnFindAll = new QPushButton(this);
    bnFindAll->setObjectName(QStringLiteral("bnFindAll"));
    bnFindNext = new QPushButton(this);
    bnFindNext->setObjectName(QStringLiteral("bnFindNext"));
    bnFindNext->setDefault(true);
    bnClose = new QPushButton(this);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    buttons->addWidget(bnFindAll);
    buttons->addWidget(bnFindNext);
    buttons->addStretch(1);
    buttons->addWidget(bnClose);
    layout->addLayout(buttons);
    grdResultSearch = new QTableWidget(0, 3, this);
    grdResultSearch->setObjectName(QStringLiteral("grdResultSearch"));
    grdResultSearch->verticalHeader()->setVisible(false);
    grdResultSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResultSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultSearch->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The table stays hidden until the first "Find all", which also makes the window taller.
    grdResultSearch->setVisible(false);
    layout->addWidget(grdResultSearch, 1);
    connect(bnFindAll, &QPushButton::clicked, this, [this] { bnFindAllClick(); });
    connect(bnFindNext, &QPushButton::clicked, this, [this] { bnFindNextClick(); });
    connect(bnClose, &QPushButton::clicked, this, &QDialog::close);
    // Column 1 is the alive mark and does not act as a link. The row indexes results_ directly,
    // which holds only while the table shows the rows in query order, so turning on sorting would
    // open the wrong person.
    connect(grdResultSearch, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 1 || row < 0 || row >= results_.size() || !editorServices().locatePerson)
            return;
        editorServices().locatePerson(results_[row].persId);
    });
    // Must come after all widgets exist, since it writes to the labels, buttons and table headers.
    Localize();
    applyMainFont(this);
    resize(420, 248);
}

TfmFind::~TfmFind()
{
    // The pointer is still set at this point of destruction; clearing it here makes instance()
    // return null at once. The comparison keeps another window's registration intact.
    if (current() == this)
        current() = nullptr;
}

void TfmFind::Localize()
{
    setWindowTitle(GetUIString(LocRes::sFind));
    // The group is looked up by the object name given in the constructor and used without a null
    // test, so both names must change together.
    findChild<QGroupBox*>(QStringLiteral("lcFindGroup6"))->setTitle(GetUIString(LocRes::sFind));
    auto* form = qobject_cast<QFormLayout*>(findChild<QGroupBox*>(QStringLiteral("lcFindGroup6"))->layout());
    // Keys and edits are paired by index, so the two arrays must keep the same order.
    const LocRes keys[4] = {LocRes::sSurName, LocRes::sName, LocRes::sMiddleName, LocRes::sSurnameBirth};
    QLineEdit* edits[4] = {edLastName, edFirstName, edMiddleName, edBirthLastName};
    for (int i = 0; i < 4; ++i)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(edits[i])))
            l->setText(GetUIString(keys[i]));
    bnFindAll->setText(GetUIString(LocRes::sFindAll));
    bnFindNext->setText(GetUIString(LocRes::sFindNext));
    bnClose->setText(GetUIString(LocRes::sClose2));
    grdResultSearch->setHorizontalHeaderLabels(
        {GetUIString(LocRes::sPersonName), GetUIString(LocRes::sAlive), GetUIString(LocRes::sBirthDate)});
}

PersonFind::Criteria TfmFind::criteria() const
{
    return {edLastName->text(), edFirstName->text(), edMiddleName->text(), edBirthLastName->text()};
}

// Runs its own query and leaves the finder alone, so a "Find next" walk in progress keeps its
// place.
void TfmFind::bnFindAllClick()
{
    {
        ui::WaitScope wait;
        results_ = PersonFind::findAll(criteria());
    }
    // Shrinking the row count drops leftovers of a longer earlier search; the remaining cells are
    // replaced by setItem.
    grdResultSearch->setRowCount(static_cast<int>(results_.size()));
    for (int r = 0; r < results_.size(); ++r) {
        const auto& m = results_[r];
        auto* name = new QTableWidgetItem(m.displayName);
        QFont f = name->font();
        f.setUnderline(true);
        name->setFont(f);
        name->setForeground(palette().link());
        grdResultSearch->setItem(r, 0, name);
        auto* alive = new QTableWidgetItem;
        // Enabled but not user-checkable: the box shows the state and a click cannot change it.
        alive->setFlags(Qt::ItemIsEnabled);
        alive->setCheckState(m.alive ? Qt::Checked : Qt::Unchecked);
        grdResultSearch->setItem(r, 1, alive);
        auto* born = new QTableWidgetItem(m.birthDate);
        born->setFont(f);
        born->setForeground(palette().link());
        grdResultSearch->setItem(r, 2, born);
    }
    // Only the first search changes the height; later ones keep the size the user has chosen.
    if (!grdResultSearch->isVisible()) {
        grdResultSearch->setVisible(true);
        resize(width(), 401);
    }
}

void TfmFind::bnFindNextClick()
{
    int id = -1;
    {
        ui::WaitScope wait;
        id = finder.findNext(criteria());
    }
    // The id is -1 when nothing matches, and the callback may be unset; in both cases the click
    // has no effect.
    if (id > 0 && editorServices().locatePerson)
        editorServices().locatePerson(id);
}

void TfmFind::closeEvent(QCloseEvent* event)
{
    Registry reg;
    if (reg.openKey(QString::fromLatin1(kRegistryKey), true)) {
        // x() and y() include the window frame, just as move() in ShowFind does, so the window
        // does not creep between openings.
        reg.writeInteger(QStringLiteral("Top"), y());
        reg.writeInteger(QStringLiteral("Left"), x());
    }
    QDialog::closeEvent(event);
}

void ShowFind()
{
    if (current())
        return;
    ui::WaitScope wait;
    auto* window = new TfmFind(QApplication::activeWindow());
    // Registered before it is shown, so from here on another call returns early.
    current() = window;
    Registry reg;
    if (reg.openKey(QString::fromLatin1(TfmFind::kRegistryKey), false)) {
        const int top = reg.readInteger(QStringLiteral("Top"), window->y());
        const int left = reg.readInteger(QStringLiteral("Left"), window->x());
        window->move(left, top);
    }
    window->show();
    window->edLastName->setFocus();
}

} // namespace kl
