#include "mainwindow/backstage/CommandIcons.h"

#include "platform/ui/ThemeIcon.h"

#include <QColor>
#include <QHash>
#include <QStringList>

namespace kl {

namespace {

struct IconDef {
    const char* names; // freedesktop names, "|"-separated, most fitting first
    const char* mark;  // the badge's mark when the theme has none
};

const QHash<QString, IconDef>& table()
{
    static const QHash<QString, IconDef> t = {
        // projects and the backstage
        {QStringLiteral("bnNewProj"), {"document-new", "N"}},
        {QStringLiteral("bnNewProj2"), {"document-new", "N"}},
        {QStringLiteral("bnNewProjLogo"), {"document-new", "N"}},
        {QStringLiteral("bnOpenProj"), {"document-open", "O"}},
        {QStringLiteral("bnOpenProjLogo"), {"document-open", "O"}},
        {QStringLiteral("bnOpenProject"), {"document-open", "O"}},
        {QStringLiteral("bnImport"), {"document-import|document-open", "I"}},
        {QStringLiteral("bnImportLogo"), {"document-import|document-open", "I"}},
        {QStringLiteral("bnExport"), {"document-export|document-send|document-save-as", "E"}},
        {QStringLiteral("bnCloseProj"), {"document-close|window-close", "X"}},
        {QStringLiteral("bnSetup"), {"preferences-system|emblem-system", "S"}},
        {QStringLiteral("bnExit"), {"application-exit|system-log-out", "Q"}},
        {QStringLiteral("bnPropertyProject"), {"document-properties", "P"}},
        {QStringLiteral("bnDelProject"), {"edit-delete|user-trash", "D"}},
        {QStringLiteral("bnMergeProjects"), {"object-merge|view-dual", "M"}},
        {QStringLiteral("bnCopyProjects"), {"edit-copy", "C"}},
        {QStringLiteral("bnClearResent"), {"edit-clear-all|edit-clear", "C"}},
        {QStringLiteral("bnAuthor"), {"avatar-default|user-info|contact-new", "A"}},
        {QStringLiteral("bnStatistic"), {"x-office-spreadsheet|view-list-ordered", "St"}},
        {QStringLiteral("bnOpenDocFolder"), {"folder-open|folder", "F"}},
        {QStringLiteral("bnSaveSubm"), {"document-save", "S"}},
        {QStringLiteral("bnLoadAvatarImage"), {"insert-image|image-x-generic", "I"}},
        {QStringLiteral("bnPrintStat"), {"document-print", "P"}},
        {QStringLiteral("cbCreateSite"), {"applications-internet|web-browser", "W"}},
        {QStringLiteral("bnOpenBrowser"), {"web-browser|applications-internet", "B"}},
        {QStringLiteral("bnUploadOnSite"), {"send-to|network-server", "U"}},
        {QStringLiteral("projectItem"), {"x-office-address-book|folder-documents|text-x-generic", "P"}},
        {QStringLiteral("dxRibbonBackstageViewTabSheetInfo"), {"dialog-information|help-about", "i"}},
        {QStringLiteral("dxRibbonBackstageViewTabSheetSync"), {"emblem-synchronizing|view-refresh", "Sy"}},
        {QStringLiteral("dxRibbonBackstageViewTabSheet1"), {"applications-internet|web-browser", "W"}},
        {QStringLiteral("dxRibbonBackstageViewTabSheetOpen"), {"document-open", "O"}},
        {QStringLiteral("bvgcLocationsRecentDocumentsItem"), {"document-open-recent", "R"}},
        {QStringLiteral("bvgcLocationsAllProjectsItem"), {"folder-documents|folder", "A"}},
        {QStringLiteral("bvgcLocationsExampleItem"), {"starred|emblem-favorite|folder-templates", "E"}},
        // persons
        {QStringLiteral("bnNewPerson"), {"contact-new|list-add", "+"}},
        {QStringLiteral("bnEditPerson"), {"document-edit", "E"}},
        {QStringLiteral("bnDelPerson"), {"edit-delete", "-"}},
        {QStringLiteral("bnFind"), {"edit-find|system-search", "F"}},
        {QStringLiteral("bnReportsPerson"), {"x-office-document|text-x-generic", "R"}},
        {QStringLiteral("bnGraphsPerson"), {"view-grid|x-office-drawing", "G"}},
        {QStringLiteral("bnPersAddFavorit"), {"starred|emblem-favorite|star-new", "*"}},
        {QStringLiteral("bnFamAddFavorit"), {"starred|emblem-favorite|star-new", "*"}},
        {QStringLiteral("bnParents"), {"system-users|go-up", "Pa"}},
        {QStringLiteral("bnChildren"), {"system-users|go-down", "Ch"}},
        {QStringLiteral("bnPartner"), {"system-users|view-dual", "Sp"}},
        {QStringLiteral("bnBrotherSister"), {"system-users|view-continuous", "Sb"}},
        {QStringLiteral("bnFamWizard"), {"tools-wizard|system-run", "W"}},
        {QStringLiteral("bnPrev"), {"go-previous", "<"}},
        {QStringLiteral("bnNext"), {"go-next", ">"}},
        // families, events, documents, reference books, tasks
        {QStringLiteral("bnNewFam"), {"list-add", "+"}},
        {QStringLiteral("bnEditFam"), {"document-edit", "E"}},
        {QStringLiteral("bnDelFam"), {"edit-delete", "-"}},
        {QStringLiteral("bnAddEvenPers"), {"appointment-new|list-add", "+"}},
        {QStringLiteral("bnNewCategory"), {"folder-new|list-add", "+"}},
        {QStringLiteral("bnExpandCategory"), {"list-add|zoom-in", "+"}},
        {QStringLiteral("bnCollapseCategory"), {"list-remove|zoom-out", "-"}},
        {QStringLiteral("bnExpandAllEvenType"), {"list-add|zoom-in", "+"}},
        {QStringLiteral("bnCollapseAllEvenType"), {"list-remove|zoom-out", "-"}},
        {QStringLiteral("bnEditEvenPers"), {"document-edit", "E"}},
        {QStringLiteral("bnDelEvenPers"), {"edit-delete", "-"}},
        {QStringLiteral("bnEventUp"), {"go-up", "^"}},
        {QStringLiteral("bnEventDown"), {"go-down", "v"}},
        {QStringLiteral("bnShowPath"), {"mark-location|find-location|applications-internet", "LP"}},
        {QStringLiteral("bnGotoEvenCard"), {"go-jump|go-next", ">"}},
        {QStringLiteral("bnPersEvenNew"), {"appointment-new|list-add", "+"}},
        {QStringLiteral("bnPersEvenEdit"), {"document-edit", "E"}},
        {QStringLiteral("bnPersEvenDel"), {"edit-delete", "-"}},
        {QStringLiteral("bnPersEvenRefresh"), {"view-refresh", "R"}},
        {QStringLiteral("pmNewEventAll"), {"list-add", "+"}},
        {QStringLiteral("bnNewDoc"), {"document-new|list-add", "+"}},
        {QStringLiteral("bnEditDoc"), {"document-edit", "E"}},
        {QStringLiteral("bnDelDoc"), {"edit-delete", "-"}},
        {QStringLiteral("bnDocShowDoc"), {"x-office-document|text-x-generic", "D"}},
        {QStringLiteral("bnDocShowFoto"), {"image-x-generic|camera-photo", "Ph"}},
        {QStringLiteral("bnDocShowVideo"), {"video-x-generic|camera-video", "V"}},
        {QStringLiteral("bnSlideShow"), {"media-playback-start|x-office-presentation", "Sl"}},
        {QStringLiteral("bnViewDoc"), {"document-preview|image-x-generic", "Vw"}},
        {QStringLiteral("bnOpenDoc"), {"document-open", "O"}},
        {QStringLiteral("bnSaveAsDoc"), {"document-save-as", "S"}},
        {QStringLiteral("bnSaveAsDocCard"), {"document-save-as", "S"}},
        {QStringLiteral("bnRefreshDoc"), {"view-refresh", "R"}},
        {QStringLiteral("bnDocGroup"), {"view-list-tree|view-list", "Gr"}},
        {QStringLiteral("bnGalTextNone"), {"format-justify-fill", "-"}},
        {QStringLiteral("bnGalTextTop"), {"go-top|go-up", "T"}},
        {QStringLiteral("bnGalTextLeft"), {"format-justify-left|go-previous", "L"}},
        {QStringLiteral("bnGalTextRight"), {"format-justify-right|go-next", "R"}},
        {QStringLiteral("bnGalTextBottom"), {"go-bottom|go-down", "B"}},
        {QStringLiteral("bnGalColAuto"), {"view-grid|view-list-icons", "A"}},
        {QStringLiteral("bnGalCol3"), {"view-grid|view-list-icons", "3"}},
        {QStringLiteral("bnGalCol4"), {"view-grid|view-list-icons", "4"}},
        {QStringLiteral("bnGalCol5"), {"view-grid|view-list-icons", "5"}},
        {QStringLiteral("bnAlbumExpand"), {"view-list-tree|list-add", "+"}},
        {QStringLiteral("bnAlbumCollapse"), {"view-restore|list-remove", "-"}},
        {QStringLiteral("bnAlbums"), {"folder-pictures|folder", "Al"}},
        {QStringLiteral("bnPersons"), {"system-users|avatar-default", "P"}},
        {QStringLiteral("bnStretchDoc"), {"zoom-fit-best", "Fi"}},
        {QStringLiteral("bnNormalDoc"), {"zoom-original", "1:1"}},
        {QStringLiteral("bnShowObj"), {"view-reveal|edit-select-all", "Ob"}},
        {QStringLiteral("bnPersDocViewTable"), {"view-list-details|view-list", "T"}},
        {QStringLiteral("bnPersDocViewGallery"), {"view-grid|view-list-icons", "G"}},
        {QStringLiteral("bnPersDocNew"), {"document-open", "O"}},
        {QStringLiteral("bnPersDocPick"), {"edit-find|system-search", "F"}},
        {QStringLiteral("bnPersDocLinkDel"), {"edit-clear|list-remove", "U"}},
        {QStringLiteral("bnPersDocView"), {"document-preview|image-x-generic", "Vw"}},
        {QStringLiteral("bnPersDocCategory"), {"tag|folder", "C"}},
        {QStringLiteral("bnNewPlace"), {"mark-location|list-add", "+"}},
        {QStringLiteral("bnEditPlace"), {"document-edit", "E"}},
        {QStringLiteral("bnDelPlace"), {"edit-delete", "-"}},
        {QStringLiteral("bnFindGoogle"), {"find-location|edit-find", "G"}},
        {QStringLiteral("bnNewRefer"), {"list-add", "+"}},
        {QStringLiteral("bnEditRefer"), {"document-edit", "E"}},
        {QStringLiteral("bnDelRefer"), {"edit-delete", "-"}},
        {QStringLiteral("bnNewTask"), {"task-new|appointment-new|list-add", "+"}},
        {QStringLiteral("bnEditTask"), {"document-edit", "E"}},
        {QStringLiteral("bnDelTask"), {"edit-delete", "-"}},
        {QStringLiteral("bnTaskbyDate"), {"x-office-calendar|view-calendar", "Da"}},
        {QStringLiteral("bnTaskList"), {"view-list-bullet|view-list", "L"}},
        {QStringLiteral("bnTaskCompleted"), {"object-select|emblem-ok", "OK"}},
        {QStringLiteral("bnTaskToday"), {"x-office-calendar|appointment-soon", "T"}},
        {QStringLiteral("bnNew"), {"list-add", "+"}},
        {QStringLiteral("bnAdd"), {"list-add", "+"}},
        {QStringLiteral("bnEdit"), {"document-edit", "E"}},
        {QStringLiteral("bnDel"), {"edit-delete", "-"}},
        {QStringLiteral("bnPrint"), {"document-print", "P"}},
        // views
        {QStringLiteral("bnViewTable"), {"view-list|view-list-bullet", "T"}},
        {QStringLiteral("bnViewCard"), {"view-paged|view-grid|view-app-grid", "C"}},
        {QStringLiteral("bnViewMap"), {"mark-location|find-location", "M"}},
        {QStringLiteral("bnSetupTable"), {"document-properties|preferences-system", "ST"}},
        {QStringLiteral("bnSetupCard"), {"document-properties|preferences-system", "SC"}},
        {QStringLiteral("bnSetupMap"), {"document-properties|preferences-system", "SM"}},
        {QStringLiteral("bnSetupInfo"), {"sidebar-show|document-properties", "SI"}},
        {QStringLiteral("bnSetupGallery"), {"view-grid|document-properties", "SG"}},
        {QStringLiteral("bnSmallIconNB"), {"view-list", "S"}},
        // relatives and family commands of the persons and families pages
        {QStringLiteral("bnAddFather"), {"list-add", "F+"}},
        {QStringLiteral("bnAddFatherAdop"), {"list-add", "F+"}},
        {QStringLiteral("bnAddMother"), {"list-add", "M+"}},
        {QStringLiteral("bnAddMotherAdop"), {"list-add", "M+"}},
        {QStringLiteral("bnNewSon"), {"list-add", "S+"}},
        {QStringLiteral("bnNewSonAdop"), {"list-add", "S+"}},
        {QStringLiteral("bnNewDau"), {"list-add", "D+"}},
        {QStringLiteral("bnNewDauAdop"), {"list-add", "D+"}},
        {QStringLiteral("bnNewPartner"), {"list-add", "P+"}},
        {QStringLiteral("bnLinkFather"), {"insert-link", "F"}},
        {QStringLiteral("bnLinkFatherAdop"), {"insert-link", "F"}},
        {QStringLiteral("bnLinkMother"), {"insert-link", "M"}},
        {QStringLiteral("bnLinkMotherAdop"), {"insert-link", "M"}},
        {QStringLiteral("bnLinkPartner"), {"insert-link", "P"}},
        {QStringLiteral("bnSetTwins"), {"system-users|user-available", "Tw"}},
        {QStringLiteral("bnFamUnlinkChild"), {"edit-cut|list-remove", "-"}},
        {QStringLiteral("bnFamilyExpand"), {"list-add|go-down", "+"}},
        {QStringLiteral("bnFamilyCollapse"), {"list-remove|go-up", "-"}},
        {QStringLiteral("bnFamilyPersEdit"), {"document-edit", "E"}},
        {QStringLiteral("bnFamilyPersDel"), {"edit-delete", "-"}},
        {QStringLiteral("bnFamilyPersClear"), {"edit-clear", "C"}},
        {QStringLiteral("bnSaveAsFamily"), {"document-save-as", "S"}},
        {QStringLiteral("bnImgLoad"), {"insert-image|image-x-generic", "I"}},
        {QStringLiteral("bnImgDelete"), {"edit-delete", "-"}},
        {QStringLiteral("bnImgSelect"), {"folder-pictures|image-x-generic", "P"}},
        {QStringLiteral("bnImgCut"), {"edit-cut", "X"}},
        {QStringLiteral("bnImgCopy"), {"edit-copy", "C"}},
        {QStringLiteral("bnImgPaste"), {"edit-paste", "V"}},
        {QStringLiteral("bnImgCamera"), {"camera-photo|camera-web", "Ca"}},
        {QStringLiteral("bnImgSaveAs"), {"document-save-as", "S"}},
        {QStringLiteral("bnHistoryDoc"), {"document-open-recent|appointment-new", "H"}},
        // appearance and help
        {QStringLiteral("dxSkinChooserGalleryItem"), {"preferences-desktop-theme|applications-graphics", "Sk"}},
        {QStringLiteral("bnColorShema"), {"color-select|preferences-desktop-color", "Co"}},
        {QStringLiteral("bnDisableSkin"), {"edit-clear|process-stop", "No"}},
        {QStringLiteral("bnSendComment"), {"mail-message-new|mail-send", "@"}},
        {QStringLiteral("bnSupport"), {"help-faq|help-browser", "?"}},
        {QStringLiteral("bnSiteKL"), {"go-home|applications-internet", "W"}},
        {QStringLiteral("bnForumKL"), {"system-users|user-available", "Fo"}},
        {QStringLiteral("bnPin"), {"view-pin", "P"}},
        {QStringLiteral("bnAlertClose"), {"window-close", "X"}},
        {QStringLiteral("bnAlertPerson"), {"avatar-default|contact-new", "P"}},
        {QStringLiteral("bnAlertEvent"), {"x-office-calendar|appointment-new", "E"}},
        {QStringLiteral("bnAlertMail"), {"mail-send|mail-message-new", "@"}},
        {QStringLiteral("bnHelp"), {"help-browser|help-contents", "?"}},
        {QStringLiteral("bnAbout"), {"help-about|dialog-information", "i"}},
    };
    return t;
}

QColor badgeColour(const QString& name)
{
    static const QColor colours[] = {QColor(0x2b, 0x57, 0x9a), QColor(0x21, 0x73, 0x46), QColor(0xb7, 0x47, 0x2a),
                                     QColor(0x7a, 0x4c, 0x9e), QColor(0x0f, 0x7b, 0x8a), QColor(0x8a, 0x6d, 0x0f)};
    return colours[qHash(name) % 6];
}

QString initials(const QString& name)
{
    // "bnTaskToday" -> "TT"
    QString rest = name;
    if (rest.startsWith(QStringLiteral("bn")))
        rest = rest.mid(2);
    QString mark;
    for (const QChar c : rest)
        if (c.isUpper() && mark.size() < 2)
            mark += c;
    return mark.isEmpty() ? rest.left(1).toUpper() : mark;
}

} // namespace

QIcon commandIcon(const QString& name)
{
    ui::ensureIconTheme();
    const auto it = table().constFind(name);
    QString names;
    QString mark;
    if (it != table().constEnd()) {
        names = QString::fromLatin1(it->names);
        mark = QString::fromLatin1(it->mark);
    } else {
        // Commands named by kind share their kind's icon.
        if (name.startsWith(QStringLiteral("bnNew")) || name.startsWith(QStringLiteral("bnAdd")))
            names = QStringLiteral("list-add");
        else if (name.startsWith(QStringLiteral("bnEdit")))
            names = QStringLiteral("document-edit");
        else if (name.startsWith(QStringLiteral("bnDel")))
            names = QStringLiteral("edit-delete");
        else if (name.startsWith(QStringLiteral("bnPrint")))
            names = QStringLiteral("document-print");
        else if (name.startsWith(QStringLiteral("bnUp")))
            names = QStringLiteral("go-up");
        else if (name.startsWith(QStringLiteral("bnDown")))
            names = QStringLiteral("go-down");
        else if (name.startsWith(QStringLiteral("bnSelectFolder")))
            names = QStringLiteral("folder-open|document-open");
        mark = initials(name);
    }
    const QIcon badge = ui::badgeIcon(mark, badgeColour(name), {QSize(16, 16), QSize(24, 24), QSize(32, 32)});
    if (names.isEmpty())
        return badge;
    return ui::themedIcon(names.split(QLatin1Char('|')), badge);
}

} // namespace kl
