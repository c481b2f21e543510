#pragma once

#include <QFrame>
#include <QHash>
#include <QString>
#include <QWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QResizeEvent;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kl::ui {

// One group of a ribbon tab: a row of command buttons over a caption.
class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    RibbonGroup(const QString& name, const QString& caption, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    // The whole caption, also while it is shown cut.
    QString caption() const;
    // The caption takes the width of the group's buttons and is cut with an
    // ellipsis when longer (the whole text in its hint), so that a caption
    // that changes (a name from data) never widens the group nor the band.
    void setCaptionElided(bool elided);
    // Adds a button for the command; one command may sit in several groups.
    QToolButton* addAction(QAction* action, bool large = true);
    void addWidget(QWidget* widget);
    QToolButton* buttonFor(const QAction* action) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCaption();

    QBoxLayout* row_;
    QLabel* caption_;
    QString captionText_;
    bool captionElided_ = false;
    QHash<const QAction*, QToolButton*> buttons_;
};

// A ribbon: an application button, a bar of tabs, and per tab a row of groups.
// Tabs and groups are addressed by name; tabs can be hidden without losing
// their place.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    QToolButton* applicationButton() const { return appButton_; }
    // The ribbon's help button at the right end of the tab row
    // ("dxRibbonHelpButton"), made on the first call.
    QToolButton* helpButton();

    void addTab(const QString& name, const QString& caption);
    void setTabCaption(const QString& name, const QString& caption);
    QString tabCaption(const QString& name) const;
    void setTabVisible(const QString& name, bool visible);
    bool isTabVisible(const QString& name) const;
    void setActiveTab(const QString& name);
    QString activeTab() const;
    QStringList tabNames() const { return tabNames_; }
    QStringList visibleTabs() const;

    RibbonGroup* addGroup(const QString& tabName, const QString& name, const QString& caption);
    RibbonGroup* group(const QString& name) const { return groups_.value(name); }

    // Suspends repainting while many items change (nests).
    void beginUpdate();
    void endUpdate();
    // The band's height: the tallest tab's buttons with their group captions.
    int bandHeight() const;
    // The band keeps the line of a sideways scroll bar whether a tab needs one
    // or not, so that its height never follows the width of the groups (a
    // window whose page must not move when a caption changes).
    void reserveScrollBarLine(bool reserve);

Q_SIGNALS:
    void applicationButtonClicked();
    void activeTabChanged(const QString& name);

protected:
    // A tab whose buttons grow (two-line captions, another language) makes
    // the band taller, so that no group caption is cut and no scroll bar
    // takes the place of the captions.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(const QString& name) const { return static_cast<int>(tabNames_.indexOf(name)); }
    void fitBand();

    QToolButton* appButton_;
    QToolButton* helpButton_ = nullptr;
    QBoxLayout* top_ = nullptr;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QStringList tabNames_;
    QHash<QString, RibbonGroup*> groups_;
    QHash<QString, QBoxLayout*> tabRows_;
    int updateLevel_ = 0;
    bool reserveBarLine_ = false;
};

} // namespace kl::ui
