/*
 * Exercises the date dialog, the calendar picker and the date edit field by calling their methods
 * and setting their widgets directly, mostly without running a modal loop. A record goes in
 * through load, the widgets are filled, FormCloseQuery checks the dates, and writeBack puts the
 * parts and the composed text into a record. Hooks stand in for the modal dialog and picker, and
 * ScriptedDialogs supplies the answers to message boxes. The tests share the global mainState(),
 * the hooks and the date clock, so one fixture, under three alias names, sets the date options
 * before a test and restores them afterwards.
 */
#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/DateClock.h"
#include "common/dates/DateParse.h"
#include "common/dates/TcxDateEditM.h"
#include "common/dates/TfmCalendar.h"
#include "common/dates/TfmDate.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QCalendar>
#include <QCalendarWidget>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The date settings a test needs, restored afterwards.
class DateSettings : public ::testing::Test {
protected:
    // The state is copied before anything is changed, so TearDown can put the whole of it back.
    // The expected texts rely on these values: with fDateFormat 0 a date reads 05.03.1900. A test
    // that wants another format sets it after this has run.
    void SetUp() override
    {
        saved_ = mainState();
        mainState().fDateFormat = 0;
        mainState().fJulianDate = 0;
        mainState().fDateStrFormat = 0;
        mainState().AutoSepar = true;
    }
    void TearDown() override
    {
        // Assigning the whole state back lets a test change any setting without tidying up. The
        // hooks have to go as well: several of the lambdas capture locals of a test body by
        // reference, and those are gone once the body ends.
        mainState() = saved_;
        setEditDateHook({});
        setShowCalendarHook({});
        setDateClock(std::nullopt);
    }

private:
    MainState saved_;
};

using DateDialog = DateSettings;

// Groups are numbered across the three pages: 1 is the single date, 2 and 3 the "between" pair, 4
// and 5 the period. Month 0 means none chosen, 1 to 12 a month. The texts are set by setText,
// which a validator does not stop, so tests can enter dates such as 31 April or the year 0. The
// month goes through setMonth because that also adjusts the limit on the day.
void fill(TfmDate& dlg, int group, const QString& day, int month, const QString& year)
{
    dlg.group(group).day->setText(day);
    dlg.setMonth(group, month);
    dlg.group(group).year->setText(year);
}

TEST_F(DateDialog, EmptyRecordWithDefaultPeriod)
{
    TfmDate dlg;
    TDateStruct rec;
    dlg.load(rec, false, 3);
    // The page index is the kind less one, so kind 3, the period, is index 2.
    EXPECT_EQ(dlg.lcDateGroup4->currentIndex(), 2);
    EXPECT_TRUE(dlg.bnPeriod->isChecked());
    ASSERT_TRUE(dlg.FormCloseQuery());
    // The key is set after load, so the 17 found below shows that writeBack leaves the key of the
    // record it is given alone.
    rec.DATE_ID = 17;
    dlg.writeBack(rec);
    EXPECT_EQ(rec.DATE_ID, 17);
    EXPECT_EQ(rec.TYPE_ID, 3);
    EXPECT_EQ(rec.TYPE_D1, 0);
    EXPECT_EQ(rec.TYPE_D2, 0);
    // Empty fields are stored as -1, meaning unknown, and the composed text shows a wholly unknown
    // date as "?".
    for (int part : {rec.D1, rec.M1, rec.Y1, rec.D2, rec.M2, rec.Y2})
        EXPECT_EQ(part, -1);
    EXPECT_EQ(rec.DATE_STR, QStringLiteral("From ? to ?"));
}

TEST_F(DateDialog, ImpossibleDateIsRefusedAndTheDialogStays)
{
    ui::ScriptedDialogs scripted;
    scripted.answer(ui::Button::Ok);
    TfmDate dlg;
    TDateStruct rec;
    dlg.load(rec, false, 1);
    // 1900 divides by 100 but not by 400, so it is no leap year in the Gregorian calendar, which
    // is style 0.
    fill(dlg, 1, QStringLiteral("29"), 2, QStringLiteral("1900"));
    // The dialog must be on screen before accept is called, otherwise the isVisible check below
    // could not tell a refusal from a dialog that was never shown.
    dlg.show();
    dlg.accept();
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, QStringLiteral("Invalid date format"));
    EXPECT_EQ(scripted.asked()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(scripted.asked()[0].icon, ui::Icon::Error);
    EXPECT_TRUE(dlg.isVisible());
    // A QDialog result starts at 0 and becomes 1 on acceptance, so 0 means that accept stopped at
    // the check.
    EXPECT_EQ(dlg.result(), 0);
    // Entering dates does not touch the caller's record; the values reach a record through
    // writeBack.
    EXPECT_EQ(rec, TDateStruct{});

    // The second date of a range is checked too; dates with an empty part never are.
    scripted.answer(ui::Button::Ok);
    // Switches to the page of kind 2, whose dates are groups 2 and 3. The 29 February left in
    // group 1 no longer counts, as the passing check further down shows.
    dlg.bnDateClick(2);
    fill(dlg, 2, QStringLiteral("1"), 1, QStringLiteral("1900"));
    fill(dlg, 3, QStringLiteral("31"), 4, QStringLiteral("1910"));
    EXPECT_FALSE(dlg.FormCloseQuery());
    // Clearing the day makes the second date partial. April 1910 without a day cannot be
    // impossible, so the same month and year now pass.
    fill(dlg, 3, QString(), 4, QStringLiteral("1910"));
    EXPECT_TRUE(dlg.FormCloseQuery());
    // The year 0 is a filled part, not an empty one, so this date is checked. Neither calendar has
    // a year 0: 1 BC is followed by AD 1.
    fill(dlg, 3, QStringLiteral("1"), 4, QStringLiteral("0"));
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(dlg.FormCloseQuery());
    dlg.hide();
}

// Each date is checked in the calendar the dialog has chosen.
TEST_F(DateDialog, JulianDatesAreCheckedByJulianRules)
{
    ui::ScriptedDialogs scripted;
    TfmDate dlg;
    TDateStruct rec;
    dlg.load(rec, false, 1);
    dlg.cbDateStyle->setCurrentIndex(1);
    // Every fourth year is a leap year in the Julian calendar, 1900 included.
    fill(dlg, 1, QStringLiteral("29"), 2, QStringLiteral("1900"));
    EXPECT_TRUE(dlg.FormCloseQuery());
    dlg.writeBack(rec);
    EXPECT_EQ(rec.STYLE_ID, 1);
    // The parts are stored as entered, in the calendar named by STYLE_ID. Converted to Gregorian
    // this day would be 13 March 1900.
    EXPECT_EQ(rec.D1, 29);
    EXPECT_EQ(rec.M1, 2);
    EXPECT_TRUE(scripted.asked().empty());

    // 29 February 1901 exists in neither; 1900 only in the Julian calendar.
    scripted.answer(ui::Button::Ok);
    fill(dlg, 1, QStringLiteral("29"), 2, QStringLiteral("1901"));
    EXPECT_FALSE(dlg.FormCloseQuery());
    scripted.answer(ui::Button::Ok);
    // The check uses the style selected at the time it runs, so the date accepted at the start of
    // the test is refused once the style is Gregorian.
    dlg.cbDateStyle->setCurrentIndex(0);
    fill(dlg, 1, QStringLiteral("29"), 2, QStringLiteral("1900"));
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(scripted.asked().size(), 2u);
}

// The validator limits the day by the month and not by the year. 29 February 1900 can therefore be
// typed, and it takes FormCloseQuery to refuse it.
TEST_F(DateDialog, FebruaryCapsTheDayAt29)
{
    TfmDate dlg;
    auto* day = dlg.group(1).day;
    // The validator is fetched from the field on each call, so the checks still hold if setMonth
    // installs a new one. validate takes its text and position by non-const reference, hence the
    // local variables.
    auto valid = [day](const char* text) {
        QString s = QString::fromLatin1(text);
        int pos = 0;
        return day->validator()->validate(s, pos) == QValidator::Acceptable;
    };
    EXPECT_TRUE(valid("31"));
    dlg.setMonth(1, 2);
    EXPECT_TRUE(valid("29"));
    EXPECT_FALSE(valid("30"));
    dlg.setMonth(1, 3);
    EXPECT_TRUE(valid("31"));
    EXPECT_FALSE(valid("32"));
    EXPECT_FALSE(valid("0"));

    auto* year = dlg.group(1).year;
    // "19" is accepted because an incomplete year is a legal entry; the composed text then simply
    // shows 19. The upper limit is 3999.
    for (const char* text : {"19", "1900", "2024", "3999"}) {
        QString s = QString::fromLatin1(text);
        int pos = 0;
        EXPECT_EQ(year->validator()->validate(s, pos), QValidator::Acceptable) << text;
    }
    QString bad = QStringLiteral("4000");
    int pos = 0;
    // The test asks for "not Acceptable" rather than Invalid, since a validator may also report
    // text it refuses as Intermediate.
    EXPECT_NE(year->validator()->validate(bad, pos), QValidator::Acceptable);
}

TEST_F(DateDialog, TypedTextIsParsedEvenWhenCancelled)
{
    TDateStruct seen;
    // The hook takes the place of the modal dialog inside EditDate. By the time it runs the typed
    // text has already been split into parts, which is why the year field shows 1900 while day and
    // month are empty.
    setEditDateHook([&seen](bool, int, TDateStruct& rec) {
        TfmDate dlg;
        dlg.load(rec, false, 1);
        EXPECT_EQ(dlg.group(1).year->text(), QStringLiteral("1900"));
        EXPECT_TRUE(dlg.group(1).day->text().isEmpty());
        EXPECT_EQ(dlg.group(1).month->currentIndex(), 0);
        EXPECT_EQ(dlg.group(1).qualifier, 1);
        seen = rec;
        return false; // Cancel
    });
    TDateStruct rec;
    rec.DATE_ID = 5;
    rec.TypedText = QStringLiteral("1900");
    EXPECT_FALSE(EditDate(false, 1, rec));
    EXPECT_EQ(rec.Y1, 1900);
    EXPECT_EQ(rec.TYPE_D1, 1);
    EXPECT_EQ(rec.TYPE_ID, 1);
    EXPECT_EQ(rec.DATE_ID, 5);
    // The copy was taken just before the hook returned false, so equality means that cancelling
    // neither undid the parse nor changed anything else in the record.
    EXPECT_EQ(seen, rec);
}

TEST_F(DateDialog, ComposedTexts)
{
    // Each row gives the three text settings, the calendar style, the kind, the qualifier of the
    // first date, the entered parts of both dates and the text expected from them.
    struct Case {
        int julianMode, qualifierStyle, format;
        int style;
        int kind;
        int q1;
        const char* d1;
        int m1;
        const char* y1;
        const char* d2;
        int m2;
        const char* y2;
        const char* expected;
    };
    // In the first three rows 1 January 1900 Julian is 13 January Gregorian, twelve days later.
    // Mode 0 puts the Gregorian day first with the Julian one in brackets, mode 1 swaps them, and
    // mode 2 writes the Julian date followed by JC. With a year alone the JC is left out, but a
    // month without a day gets it. Qualifier 2 comes out as "(about)" after the date or "about"
    // before it, depending on fDateStrFormat.
    const Case cases[] = {
        {0, 0, 0, 1, 1, 1, "1", 1, "1900", "", 0, "", "13(01).01.1900"},
        {1, 0, 0, 1, 1, 1, "1", 1, "1900", "", 0, "", "01(13).01.1900"},
        {2, 0, 0, 1, 1, 1, "1", 1, "1900", "", 0, "", "01.01.1900 JC"},
        {2, 0, 0, 1, 1, 1, "", 0, "1900", "", 0, "", "1900"},
        {2, 0, 0, 1, 1, 1, "", 5, "1900", "", 0, "", "?.05.1900 JC"},
        {0, 0, 0, 0, 2, 1, "", 0, "1900", "10", 5, "1910", "Between 1900 and 10.05.1910"},
        {0, 0, 0, 0, 1, 2, "5", 3, "1900", "", 0, "", "05.03.1900 (about)"},
        {0, 1, 0, 0, 1, 2, "5", 3, "1900", "", 0, "", "about 05.03.1900"},
        {0, 0, 4, 0, 1, 1, "5", 3, "1900", "", 0, "", "1900-03-05"},
        {0, 0, 0, 0, 3, 1, "", 0, "1900", "", 0, "", "From 1900 to ?"},
        {0, 0, 0, 0, 1, 1, "", 0, "19", "", 0, "", "19"},
        {0, 0, 0, 0, 1, 1, "", 0, "", "", 0, "", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        mainState().fJulianDate = c.julianMode;
        mainState().fDateStrFormat = c.qualifierStyle;
        mainState().fDateFormat = c.format;
        TfmDate dlg;
        dlg.load(TDateStruct{}, false, c.kind);
        dlg.cbDateStyle->setCurrentIndex(c.style);
        // First group of the page for this kind: 1 gives group 1, 2 gives group 2, and 3 gives
        // group 4.
        const int first = c.kind == 1 ? 1 : c.kind == 2 ? 2 : 4;
        if (c.q1 != 1)
            dlg.chooseQualifier(first, c.q1);
        fill(dlg, first, QString::fromLatin1(c.d1), c.m1, QString::fromLatin1(c.y1));
        if (c.kind > 1)
            fill(dlg, first + 1, QString::fromLatin1(c.d2), c.m2, QString::fromLatin1(c.y2));
        ASSERT_TRUE(dlg.FormCloseQuery());
        TDateStruct rec;
        // Leftover typed text must be cleared by writeBack; the record now holds the dialog's
        // date, and the old text would contradict it.
        rec.TypedText = QStringLiteral("old");
        dlg.writeBack(rec);
        EXPECT_EQ(rec.DATE_STR, QString::fromLatin1(c.expected));
        EXPECT_TRUE(rec.TypedText.isEmpty());
        EXPECT_EQ(rec.STYLE_ID, c.style);
        EXPECT_EQ(rec.TYPE_ID, c.kind);
    }
}

// A date typed with a dual year keeps it through the dialog while its year
// stays; a year changed in the dialog is written plainly.
TEST_F(DateDialog, ADualYearTypedStaysWhileItsYearDoes)
{
    struct Case {
        int format;
        const char* typed;
        const char* newYear; // typed into the first date's year field; nullptr: none
        const char* text;
    };
    const Case cases[] = {
        {0, "21.01.1652/53", nullptr, "21.01.1652/53"},
        {4, "21.01.1652/53", nullptr, "1652/53-01-21"},
        {0, "between 1652/53 and 1660/61", nullptr, "Between 1652/53 and 1660/61"},
        {0, "21.01.1652/53", "1660", "21.01.1660"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The typed texts are day first, so they are parsed under format 0. The format of the row
        // is set afterwards and affects just the composing: 21.01.1652/53 comes out under format 4
        // as 1652/53-01-21.
        mainState().fDateFormat = 0;
        TDateStruct rec;
        rec.TypedText = QString::fromLatin1(c.typed);
        ParseDateText(rec);
        mainState().fDateFormat = c.format;
        TfmDate dlg;
        dlg.load(rec, false, 1);
        // Parsing 1652/53 stores the later year, 1653. Replacing the year by 1660 must drop the
        // "/53" along with it, giving 21.01.1660.
        if (c.newYear)
            dlg.group(1).year->setText(QString::fromLatin1(c.newYear));
        dlg.writeBack(rec);
        EXPECT_EQ(rec.DATE_STR, QString::fromLatin1(c.text));
    }
}

TEST_F(DateDialog, LoadsEachKindOnItsPage)
{
    TDateStruct rec;
    rec.TYPE_ID = 3;
    rec.STYLE_ID = 1;
    rec.TYPE_D1 = 4;
    rec.Y1 = 1900;
    rec.M1 = rec.D1 = -1;
    rec.TYPE_D2 = 9; // outside 1..6: shown and stored as "exactly"
    rec.D2 = 2;
    rec.M2 = 3;
    rec.Y2 = 1910;
    rec.DATE_STR = QStringLiteral("Start 1900 (after) end 02.03.1910");
    TfmDate dlg;
    // The record's own kind, 3, wins over the default kind 1 passed here. The first flag disables
    // the period button, yet an existing period still opens on its page with that button checked.
    dlg.load(rec, true, 1);
    EXPECT_EQ(dlg.lcDateGroup4->currentIndex(), 2);
    EXPECT_TRUE(dlg.bnPeriod->isChecked());
    EXPECT_FALSE(dlg.bnPeriod->isEnabled());
    EXPECT_EQ(dlg.cbDateStyle->currentIndex(), 1);
    EXPECT_EQ(dlg.group(4).qualifier, 4);
    // The title carries the qualifier in brackets, except for "exactly". The second title is
    // therefore plain "end", the out-of-range 9 having become 1.
    EXPECT_EQ(dlg.group(4).box->title(), QStringLiteral("Start (after)"));
    EXPECT_EQ(dlg.group(5).box->title(), QStringLiteral("end"));
    EXPECT_EQ(dlg.group(5).day->text(), QStringLiteral("2"));
    // Index 0 of the month list is the blank entry, so the index equals the month number.
    EXPECT_EQ(dlg.group(5).month->currentIndex(), 3);
    EXPECT_EQ(dlg.group(5).month->currentText(), QStringLiteral("march"));

    // A fresh record is used so that the values checked below come from the dialog and not from
    // the record it was loaded with.
    TDateStruct out;
    dlg.writeBack(out);
    EXPECT_EQ(out.TYPE_ID, 3);
    EXPECT_EQ(out.TYPE_D1, 4);
    EXPECT_EQ(out.TYPE_D2, 1);
    EXPECT_EQ(out.Y1, 1900);
    EXPECT_EQ(out.M1, -1);
    EXPECT_EQ(out.D2, 2);

    // A text-less record opens on the default kind's page.
    TfmDate empty;
    empty.load(TDateStruct{}, false, 2);
    EXPECT_EQ(empty.lcDateGroup4->currentIndex(), 1);
    EXPECT_TRUE(empty.bnDiap->isChecked());
}

TEST_F(DateDialog, CalendarButtonOpensThePickerOnTheFieldsDates)
{
    // The clock is fixed because a date with empty fields opens the picker on today; otherwise the
    // expected second date would change from day to day.
    setDateClock(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    bool rangeAsked = false;
    QDate firstAsked, secondAsked;
    // The dates are passed by reference both ways: the hook notes what the dialog proposes, then
    // overwrites them with the picked days and returns true for OK.
    setShowCalendarHook([&](bool range, QDate& first, QDate& second) {
        rangeAsked = range;
        firstAsked = first;
        secondAsked = second;
        first = QDate(1900, 3, 7);
        second = QDate(1901, 2, 1);
        return true;
    });
    TfmDate dlg;
    dlg.load(TDateStruct{}, false, 2);
    // The day is missing, so the picker is offered the first of the month, 1 May 1899.
    fill(dlg, 2, QString(), 5, QStringLiteral("1899"));
    // The button of the second date is clicked, yet the picker is asked for a range and both
    // groups are filled from its answer.
    dlg.calendarClick(3);
    EXPECT_TRUE(rangeAsked);
    EXPECT_EQ(firstAsked, QDate(1899, 5, 1));
    EXPECT_EQ(secondAsked, QDate(2024, 6, 15));
    EXPECT_EQ(dlg.group(2).day->text(), QStringLiteral("7"));
    EXPECT_EQ(dlg.group(2).month->currentIndex(), 3);
    EXPECT_EQ(dlg.group(3).year->text(), QStringLiteral("1901"));
    EXPECT_EQ(dlg.group(3).month->currentIndex(), 2);

    // An impossible date in the fields: an error, the day field, no picker.
    ui::ScriptedDialogs scripted;
    scripted.answer(ui::Button::Ok);
    rangeAsked = false;
    // Cleared so that a valid date here afterwards could come from nothing but a call of the hook.
    firstAsked = QDate();
    dlg.bnDateClick(1);
    fill(dlg, 1, QStringLiteral("31"), 4, QStringLiteral("1900"));
    dlg.show();
    dlg.calendarClick(1);
    EXPECT_FALSE(firstAsked.isValid());
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, QStringLiteral("Invalid date format"));
    EXPECT_EQ(scripted.asked()[0].caption, QStringLiteral("Error"));
    // The application has no focus widget while its windows are inactive, as can happen on a test
    // machine. The dialog's own focus widget is accepted too, since it is remembered without
    // activation.
    EXPECT_EQ(QApplication::focusWidget() == dlg.group(1).day || dlg.focusWidget() == dlg.group(1).day, true);
    dlg.hide();
}

TEST_F(DateDialog, CalendarButtonKeepsJulianLeapDays)
{
    // 29 February of 1700, 1800 and 1900 exist only in the Julian calendar: the
    // picker opens on that day and a day picked there comes back in Julian terms.
    QDate asked;
    // The hook answers with the next day. After 29 February Julian comes 1 March, which the fields
    // must show; a Gregorian reading for 1900 would give 14 March.
    setShowCalendarHook([&](bool, QDate& first, QDate&) {
        asked = first;
        first = first.addDays(1);
        return true;
    });
    const QCalendar julian(QCalendar::System::Julian);
    for (int year : {1700, 1800, 1900}) {
        TfmDate dlg;
        dlg.load(TDateStruct{}, false, 1);
        dlg.cbDateStyle->setCurrentIndex(1);
        fill(dlg, 1, QStringLiteral("29"), 2, QString::number(year));
        asked = QDate();
        dlg.calendarClick(1);
        // A QDate holds a day independent of any calendar, so a date built from Julian parts can
        // be compared directly with the one the picker received.
        EXPECT_EQ(asked, julian.dateFromParts(year, 2, 29)) << year;
        EXPECT_EQ(dlg.group(1).day->text(), QStringLiteral("1")) << year;
        EXPECT_EQ(dlg.group(1).month->currentIndex(), 3) << year;
        EXPECT_EQ(dlg.group(1).year->text(), QString::number(year)) << year;
    }
    // In the Gregorian style the same day is refused before the picker opens.
    ui::ScriptedDialogs scripted;
    scripted.answer(ui::Button::Ok);
    TfmDate dlg;
    dlg.load(TDateStruct{}, false, 1);
    dlg.cbDateStyle->setCurrentIndex(0);
    fill(dlg, 1, QStringLiteral("29"), 2, QStringLiteral("1900"));
    asked = QDate();
    dlg.calendarClick(1);
    EXPECT_FALSE(asked.isValid());
    EXPECT_EQ(scripted.asked().size(), 1u);
}

using CalendarPicker = DateSettings;

TEST_F(CalendarPicker, DoubleClickReturnsTheDay)
{
    TfmCalendar fm;
    fm.setup(false, QDate(1900, 3, 5), QDate());
    EXPECT_EQ(fm.MonthCalendar->selectedDate(), QDate(1900, 3, 5));
    // The signal is emitted by hand in place of a real double click. The picker must accept itself
    // and return the day carried by the signal, not the 5 March it was opened on.
    Q_EMIT fm.MonthCalendar->activated(QDate(1900, 3, 7));
    EXPECT_EQ(fm.result(), QDialog::Accepted);
    EXPECT_EQ(fm.first(), QDate(1900, 3, 7));
    EXPECT_EQ(fm.MonthCalendar->minimumDate(), QDate(1, 1, 1));
    EXPECT_EQ(fm.MonthCalendar->maximumDate(), QDate(9999, 12, 31));
}

TEST_F(CalendarPicker, SpansAreNormalised)
{
    TfmCalendar fm;
    // The span is given back to front, and first and last must come out in order.
    fm.setup(true, QDate(1910, 5, 1), QDate(1900, 1, 1));
    EXPECT_EQ(fm.first(), QDate(1900, 1, 1));
    EXPECT_EQ(fm.last(), QDate(1910, 5, 1));
    fm.clickDay(QDate(1905, 6, 1), false);
    // The plain click on 1 June starts a new span and the Shift click extends it. The second day
    // lies earlier, so the two change places: 20 May to 1 June.
    fm.clickDay(QDate(1905, 5, 20), true);
    EXPECT_EQ(fm.first(), QDate(1905, 5, 20));
    EXPECT_EQ(fm.last(), QDate(1905, 6, 1));
    // Single mode ignores Shift.
    TfmCalendar one;
    one.setup(false, QDate(1900, 1, 1), QDate(1950, 1, 1));
    one.clickDay(QDate(1900, 1, 9), true);
    EXPECT_EQ(one.first(), QDate(1900, 1, 9));
    EXPECT_EQ(one.last(), QDate(1900, 1, 9));
}

TEST_F(CalendarPicker, CancelWritesNoDateButKeepsThePlacement)
{
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmCalendar");
    // Values left by an earlier run would let the checks pass even if the picker saved nothing.
    Registry().deleteKey(key);
    {
        TfmCalendar fm;
        fm.setup(false, QDate(1900, 3, 5), QDate());
        fm.show();
        fm.move(40, 50);
        fm.resize(300, 320);
        fm.reject();
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(key, false));
    // The size was set just before reject, so finding 300 here shows that cancelling still saves
    // the placement. The WindowState default of -1 keeps a missing value from passing as 0, the
    // normal state.
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 300);
    EXPECT_EQ(reg.readInteger(QStringLiteral("WindowState"), -1), 0);

    // Closed maximised, reopened maximised; an unknown state opens normal.
    {
        TfmCalendar fm;
        fm.show();
        fm.showMaximized();
        fm.reject();
    }
    {
        TfmCalendar fm;
        fm.show();
        EXPECT_TRUE(fm.isMaximized());
        fm.reject();
    }
    Registry w;
    w.openKey(key, true);
    w.writeInteger(QStringLiteral("WindowState"), 5);
    // Written out before the next picker is created, because w stays open and the picker has to
    // see the value.
    w.sync();
    {
        TfmCalendar fm;
        fm.show();
        EXPECT_FALSE(fm.isMaximized());
        EXPECT_FALSE(fm.isMinimized());
        fm.reject();
    }
}

using DateFieldTest = DateSettings;

// Sends real key events, one per character, so the field treats them as typing. Setting the text
// by code would not count as such.
void typeKeys(TcxDateEditM& edit, const char* keys)
{
    for (const char* k = keys; *k; ++k)
        QTest::keyClick(&edit, *k);
}

TEST_F(DateFieldTest, AutomaticSeparators)
{
    struct Case {
        int format;
        TcxDateEditM::AutoSeparators mode;
        bool setting;
        const char* keys;
        const char* expected;
    };
    // FromSettings follows AutoSepar, while Always and Never override it, as the two rows with the
    // opposite setting show. The separator and the places it goes come from the format: the same
    // kind of digit run becomes 05.03.1900 in format 0 and 1900/03/05 in format 5. Text with
    // letters is left alone.
    const Case cases[] = {
        {0, TcxDateEditM::AutoSeparators::FromSettings, true, "05031900", "05.03.1900"},
        {3, TcxDateEditM::AutoSeparators::FromSettings, true, "19000305", "1900.03.05"},
        {7, TcxDateEditM::AutoSeparators::FromSettings, true, "03051900", "03-05-1900"},
        {5, TcxDateEditM::AutoSeparators::FromSettings, true, "19000305", "1900/03/05"},
        {0, TcxDateEditM::AutoSeparators::FromSettings, false, "05031900", "05031900"},
        {0, TcxDateEditM::AutoSeparators::Always, false, "05031900", "05.03.1900"},
        {0, TcxDateEditM::AutoSeparators::Never, true, "05031900", "05031900"},
        {0, TcxDateEditM::AutoSeparators::FromSettings, true, "ab5", "ab5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        mainState().fDateFormat = c.format;
        mainState().AutoSepar = c.setting;
        TcxDateEditM edit;
        DateField::Options opt;
        opt.separators = c.mode;
        // Declared after the edit it works on, so it is destroyed first and does not outlive the
        // control it points to.
        DateField field(&edit, opt);
        int modified = 0;
        QObject::connect(&field, &DateField::modified, [&modified] { ++modified; });
        typeKeys(edit, c.keys);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(edit.DateRec.TypedText, edit.text());
        // One signal per key: "05031900" is eight keys and gives eight, although the text ends up
        // ten characters long. An inserted separator does not count as a change of its own.
        EXPECT_EQ(modified, static_cast<int>(qstrlen(c.keys)));
    }
}

TEST_F(DateFieldTest, NewControlAndTextSetByCodeAreNotTyping)
{
    TcxDateEditM edit;
    EXPECT_EQ(edit.DateRec, TDateStruct{});
    EXPECT_EQ(edit.maxLength(), 100);
    EXPECT_EQ(edit.parentWidget(), nullptr);
    int typed = 0;
    QObject::connect(&edit, &TcxDateEditM::typed, [&typed] { ++typed; });
    // Text set by code must not raise typed, or loading a row would look like an edit by the user.
    edit.setText(QStringLiteral("12.05.1900"));
    EXPECT_EQ(typed, 0);

    DateField field(&edit);
    TDateStruct row;
    row.DATE_ID = 8;
    row.TYPE_ID = 1;
    row.TYPE_D1 = 2;
    row.Y1 = 1900;
    row.D1 = row.M1 = -1;
    row.DATE_STR = QStringLiteral("1900 (about)");
    field.load(row);
    EXPECT_EQ(edit.text(), row.DATE_STR);
    EXPECT_EQ(edit.DateRec, row);
    // Loading no row empties the control and sets the key to -1, so the 8 of the previous row
    // cannot be saved again by mistake.
    field.load(std::nullopt);
    EXPECT_EQ(edit.DateRec.DATE_ID, -1);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(typed, 0);

    // The composed text instead of the stored one.
    DateField::Options opt;
    opt.showComposedText = true;
    TcxDateEditM other;
    DateField composed(&other, opt);
    row.DATE_STR = QStringLiteral("stale text");
    composed.load(row);
    // The text is built from the parts, year 1900 and qualifier 2, so the outdated DATE_STR does
    // not show.
    EXPECT_EQ(other.text(), QStringLiteral("1900 (about)"));
}

TEST_F(DateFieldTest, ClearingResetsTheRecordButKeepsItsKey)
{
    TcxDateEditM edit;
    DateField field(&edit);
    TDateStruct row;
    row.DATE_ID = 8;
    row.STYLE_ID = 1;
    row.TYPE_ID = 2;
    row.TYPE_D1 = 2;
    row.Y1 = 1900;
    row.Y2 = 1910;
    row.DATE_STR = QStringLiteral("Between 1900 and 1910");
    field.load(row);
    edit.selectAll();
    // With everything selected, a single key press empties the field, which makes it count as
    // typing and triggers the reset.
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_TRUE(edit.text().isEmpty());
    const TDateStruct& r = edit.DateRec;
    // The key survives so that the emptied date still belongs to its stored row. Style, kind and
    // qualifier return to 0, 1 and 1, and the remaining numbers become -1.
    EXPECT_EQ(r.DATE_ID, 8);
    EXPECT_EQ(r.STYLE_ID, 0);
    EXPECT_EQ(r.TYPE_ID, 1);
    EXPECT_EQ(r.TYPE_D1, 1);
    for (int part : {r.D1, r.M1, r.Y1, r.TYPE_D2, r.D2, r.M2, r.Y2})
        EXPECT_EQ(part, -1);
    EXPECT_TRUE(r.DATE_STR.isEmpty());
    EXPECT_TRUE(r.TypedText.isEmpty());

    // Windows that only keep the typed text.
    DateField::Options opt;
    opt.resetOnClear = false;
    TcxDateEditM keep;
    DateField keeping(&keep, opt);
    keeping.load(row);
    keep.selectAll();
    QTest::keyClick(&keep, Qt::Key_Delete);
    // With resetOnClear off, the date read earlier stays in the record even though the field is
    // now empty.
    EXPECT_EQ(keep.DateRec.TYPE_ID, 2);
    EXPECT_EQ(keep.DateRec.DATE_STR, row.DATE_STR);
}

TEST_F(DateFieldTest, TheDialogsResultIsShownNotTyped)
{
    // Checks that the field passes its options on, then plays a user who switches from the default
    // period page to the "between" page, fills both dates and presses OK.
    setEditDateHook([](bool noPeriod, int defaultKind, TDateStruct& rec) {
        EXPECT_TRUE(noPeriod);
        EXPECT_EQ(defaultKind, 3);
        TfmDate dlg;
        dlg.load(rec, noPeriod, defaultKind);
        dlg.bnDateClick(2);
        fill(dlg, 2, QString(), 0, QStringLiteral("1900"));
        dlg.chooseQualifier(3, 3);
        fill(dlg, 3, QStringLiteral("10"), 5, QStringLiteral("1910"));
        dlg.writeBack(rec);
        return true;
    });
    TcxDateEditM edit;
    DateField::Options opt;
    opt.noPeriod = true;
    opt.defaultKind = 3;
    DateField field(&edit, opt);
    int typed = 0, modified = 0;
    QObject::connect(&edit, &TcxDateEditM::typed, [&typed] { ++typed; });
    QObject::connect(&field, &DateField::modified, [&modified] { ++modified; });
    field.load(std::nullopt);
    typeKeys(edit, "1899");
    edit.buttonAction()->trigger();
    EXPECT_EQ(typed, 4);
    // Four keys give four of each signal. The accepted dialog adds one modified but no typed,
    // since its text is set by code.
    EXPECT_EQ(modified, 5);
    EXPECT_EQ(edit.text(), QStringLiteral("Between 1900 and 10.05.1910 (before)"));
    EXPECT_TRUE(edit.DateRec.TypedText.isEmpty());
    EXPECT_EQ(edit.DateRec.TYPE_ID, 2);
    EXPECT_EQ(edit.DateRec.TYPE_D2, 3);
    EXPECT_EQ(edit.DateRec.DATE_ID, -1);

    // Cancelled: nothing shown changes.
    setEditDateHook([](bool, int, TDateStruct&) { return false; });
    edit.buttonAction()->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("Between 1900 and 10.05.1910 (before)"));
    EXPECT_EQ(modified, 5);
}

} // namespace

// A date the program cannot read is kept as its text: the field says so while
// it is typed and when such a date is shown again.
TEST_F(DateFieldTest, ADateKeptAsTextIsMarked)
{
    mainState().fDateFormat = 0;
    mainState().AutoSepar = false;
    struct Case {
        const char* keys;
        bool kept;
    };
    // "abt 1890" is read as a qualified year and "1890s" as the range 1890 to 1899, so neither is
    // marked. "spring" yields no part at all and is.
    const Case cases[] = {{"1890", false}, {"abt 1890", false}, {"1890s", false}, {"spring", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TcxDateEditM edit;
        DateField field(&edit);
        typeKeys(edit, c.keys);
        EXPECT_EQ(field.keptAsText(), c.kept);
        // Italic type and a tooltip are the visible marks, and both must agree with keptAsText.
        EXPECT_EQ(edit.font().italic(), c.kept);
        EXPECT_EQ(edit.toolTip().isEmpty(), !c.kept);
        // Emptied: nothing to mark.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        EXPECT_FALSE(field.keptAsText());
        EXPECT_FALSE(edit.font().italic());
    }
    // Loaded from its row: a text with no part read is marked, a date is not.
    TcxDateEditM edit;
    DateField field(&edit);
    TDateStruct row;
    row.DATE_ID = 3;
    row.TYPE_ID = 1;
    row.DATE_STR = QStringLiteral("весной");
    field.load(row);
    EXPECT_TRUE(field.keptAsText());
    // One known part is enough: with the year filled in, the same field drops its mark on the next
    // load.
    row.Y1 = 1890;
    row.DATE_STR = QStringLiteral("1890");
    field.load(row);
    EXPECT_FALSE(field.keptAsText());
    field.load(std::nullopt);
    EXPECT_FALSE(field.keptAsText());
}
