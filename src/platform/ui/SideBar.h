#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace kl::ui {

// A navigation side bar: a column of groups, one of them active; a group may
// list items under its header while it is active. Activating a group, by a
// click or in code, emits activeGroupChanged once.
class SideBar : public QWidget {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    int addGroup(const QString& name, const QString& caption, const QIcon& icon = {});
    void addItem(int group, const QString& name, const QString& caption, int tag, const QIcon& icon = {});
    // A widget of the group's own (a tree, a panel) shown under its header
    // while the group is active; the side bar takes ownership.
    void setGroupWidget(int group, QWidget* widget);
    int groupCount() const { return static_cast<int>(groups_.size()); }
    int groupIndex(const QString& name) const;
    QString groupName(int group) const;

    void setGroupCaption(int group, const QString& caption);
    QString groupCaption(int group) const;
    void setGroupHint(int group, const QString& hint);
    void setItemCaption(const QString& name, const QString& caption);
    QString itemCaption(const QString& name) const;
    // The item's group row is selected without running its click.
    void selectItem(int group, int tag);
    int selectedItemTag(int group) const;

    int activeGroup() const { return active_; }
    void setActiveGroup(int group);

    // The order in which the groups stand (their names), and restoring it.
    QStringList groupOrder() const;
    void setGroupOrder(const QStringList& names);

    void setSmallIcons(bool small);
    bool smallIcons() const { return small_; }

Q_SIGNALS:
    void activeGroupChanged(int group);
    void itemClicked(int tag);
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Group {
        QString name;
        QToolButton* header = nullptr;
        QListWidget* items = nullptr;
        QWidget* content = nullptr;
    };
    void relayout();

    QVBoxLayout* column_;
    QButtonGroup* buttons_;
    std::vector<Group> groups_;
    int active_ = -1;
    bool small_ = false;
};

} // namespace kl::ui
