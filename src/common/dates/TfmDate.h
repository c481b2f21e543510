#pragma once

#include "common/dates/TDateStruct.h"

#include <QDate>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QActionGroup;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRegularExpressionValidator;
class QStackedWidget;
class QToolButton;

namespace kl {

// The editor of one genealogical date: calendar, kind (single date, range,
// period), and for each date a qualifier and day, month and year, any of them
// empty. Its logic runs without exec(): load(), the OK check FormCloseQuery()
// and writeBack(); EditDate() adds only the modal loop.
class TfmDate : public QDialog {
    Q_OBJECT
public:
    // One date group: the single date (1), a range's dates (2, 3), a period's (4, 5).
    struct Group {
        QGroupBox* box = nullptr;
        QLineEdit* day = nullptr;
        QComboBox* month = nullptr;
        QLineEdit* year = nullptr;
        QToolButton* accuracyButton = nullptr;
        QToolButton* calendarButton = nullptr;
        QMenu* menu = nullptr;
        QActionGroup* actions = nullptr;
        // The chosen qualifier: 0 until one is chosen or set from the record.
        int qualifier = 0;
        int captionKey = 0;
    };

    explicit TfmDate(QWidget* parent = nullptr);
    ~TfmDate() override;

    // Fills the window from a record (already parsed from its typed text).
    void load(const TDateStruct& rec, bool noPeriod, int defaultKind);
    // The check on OK: false when a date of the chosen kind is impossible; the
    // user is told and the focus goes to its day field.
    bool FormCloseQuery();
    // The chosen date into the record with its display text; DATE_ID is kept.
    void writeBack(TDateStruct& rec) const;

    // Whether the dates are written in the Julian calendar (the style box).
    bool julian() const;
    // 1 single date, 2 range, 3 period.
    int kind() const;
    void bnDateClick(int kind);
    // A qualifier 1..6 chosen in group 1..5's menu.
    void chooseQualifier(int group, int qualifier);
    // The group's day field follows its month (February: 1 to 29).
    void monthChanged(int group);
    // The calendar button of a group: opens the picker on the group's date(s).
    void calendarClick(int group);
    // The date a group's fields describe (today when all are empty); none when
    // it is not a calendar date.
    std::optional<QDate> GetFieldsDate(int group) const;
    // Sets a group's month (-1 none).
    void setMonth(int group, int month);

    Group& group(int number) { return groups_.at(number - 1); }
    const Group& group(int number) const { return groups_.at(number - 1); }

    QComboBox* cbDateStyle = nullptr;
    QStackedWidget* lcDateGroup4 = nullptr;
    QToolButton* bnDate = nullptr;
    QToolButton* bnDiap = nullptr;
    QToolButton* bnPeriod = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Localize();
    void buildGroup(int number, QWidget* page);
    void fillGroup(int number, int qualifier, int day, int month, int year);
    // Day, month and year of a group's fields (-1 for an empty one).
    void readGroup(int number, int& day, int& month, int& year) const;
    QString groupCaption(int number) const;

    std::array<Group, 5> groups_;
    QButtonGroup* kindButtons_ = nullptr;
    QRegularExpressionValidator* dayValidator31_ = nullptr;
    QRegularExpressionValidator* dayValidator29_ = nullptr;
};

// The date dialog on a record: re-parses its typed text first (also when the
// user then cancels), and on OK writes the chosen date back. True on OK.
bool EditDate(bool noPeriod, int defaultKind, TDateStruct& rec, QWidget* parent = nullptr);

// Replaces the modal dialog of EditDate (after the parse) while set; for
// windows' tests. Empty restores the dialog.
void setEditDateHook(std::function<bool(bool noPeriod, int defaultKind, TDateStruct& rec)> hook);

} // namespace kl
