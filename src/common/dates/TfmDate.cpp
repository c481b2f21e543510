/*
 * Edits one genealogical date in a dialog with a page for each kind: single date, between two
 * dates, and period. The fields form five numbered groups: 1 for the single date, 2 and 3 for the
 * range, 4 and 5 for the period. EditDate parses the record, load fills the groups, accept checks
 * them through FormCloseQuery, and writeBack turns the visible page into record fields and a new
 * display text. Blank parts travel as -1 between fields and record. The calendar choice is shared
 * by all groups and decides which dates exist.
 */
#include "common/dates/TfmDate.h"

#include "common/MainState.h"
#include "common/dates/CalendarDate.h"
#include "common/dates/DateClock.h"
#include "common/dates/DateParse.h"
#include "common/dates/DateText.h"
#include "common/dates/DualYear.h"
#include "common/dates/DateWords.h"
#include "common/dates/TfmCalendar.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCalendar>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// The function-local static is built on first use, and returning a reference lets the setter and
// EditDate work on the same object.
std::function<bool(bool, int, TDateStruct&)>& editDateHook()
{
    static std::function<bool(bool, int, TDateStruct&)> hook;
    return hook;
}

// The month list shows "number name"; the closed field shows the name only.
class MonthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row 0 is the blank entry for an unknown month, so a row number equals its month number
        // and row 3 is listed with a 3 before its name.
        if (index.row() > 0)
            option->text = QString::number(index.row()) + QLatin1Char(' ') + option->text;
    }
};

const LocRes kMonthKeys[] = {sJanuary, sFebruary, sMarch,     sApril,   sMay,      sJune,
                             sJuly,    sAugust,   sSeptember, sOctober, sNovember, sDecember};
// Ordered by qualifier value less one: qualifier 3 (before) reads entry 2. Reordering the entries
// would change the meaning shown for stored dates.
const LocRes kQualifierKeys[] = {sExactly, sAboutD, sBefore, sAfter, sPresumably, sCalculated};
const LocRes kGroupCaptions[] = {sDate, sBetweenDate, sAndDate, sStart, sEnd};
// This table and the captions, menu names and box names beside it are indexed by group number less
// one. The text gives the kind and then the date within it, so group 3 is "22".
const char* const kGroupNames[] = {"1", "21", "22", "31", "32"};
const char* const kMenuNames[] = {"pmDate1", "pmDate2_1", "pmDate2_2", "pmDate3_1", "pmDate3_2"};
const char* const kBoxNames[] = {"lcDateGroup_1", "lcDateGroup_21", "lcDateGroup_22", "lcDateGroup_31",
                                 "lcDateGroup_32"};

// Blank text and text that does not parse both give -1, the record's mark for an unknown part.
// Spaces are dropped before parsing.
int fieldNumber(const QLineEdit* edit)
{
    const QString t = edit->text().remove(QLatin1Char(' '));
    if (t.isEmpty())
        return -1;
    const auto v = parseDateInt(t);
    return v ? *v : -1;
}

} // namespace

TfmDate::TfmDate(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDate"));
    setModal(true);
    // Both day validators are shared by the five groups and must exist before buildGroup, which
    // installs this one in each day field.
    dayValidator31_ =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([1-9]|[1-2][0-9]|3[0-1])")), this);
    // February allows 29 in every year here, because the year may still be blank; FormCloseQuery
    // settles whether the full date exists.
    dayValidator29_ =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([1-9]|1[0-9]|2[0-9])")), this);

    auto* root = new QVBoxLayout(this);
    auto* styleRow = new QHBoxLayout;
    auto* styleLabel = new QLabel(this);
    styleLabel->setObjectName(QStringLiteral("lcDateItem7"));
    cbDateStyle = new QComboBox(this);
    cbDateStyle->setObjectName(QStringLiteral("cbDateStyle"));
    styleLabel->setBuddy(cbDateStyle);
    styleRow->addWidget(styleLabel);
    styleRow->addWidget(cbDateStyle, 1);
    root->addLayout(styleRow);

    lcDateGroup4 = new QStackedWidget(this);
    lcDateGroup4->setObjectName(QStringLiteral("lcDateGroup4"));
    const char* pageNames[] = {"lcDateGroup5", "lcDateGroup6", "lcDateGroup7"};
    QWidget* pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget(lcDateGroup4);
        pages[i]->setObjectName(QString::fromLatin1(pageNames[i]));
        new QVBoxLayout(pages[i]);
        lcDateGroup4->addWidget(pages[i]);
    }
    // Group 1 goes to page 0, groups 2 and 3 to page 1, groups 4 and 5 to page 2, so a page index
    // is the kind less one.
    for (int g = 1; g <= 5; ++g)
        buildGroup(g, pages[g == 1 ? 0 : g <= 3 ? 1 : 2]);
    root->addWidget(lcDateGroup4);

    auto* kindRow = new QHBoxLayout;
    kindButtons_ = new QButtonGroup(this);
    kindButtons_->setExclusive(true);
    const char* kindNames[] = {"bnDate", "bnDiap", "bnPeriod"};
    const char* kindIcons[] = {"view-calendar-day", "view-calendar-week", "view-calendar-month"};
    QToolButton* kinds[3];
    for (int i = 0; i < 3; ++i) {
        kinds[i] = new QToolButton(this);
        kinds[i]->setObjectName(QString::fromLatin1(kindNames[i]));
        kinds[i]->setCheckable(true);
        kinds[i]->setIcon(QIcon::fromTheme(QString::fromLatin1(kindIcons[i])));
        kinds[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The button id is the kind, 1 to 3, the same number that TYPE_ID stores; bnDateClick and
        // kind() rely on this.
        kindButtons_->addButton(kinds[i], i + 1);
        kindRow->addWidget(kinds[i]);
    }
    bnDate = kinds[0];
    bnDiap = kinds[1];
    bnPeriod = kinds[2];
    bnDate->setChecked(true);
    connect(kindButtons_, &QButtonGroup::idClicked, this, &TfmDate::bnDateClick);
    kindRow->addStretch(1);

    bnOk = new QPushButton(QStringLiteral("&OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(bnOk, &QPushButton::clicked, this, &TfmDate::accept);
    connect(bnCancel, &QPushButton::clicked, this, &TfmDate::reject);
    kindRow->addWidget(bnOk);
    kindRow->addWidget(bnCancel);
    root->addLayout(kindRow);
    // The window keeps to the size its contents ask for, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Runs after the groups and buttons are built, since it writes into their widgets and looks up
    // the labels by object name.
    Localize();
    styleLabel->setText(GetUIString(sCalendar));
}

TfmDate::~TfmDate() = default;

void TfmDate::buildGroup(int number, QWidget* page)
{
    Group& g = group(number);
    const QString suffix = QString::fromLatin1(kGroupNames[number - 1]);
    g.captionKey = kGroupCaptions[number - 1];
    g.box = new QGroupBox(page);
    g.box->setObjectName(QString::fromLatin1(kBoxNames[number - 1]));
    page->layout()->addWidget(g.box);

    auto* grid = new QGridLayout(g.box);
    g.accuracyButton = new QToolButton(g.box);
    g.accuracyButton->setObjectName(g.box->objectName() + QStringLiteral("Button0"));
    g.accuracyButton->setIcon(
        QIcon::fromTheme(QStringLiteral("view-more-symbolic"), style()->standardIcon(QStyle::SP_ArrowDown)));
    g.calendarButton = new QToolButton(g.box);
    g.calendarButton->setObjectName(g.box->objectName() + QStringLiteral("Button1"));
    g.calendarButton->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                               style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    header->addWidget(g.accuracyButton);
    header->addWidget(g.calendarButton);
    grid->addLayout(header, 0, 0, 1, 3);

    g.day = new QLineEdit(g.box);
    g.day->setObjectName(QStringLiteral("edDay") + suffix);
    g.day->setValidator(dayValidator31_);
    g.month = new QComboBox(g.box);
    g.month->setObjectName(QStringLiteral("edMonth") + suffix);
    g.month->setItemDelegate(new MonthDelegate(g.month));
    g.month->setMaxVisibleItems(13);
    // Thirteen rows are added empty: row 0 stays blank and Localize fills rows 1 to 12 with month
    // names.
    for (int m = 0; m <= 12; ++m)
        g.month->addItem(QString());
    g.year = new QLineEdit(g.box);
    g.year->setObjectName(QStringLiteral("edYear") + suffix);
    // Takes two digits, or four starting with 1, 2 or 3: "53" and "1653" match, "165" is only a
    // step towards four digits, and "653" cannot be typed.
    g.year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("([123][0-9])?[0-9][0-9]")), g.year));
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(g.box);
        label->setObjectName(QStringLiteral("lbl%1_%2").arg(suffix).arg(i));
        grid->addWidget(label, 1, i);
    }
    grid->addWidget(g.day, 2, 0);
    grid->addWidget(g.month, 2, 1);
    grid->addWidget(g.year, 2, 2);
    grid->setColumnStretch(1, 1);

    g.menu = new QMenu(this);
    g.menu->setObjectName(QString::fromLatin1(kMenuNames[number - 1]));
    g.actions = new QActionGroup(g.menu);
    g.actions->setExclusive(true);
    for (int q = 1; q <= 6; ++q) {
        QAction* a = g.menu->addAction(QString());
        a->setObjectName(QStringLiteral("bnD%1_%2").arg(suffix).arg(q));
        // The qualifier value travels with the action so that chooseQualifier can find the entry
        // to check when the value comes from a record.
        a->setData(q);
        a->setCheckable(true);
        a->setChecked(q == 1);
        g.actions->addAction(a);
        // triggered fires on the user's choice and not on setChecked, so chooseQualifier can check
        // an action without calling itself again.
        connect(a, &QAction::triggered, this, [this, number, q] { chooseQualifier(number, q); });
    }
    connect(g.accuracyButton, &QToolButton::clicked, this,
            [this, number] { group(number).menu->popup(QCursor::pos()); });
    connect(g.calendarButton, &QToolButton::clicked, this, [this, number] { calendarClick(number); });
    connect(g.month, &QComboBox::currentIndexChanged, this, [this, number] { monthChanged(number); });
}

void TfmDate::Localize()
{
    setWindowTitle(GetUIString(sEditotDate));
    // Refilling the list puts the choice back to the first entry, Gregorian, so this has to run
    // before load sets the record's calendar.
    cbDateStyle->clear();
    cbDateStyle->addItem(GetUIString(sGregorian));
    cbDateStyle->addItem(GetUIString(sJulian));
    bnDate->setText(GetUIString(sDate));
    bnDiap->setText(GetUIString(sRange));
    bnPeriod->setText(GetUIString(sPeriod));
    bnCancel->setText(GetUIString(sCancel));
    for (int n = 1; n <= 5; ++n) {
        Group& g = group(n);
        g.box->setTitle(groupCaption(n));
        g.accuracyButton->setToolTip(GetUIString(sSelectAccu));
        g.calendarButton->setToolTip(GetUIString(sDisplayCalendar));
        const LocRes labels[] = {sDay, sMonth, sYear};
        const QString suffix = QString::fromLatin1(kGroupNames[n - 1]);
        for (int i = 0; i < 3; ++i)
            g.box->findChild<QLabel*>(QStringLiteral("lbl%1_%2").arg(suffix).arg(i))->setText(GetUIString(labels[i]));
        const auto actions = g.actions->actions();
        // The actions come back in the order they were added, so index q belongs to qualifier q +
        // 1.
        for (int q = 0; q < actions.size(); ++q)
            actions[q]->setText(GetUIString(kQualifierKeys[q]));
        for (int m = 1; m <= 12; ++m)
            g.month->setItemText(m, GetUIString(kMonthKeys[m - 1]));
    }
}

QString TfmDate::groupCaption(int number) const
{
    const Group& g = group(number);
    const QString base = GetUIString(static_cast<LocRes>(g.captionKey));
    // "Exactly" is the ordinary case and adds nothing to the title; qualifier 2 on group 2 puts
    // the text of sAboutD in brackets after the group's caption.
    if (g.qualifier <= 1 || g.qualifier > 6)
        return base;
    return QStringLiteral("%1 (%2)").arg(base, GetUIString(kQualifierKeys[g.qualifier - 1]));
}

bool TfmDate::julian() const
{
    return cbDateStyle->currentIndex() == 1;
}

int TfmDate::kind() const
{
    const int id = kindButtons_->checkedId();
    // checkedId() is -1 when no button is checked; that counts as a single date.
    return id < 1 ? 1 : id;
}

// Keeps the checked button and the visible page in step, for a user's click as well as for calls
// from load. A kind outside 1 to 3 changes nothing, so such a default leaves the current page.
void TfmDate::bnDateClick(int kind)
{
    if (kind < 1 || kind > 3)
        return;
    kindButtons_->button(kind)->setChecked(true);
    lcDateGroup4->setCurrentIndex(kind - 1);
}

void TfmDate::chooseQualifier(int number, int qualifier)
{
    Group& g = group(number);
    g.qualifier = qualifier;
    for (QAction* a : g.actions->actions())
        if (a->data().toInt() == qualifier)
            a->setChecked(true);
    g.box->setTitle(groupCaption(number));
}

void TfmDate::monthChanged(int number)
{
    Group& g = group(number);
    // The new validator limits further typing but does not alter text already there: a 31 entered
    // before choosing February stays until FormCloseQuery looks at it.
    g.day->setValidator(g.month->currentIndex() == 2 ? dayValidator29_ : dayValidator31_);
}

void TfmDate::setMonth(int number, int month)
{
    // A month outside 1 to 12, such as -1 for unknown, selects the blank row 0.
    group(number).month->setCurrentIndex(month >= 1 && month <= 12 ? month : 0);
}

// Reverses readGroup: -1 empties a field or selects no month. A qualifier outside 1 to 6, such as
// the -1 that writeBack stores for an unused second date, is shown as 1.
void TfmDate::fillGroup(int number, int qualifier, int day, int month, int year)
{
    chooseQualifier(number, qualifier >= 1 && qualifier <= 6 ? qualifier : 1);
    Group& g = group(number);
    g.day->setText(day == -1 ? QString() : QString::number(day));
    setMonth(number, month);
    g.year->setText(year == -1 ? QString() : QString::number(year));
}

void TfmDate::load(const TDateStruct& rec, bool noPeriod, int defaultKind)
{
    // Only the button is disabled; a record that already holds a period still opens on the period
    // page.
    bnPeriod->setEnabled(!noPeriod);
    cbDateStyle->setCurrentIndex(rec.STYLE_ID == 1 ? 1 : 0);
    switch (rec.TYPE_ID) {
    case 0:
        bnDateClick(1);
        break;
    case 1:
        bnDateClick(1);
        fillGroup(1, rec.TYPE_D1, rec.D1, rec.M1, rec.Y1);
        break;
    case 2:
    case 3: {
        // TYPE_ID 2 fills groups 2 and 3, TYPE_ID 3 fills groups 4 and 5.
        const int first = rec.TYPE_ID == 2 ? 2 : 4;
        bnDateClick(rec.TYPE_ID);
        fillGroup(first, rec.TYPE_D1, rec.D1, rec.M1, rec.Y1);
        fillGroup(first + 1, rec.TYPE_D2, rec.D2, rec.M2, rec.Y2);
        break;
    }
    default:
        break;
    }
    // The default kind is for a record with no text at all. It comes last so that it overrides the
    // page chosen from TYPE_ID above.
    if (rec.DATE_STR.isEmpty() && rec.TypedText.isEmpty())
        bnDateClick(defaultKind);
}

void TfmDate::readGroup(int number, int& day, int& month, int& year) const
{
    const Group& g = group(number);
    day = fieldNumber(g.day);
    month = g.month->currentIndex() >= 1 ? g.month->currentIndex() : -1;
    year = fieldNumber(g.year);
}

// Checks the groups of the visible page only, so leftovers on the other pages cannot block OK. The
// first impossible date is reported, its day field gets the focus, and false keeps the dialog
// open.
bool TfmDate::FormCloseQuery()
{
    const int k = kind();
    const std::vector<int> checked = k == 1 ? std::vector<int>{1} : k == 2 ? std::vector<int>{2, 3}
                                                                           : std::vector<int>{4, 5};
    for (int number : checked) {
        const Group& g = group(number);
        // A date with a blank part is legitimate and cannot be tested as a day: a year alone
        // passes, while 31 April 1900 goes on to the check below.
        if (g.month->currentIndex() < 1 || g.day->text().isEmpty() || g.year->text().isEmpty())
            continue;
        int d, m, y;
        readGroup(number, d, m, y);
        // Each date in its own calendar: 29 February 1900 is a Julian date.
        if (isCalendarDate(y, m, d, julian() ? 1 : 0))
            continue;
        ui::messageBox(GetUIString(sInvalidDate), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, this);
        g.day->setFocus();
        return false;
    }
    return true;
}

void TfmDate::accept()
{
    // OK ends here and can be refused; Cancel goes to reject and closes without the check.
    if (FormCloseQuery())
        QDialog::accept();
}

void TfmDate::writeBack(TDateStruct& rec) const
{
    // Typed text takes precedence over the numbers, so leaving it would let the old input override
    // what is written below.
    rec.TypedText.clear();
    rec.STYLE_ID = cbDateStyle->currentIndex() == 1 ? 1 : 0;
    const int k = kind();
    rec.TYPE_ID = k;
    // Only the visible page is read; values left in the groups of the other kinds are dropped.
    const int first = k == 1 ? 1 : k == 2 ? 2 : 4;
    rec.TYPE_D1 = group(first).qualifier;
    readGroup(first, rec.D1, rec.M1, rec.Y1);
    if (k == 1) {
        // A single date marks its whole second half, the qualifier included, as unknown.
        rec.TYPE_D2 = rec.D2 = rec.M2 = rec.Y2 = -1;
    } else {
        rec.TYPE_D2 = group(first + 1).qualifier;
        readGroup(first + 1, rec.D2, rec.M2, rec.Y2);
    }
    // The numbers must all be in place by now because the text is built from them, while
    // rec.DATE_STR still holds the previous text that the dual-year step needs.
    const MainState& st = mainState();
    // A dual year the date was typed with ("1652/53") stays while its year does.
    rec.DATE_STR = keepDualYears(storedDateText(rec, st.fDateFormat, st.fJulianDate, st.fDateStrFormat, currentDateWords()),
                                 rec.DATE_STR, rec.Y1, k == 1 ? -1 : rec.Y2);
}

// Gives the picker a full day to start from by filling blanks: the year from today, month and day
// with 1. A lone 1900 becomes 1 January 1900, and an entirely blank group gives today. The result
// is empty when the parts name no day in the chosen calendar.
std::optional<QDate> TfmDate::GetFieldsDate(int number) const
{
    int d, m, y;
    readGroup(number, d, m, y);
    d = d < 0 ? 0 : d;
    m = m < 0 ? 0 : m;
    y = y < 0 ? 0 : y;
    const QDate today = dateClockToday();
    if (d == 0 && m == 0 && y == 0)
        return today;
    // A Julian date is the day it names in the Julian calendar (29 February 1900 exists there).
    return calendarDate(y == 0 ? today.year() : y, m == 0 ? 1 : m, d == 0 ? 1 : d, julian() ? 1 : 0);
}

void TfmDate::calendarClick(int number)
{
    const bool range = number > 1;
    // Either button of a pair opens the picker for the whole span: group 3 and group 2 both start
    // from group 2.
    const int first = number == 1 ? 1 : number <= 3 ? 2 : 4;
    std::optional<QDate> d1 = GetFieldsDate(first);
    // For a single date the second value copies the first, so the test below covers both cases.
    std::optional<QDate> d2 = range ? GetFieldsDate(first + 1) : d1;
    if (!d1 || !d2) {
        // An impossible date in the fields: say so instead of opening the picker.
        ui::messageBox(GetUIString(sInvalidDate), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, this);
        group(!d1 ? first : first + 1).day->setFocus();
        return;
    }
    QDate a = *d1;
    QDate b = *d2;
    if (!ShowCalendar(range, a, b, this, julian()))
        return;
    // The picked day is split in the chosen calendar, not always the Gregorian one: Gregorian 14
    // March 1900 is written as 1 March 1900 under Julian.
    const QCalendar calendar(julian() ? QCalendar::System::Julian : QCalendar::System::Gregorian);
    auto put = [this, &calendar](int n, const QDate& date) {
        const QCalendar::YearMonthDay parts = calendar.partsFromDate(date);
        group(n).day->setText(QString::number(parts.day));
        setMonth(n, parts.month);
        group(n).year->setText(QString::number(parts.year));
    };
    put(first, a);
    // The picker returns the span in order, so the earlier day lands in the first group even if
    // the fields held them reversed. The qualifiers stay as they were.
    if (range)
        put(first + 1, b);
}

void TfmDate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyMainFont(this);
    // The focus goes to the first day field of the visible page, which load has already chosen by
    // the time the dialog is shown.
    const int first = kind() == 1 ? 1 : kind() == 2 ? 2 : 4;
    group(first).day->setFocus();
}

bool EditDate(bool noPeriod, int defaultKind, TDateStruct& rec, QWidget* parent)
{
    // Comes before both the hook and load, so each of them starts from a record whose typed text
    // has been dealt with.
    ParseDateText(rec);
    if (editDateHook())
        return editDateHook()(noPeriod, defaultKind, rec);
    TfmDate dialog(parent);
    dialog.load(rec, noPeriod, defaultKind);
    // writeBack runs only after OK, so nothing from the fields reaches the record on Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.writeBack(rec);
    return true;
}

void setEditDateHook(std::function<bool(bool, int, TDateStruct&)> hook)
{
    // An empty function tests as false in EditDate, so setting one brings the real dialog back.
    editDateHook() = std::move(hook);
}

} // namespace kl
