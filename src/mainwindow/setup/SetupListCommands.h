#pragma once

#include "mainwindow/setup/TfmSetup.h"

namespace kl {

// The settings dialog's lists: how they are shown and the commands that edit
// them. It lives as long as its dialog, whose controls and held lists it
// works on.
class SetupListCommands {
public:
    explicit SetupListCommands(TfmSetup& window) : fm(window) {}

    QComboBox* iconCombo(const QList<QIcon>& list, int value);
    int factIndex(int recId) const;
    int evenTabIndex(int recId) const;
    void refreshAll();
    void refreshFactTree();
    void updateFactCommands();
    int currentFactRow() const;
    void setCurrentFactRow(int row);
    void bnAddFactTypeCatClick();
    void bnAddFactTypeClick();
    void bnDelFactTypeClick();
    void bnUpClick();
    void bnDownClick();
    bool dropFactType(int dragged, int target);
    void bnEditListClick();
    void refreshTemplates();
    int currentTemplRow() const;
    void setTemplSex(int row, int sex, bool on);
    int NextTemplTechId() const;
    void bnAddTemplClick();
    void bnEditTemplClick();
    void bnDelTemplClick();
    void refreshDocTabs();
    void refreshFileExt();
    void bnAddDocTabClick();
    void bnDelDocTabClick();
    void bnUpDocTabClick();
    void bnDownDocTabClick();
    void bnAddDocTypeClick();
    void refreshPlaceTypes();
    void bnAddPlaceTypeClick();
    void bnDelPlaceTypeClick();
    void refreshNotify();
    void bnAddNotifyClick();
    void bnDelNotifyClick();
    void refreshEvenTabs();
    void refreshEvents();
    int currentEvenTabRow() const;
    void setCurrentEvenTabRow(int row);
    void bnAddEvenTabClick();
    void bnDelEvenTabClick();
    void bnUpEvenTabClick();
    void bnDownEvenTabClick();
    void bnAddEvenClick();
    void bnDelEvenClick();
    void bnUpEvenClick();
    void bnDownEvenClick();
    void bnSelectFolderClick();

private:
    TfmSetup& fm;
    // A list being refilled: its controls' change signals are not the user's.
    bool refreshing_ = false;
};

} // namespace kl
