#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kl {

// The twin groups of one family while the twins dialog is open. Groups are
// numbered 1 to 9 in the dialog; each stored group is a TWINS row with its
// own key, which CHILD.TWINS_ID of its children holds.
struct TwinsData {
    struct Group {
        int number = 1;
        int typeId = -1; // -1: no type chosen (stored as 0)
    };
    struct Child {
        int childId = 0;
        QString name;
        int group = 0; // 0: in no group
    };
    static constexpr int kMaxGroups = 9;

    int famId = 0;
    QString father, mother;
    std::vector<Group> groups;
    std::vector<Child> children;

    // The natural birth family of a person with its natural children and
    // their groups (numbered in order of first appearance); one empty group
    // when there are none.
    void load(int persId);
    // False with nine groups already.
    bool addGroup();
    // Removes a group (by its index); later groups move down, their ticks with them.
    void deleteGroup(int index);
    // Ticks or clears a child's box of a group; refused (false) while the
    // child is ticked in another group.
    bool setTick(int childIndex, int groupNumber, bool on);
    // The number of the first group with fewer than two children, or 0.
    int firstShortGroup() const;
    // Replaces the family's groups in the project (inside the caller's transaction).
    void store() const;
};

// The twins dialog over a TwinsData.
class TfmTwins : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmTwins";

    explicit TfmTwins(QWidget* parent = nullptr);
    ~TfmTwins() override;

    void load(int persId);
    void refresh();
    void bnAddGroupClick();
    void bnDelGroupClick();
    // The check of OK and the save in one transaction; false keeps the dialog open.
    bool SaveTwins();
    void done(int result) override;
    void Localize();

    TwinsData data;
    QLineEdit* edFatherName = nullptr;
    QLineEdit* edMotherName = nullptr;
    QTableWidget* grdGroupTwins = nullptr;
    QTableWidget* grdTwins = nullptr;
    QPushButton* bnAddGroup = nullptr;
    QPushButton* bnDelGroup = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

private:
    bool refreshing_ = false;
};

// Opens the twins dialog for a person's birth family; true when groups were stored.
bool ShowTwins(int persId);

} // namespace kl
