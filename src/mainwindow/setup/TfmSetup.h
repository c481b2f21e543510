#pragma once

#include "database/setup/SetupLists.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace kl {

class SetupListCommands;
class SetupValues;

// Opens the settings dialog on a page (0 General ... 8 Types of events; any
// other value opens page 0); true when the user closed it with OK after a
// successful save, or with nothing changed.
bool ShowSetup(int page);

// The settings dialog: program settings, the open project's settings and its
// editable lists. Everything is held in the dialog until OK; SaveSetup checks,
// stores the project in one transaction (and the master's projects folder in
// another), and only after both commits applies the values to the program.
class TfmSetup : public QDialog {
    Q_OBJECT
public:
    enum SetupPage { pgCommon = 0, pgPerson, pgNames, pgDoc, pgPlace, pgNotify, pgSystem, pgInterface, pgEvent };

    explicit TfmSetup(QWidget* parent = nullptr);
    ~TfmSetup() override;

    // The opening sequence: captions, the page, every page loaded, flags cleared.
    void load(int page);
    void LocalizeCaptions();
    // OK: nothing changed closes at once; otherwise only a successful save does.
    bool confirm();
    // Whether a project was open when the values were loaded (its pages are
    // enabled), and whether the values are being loaded (the controls'
    // change signals are not the user's): the values' load sets them.
    bool hasProject() const { return hasProject_; }
    void setHasProject(bool open) { hasProject_ = open; }
    bool loading() const { return loading_; }
    void setLoading(bool loading) { loading_ = loading; }
    int currentPage() const;
    void showPage(int page); // nbSetupLinkClick

    // Change flags, one per page.
    bool fChangedCommon = false, fChangedPerson = false, fChangedNames = false, fChangedDoc = false,
         fChangedPlace = false, fChangedNotify = false, fChangedSystem = false, fChangedInterface = false,
         fChangedEvent = false;
    int fDateFormatAtOpen = 0, fJulianDateAtOpen = 0, fDateStrFormatAtOpen = 0;
    int fRelocatePersID = 0;
    setup::Lists lists;

    // --- widgets -------------------------------------------------------
    QListWidget* nbSetup;
    QStackedWidget* pages;
    QPushButton* bnOk;
    QPushButton* bnCancel;
    // General
    QLineEdit* edFolderProject;
    QPushButton* bnSelectFolder;
    QSpinBox *edMinF, *edMaxF, *edMinM, *edMaxM;
    QComboBox *cbDateFormat, *cbJulianDate, *cbDateStrFormat, *cbScale;
    QLabel* lblDataStrExample;
    QCheckBox *cbAutoSepar, *cbFirstChar, *cbConfirmArch, *cbConfirmAfterExport, *cbConfirmAfterSiteExport3;
    // Persons
    QTreeWidget* tlFactType;
    QPushButton *bnAddFactTypeCat, *bnAddFactType, *bnDelFactType, *bnEditList, *bnUp, *bnDown;
    // Names
    QTreeWidget* grdTempl;
    QPushButton *bnAddTempl, *bnEditTempl, *bnDelTempl;
    // Documents
    QComboBox *cbLineType, *cbLineColor, *cbShowCaption, *cbCreateDoc, *cbClickDoc;
    QSpinBox* edLineThick;
    QCheckBox* cbLineColorAuto;
    QSlider* tbQuality;
    QTableWidget* grdDocTabs;
    QPushButton *bnAddDocTab, *bnDelDocTab, *bnUpDocTab, *bnDownDocTab;
    QTableWidget* grdDocType;
    QPushButton* bnAddDocType;
    // Places
    QComboBox* cbTypeMap;
    QCheckBox* cbUseGoogleMaps;
    QSpinBox* edLetterCount;
    QTableWidget* grdPlaceType;
    QPushButton *bnAddPlaceType, *bnDelPlaceType;
    // Notifications
    QTableWidget* grdNotify;
    QPushButton *bnAddNotify, *bnDelNotify;
    // System
    QSpinBox* edPortNo;
    QCheckBox* cbCheckUpdate;
    QRadioButton *rbProxyNo, *rbProxyYes;
    QLineEdit* edProxyHost;
    QSpinBox* edProxyPort;
    QCheckBox* cbProxyAuth;
    QLineEdit *edProxyLogin, *edProxyPass;
    // Appearance
    QFontComboBox* cbFontName;
    QComboBox *cbFontSize, *cbHeaderImage1, *cbHeaderImage2, *cbTabStyle;
    QLabel* lblFontMain;
    QCheckBox *cbShowHeader, *cbShowHeaderTree, *cbSmallIcons, *cbWordWrap;
    QSlider* tbPhotoZoom;
    // Types of events
    QTableWidget* grdEvenTabs;
    QPushButton *bnAddEvenTab, *bnDelEvenTab, *bnUpEvenTab, *bnDownEvenTab;
    QTableWidget* grdEvents;
    QPushButton *bnAddEven, *bnDelEven, *bnUpEven, *bnDownEven;

    // --- commands (also called by tests) ---------------------------------
    void bnAddFactTypeCatClick();
    void bnAddFactTypeClick();
    void bnDelFactTypeClick();
    void bnUpClick();
    void bnDownClick();
    void bnEditListClick();
    // Drag and drop of a fact type (by tree rows): onto a fact type or a category.
    bool dropFactType(int draggedRow, int targetRow);
    void bnAddTemplClick();
    void bnEditTemplClick();
    void bnDelTemplClick();
    void setTemplSex(int templRow, int sex, bool on); // sex 0 M, 1 F, 2 N
    void bnAddDocTabClick();
    void bnDelDocTabClick();
    void bnUpDocTabClick();
    void bnDownDocTabClick();
    void bnAddDocTypeClick();
    void bnAddPlaceTypeClick();
    void bnDelPlaceTypeClick();
    void bnAddNotifyClick();
    void bnDelNotifyClick();
    void bnAddEvenTabClick();
    void bnDelEvenTabClick();
    void bnUpEvenTabClick();
    void bnDownEvenTabClick();
    void bnAddEvenClick();
    void bnDelEvenClick();
    void bnUpEvenClick();
    void bnDownEvenClick();
    void bnSelectFolderClick();
    void rbProxyNoClick();
    void cbProxyAuthClick();

    // Current rows of the lists (indexes into the lists; -1 for none).
    int currentFactRow() const;
    void setCurrentFactRow(int row);
    void setCurrentEvenTabRow(int row);

    // Values as shown (tests and screenshots fill through the widgets).
    void refreshAll();

    void accept() override;
    void done(int result) override;
    // Drags over the fact tree: only fact types, only onto a row; a drop moves the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The list commands and the values' load and save work on the named controls.
    std::unique_ptr<SetupListCommands> listCommands_;
    std::unique_ptr<SetupValues> values_;
    void buildGeneral(QWidget* page);
    void buildPersons(QWidget* page);
    void buildNames(QWidget* page);
    void buildDocuments(QWidget* page);
    void buildPlaces(QWidget* page);
    void buildNotify(QWidget* page);
    void buildSystem(QWidget* page);
    void buildInterface(QWidget* page);
    void buildEvents(QWidget* page);
    void connectFlags();
    void updateFactCommands();
    void refreshFileExt();
    void refreshEvents();
    void updateFontExample();
    void fitNavigation();
    void updateDateStrExample();

    bool hasProject_ = false;
    bool loading_ = true;
    bool fShown = false;
    int factIndex(int recId) const;
};

} // namespace kl
