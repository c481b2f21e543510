#pragma once

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace kl {

class TcxDateEditM;
class TcxPlaceEditM;

// The person editor's first tab: the name parts and sex, birth, the portrait
// strip with its menu, death and burial, and the frame of the facts panel.
// It only builds and lays out the controls; the editor wires them.
class PersBasicTab : public QWidget {
public:
    // menuOwner parents the portrait menu, which pops up over the editor.
    explicit PersBasicTab(QWidget* menuOwner);

    // A theme icon, or a badge with this mark where the theme has none.
    static QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5));

    QComboBox* cbSex = nullptr;
    QToolButton* bnResn = nullptr;
    QMenu* pmResn = nullptr;
    QAction* bnResnItems[4] = {};
    QMenu* pmNames = nullptr;
    QAction* bnNameParts[10] = {};
    QLineEdit* edSurn = nullptr;
    QLineEdit* edGivn = nullptr;
    QLineEdit* edMidn = nullptr;
    QLineEdit* edMarSurn = nullptr;
    QLineEdit* edNpfx = nullptr;
    QLineEdit* edNsfx = nullptr;
    QLineEdit* edSPFX = nullptr;
    QLineEdit* edNick = nullptr;
    QLineEdit* edAlia = nullptr;
    QLineEdit* edDisplayName = nullptr;
    // The display name's set-up button; null where no set-up window is offered.
    QAction* displayNameSetup = nullptr;
    QFormLayout* nameForm = nullptr;
    QWidget* nameRows[10] = {};
    QMap<QString, QLineEdit*> fieldsByCode;

    TcxDateEditM* edBirthDay = nullptr;
    TcxPlaceEditM* edBirthPlace = nullptr;
    QToolButton* bnBirthEvent = nullptr;
    QCheckBox* cbIsLife = nullptr;

    QLabel* imgFoto = nullptr;
    QToolButton* bnPrevFoto = nullptr;
    QToolButton* bnNextFoto = nullptr;
    QToolButton* bnFotoMenu = nullptr;
    QLineEdit* edDyna = nullptr;
    QMenu* pmFoto = nullptr;
    QAction* bnImgLoad = nullptr;
    QAction* bnImgSelect = nullptr;
    QAction* bnImgCut = nullptr;
    QAction* bnImgCopy = nullptr;
    QAction* bnImgPaste = nullptr;
    QAction* bnImgDelete = nullptr;
    QAction* bnImgCamera = nullptr;
    QAction* bnImgSaveAs = nullptr;

    QWidget* lcPersDeathGroup = nullptr;
    TcxDateEditM* edDeadDay = nullptr;
    TcxPlaceEditM* edDeadPlace = nullptr;
    QLineEdit* edDeathCaus = nullptr;
    QLineEdit* edLifeTime = nullptr;
    QComboBox* cbTypeResult = nullptr;
    QMenu* pmLifeTime = nullptr;
    QAction* bnLife[11] = {}; // index tag + 2: -2, -1 at 0, 1; bands 1..8 at 3..10
    QToolButton* bnDeathEvent = nullptr;
    TcxDateEditM* edFuneralDay = nullptr;
    TcxPlaceEditM* edFuneralPlace = nullptr;
    QLineEdit* edCemetery = nullptr;
    QLineEdit* edCemeteryNo = nullptr;
    QToolButton* bnBurialEvent = nullptr;

    QWidget* lcPersFacts = nullptr;
    QMenu* pmFacts = nullptr;
    QWidget* lcFacts = nullptr;
    QFormLayout* factsForm = nullptr;

private:
    QWidget* buildNames();
    QWidget* buildBirth();
    QWidget* buildPortrait(QWidget* menuOwner);
    void buildDeath(QVBoxLayout* tabLayout);
    void buildFacts(QVBoxLayout* tabLayout);
};

} // namespace kl
