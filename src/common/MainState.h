#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kl {

class DateCache;

// The settings of the running program that the common services and the data
// module read. The main window owns and fills them (settings restore, project
// open); everything below it reads them through mainState().
struct MainState {
    // The open project: its PROJ_ID (-1 when none) and its documents folder.
    int fProjectID = -1;
    QString fProjectDocPath;

    // Date display of the open project ("DATE_FORMAT" 0..8, "JULIAN_DATE" 0..2,
    // "DATE_STR_FORMAT" 0..2 of the project's CONFIG).
    int fDateFormat = 0;
    int fJulianDate = 0;
    int fDateStrFormat = 0;

    // The open project's DATES rows by key (filled at project open).
    std::shared_ptr<DateCache> fDateCache;

    int JpegQuality = 80;
    // The chart window's header panel and picture (0 none, 1 and 2 the
    // header pictures), and the question after an export.
    bool ShowHeaderTree = false;
    int HeaderImageTree = 2;
    bool ConfirmAfterExport = true;
    QFont mFontMain = QFont(QStringLiteral("Tahoma"), 10);
    bool WordWrap = true;
    int TabStyle = 1;
    // Date fields insert the separator while digits are typed.
    bool AutoSepar = true;
    // Name fields start each word with a capital letter while typed.
    bool FirstChar = true;
    // Parent age limits in years, checked when a child's birth is entered.
    int FatherAgeMin = 10;
    int FatherAgeMax = 120;
    int MotherAgeMin = 10;
    int MotherAgeMax = 120;
    // Map provider: 0 Google, 1 Yandex, 2 none.
    int TypeMaps = 1;
    // The synchronisation server's port and address (empty: every interface).
    int PortNo = 4444;
    QString SyncAddress;
    // "SMALL", "MEDIUM" or "BIG", from the primary screen's height.
    QString fScreenClass;

    // Person visit history (PERS_ID texts, oldest first) and portraits of the current person.
    QStringList fPersHistory;
    int fPersHistoryPos = -1;
    bool fPersHistoryRecord = true;
    QStringList fPortraits;
    int fPortraitIndex = -1;
    QString fShownAlbumID;
};

// The one instance.
MainState& mainState();

// Gives a window the name and size of the main font (dialogs do this when first shown).
void applyMainFont(QWidget* window);

} // namespace kl
