#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kl {

// The find window's searches: persons whose last, first, middle and birth
// names begin with the given texts (any letter case; "%" and "_" keep their
// LIKE meaning), and the step through the matches of "Find next". It owns its
// rows: nothing shared stays open between the user's actions.
class PersonFind {
public:
    struct Criteria {
        QString lastName, firstName, middleName, birthLastName;
        bool operator==(const Criteria&) const = default;
    };
    struct Match {
        int persId = 0;
        QString displayName;
        bool alive = false;
        QString birthDate;
    };

    // Every match, in name order.
    static QList<Match> findAll(const Criteria& criteria);
    // The next match to show (restarting at the first one after a change of
    // the criteria); -1 when nothing matches. At the last match one step
    // stays there, the next goes back to the first.
    int findNext(const Criteria& criteria);
    void restart() { fNewSearch = true; }

    bool fNewSearch = true;

private:
    QList<int> ids_;
    int pos_ = -1;
    bool eof_ = false;
};

// The modeless find window over the persons page.
class TfmFind : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmFind";

    explicit TfmFind(QWidget* parent = nullptr);
    ~TfmFind() override;

    PersonFind::Criteria criteria() const;
    void bnFindAllClick();
    void bnFindNextClick();
    void Localize();

    PersonFind finder;
    QLineEdit* edLastName = nullptr;
    QLineEdit* edFirstName = nullptr;
    QLineEdit* edMiddleName = nullptr;
    QLineEdit* edBirthLastName = nullptr;
    QPushButton* bnFindAll = nullptr;
    QPushButton* bnFindNext = nullptr;
    QPushButton* bnClose = nullptr;
    QTableWidget* grdResultSearch = nullptr;

    // The open window, or nullptr.
    static TfmFind* instance();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<PersonFind::Match> results_;
};

// Opens the find window (one at a time; a second call does nothing).
void ShowFind();

} // namespace kl
