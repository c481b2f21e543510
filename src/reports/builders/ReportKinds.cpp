/*
 * Holds the one table that ties a report code to its file prefix, title, head options, default
 * sections and builder, with lookups over it. A caller finds the row by code, takes the default
 * section list or its own, and calls the row's builder. Other code, such as beginReport, reads the
 * same row to decide what goes into the head, so changing a row alters the files written as well
 * as the captions.
 */
#include "reports/builders/ReportKinds.h"

#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"

#include "reports/builders/cards/Cards.h"
#include "reports/builders/person/PersonCard.h"
#include "reports/builders/registers/BirthdayReport.h"
#include "reports/builders/registers/ChronoReport.h"
#include "reports/builders/registers/FamilyBookReport.h"
#include "reports/builders/registers/LineageReports.h"
#include "reports/builders/registers/RegisterReport.h"
#include "reports/builders/stat/StatReport.h"

namespace kl {

// The table is built on the first call, which C++ makes thread-safe, and never changes afterwards,
// so pointers into it stay valid while the program runs. Rows are filled by position and must
// follow the field order of ReportKind. The comment text is read as Latin-1, so keep it ASCII; the
// id is appended directly, so a blank before it belongs in the text, and a text that already ends
// the comment gets no id. PERS_ANKETA has a null builder, so test the pointer before calling it.
// Codes must be unique, because the first match is taken.
const std::vector<ReportKind>& reportKinds()
{
    // clang-format off
    static const std::vector<ReportKind> kinds = {
        {"PERS", "PERS", LocRes::sReport1, false, "<!-- PersonID = ", true, true,
         "HEAD_1;NOTE_1;FAM_1;FACT_1;NAME_1;DOCS_1;EVEN_0;SOUR_1", "Карточка персоны", &CreatePersReport},
        {"PERS1", "PERS1", LocRes::sAscendingList, false, nullptr, false, true, "HEAD_1",
         "Роспись восходящая (предки)", &CreateAncestorsReport},
        {"PERS2", "PERS2", LocRes::sDescendingList, false, nullptr, false, true, "HEAD_1",
         "Роспись нисходящая (потомки)", &CreateDescendantsReport},
        {"PERS3", "PERS3", LocRes::sReport4, false, nullptr, false, true, "HEAD_1",
         "Роспись (все персоны) - таблица членов семьи", &CreateAllPersonsReport},
        {"PERS_CHRONO", "PERS_CHRONO", LocRes::sChronoTitle, false, nullptr, false, true, "HEAD_1", "Хронология",
         &CreateChronoReport},
        {"PERS_ANKETA", "", LocRes::sReport1, false, nullptr, false, false, "", "Анкета/Опросник", nullptr},
        {"PERS_BOOK", "FAMBOOK_", LocRes::sReport8, true, nullptr, false, true, "", "Фамильная книга", &CreateFamilyBookReport},
        {"PERS_BIRTHDAY", "FAM", LocRes::sBirthdays, false, nullptr, true, true, "", "Дни рождения", &CreateBirthdayReport},
        {"FAM", "FAM", LocRes::sCardFamily, false, "<!-- FamID = ", true, true, "HEAD_1;NOTE_1;CHILDS_1;DOCS_1;SOUR_1",
         "Карточка семьи", &CreateFamReport},
        {"DOC", "DOC", LocRes::sDoc, false, "<!-- DocID = ", true, true, "IMAGE_1;HEAD_1;PERS_1;FAM_1;EVEN_1;SOUR_1",
         "Карточка документа", &CreateDocReport},
        {"EVEN", "PERSEVNT", LocRes::sCardEvent, true, "<!-- PersEvenID = ", true, true, "HEAD_1;NOTE_1;DOCS_1;SOUR_1",
         "Карточка события", &CreateEventReport},
        {"DYNA", "DYN", LocRes::sCardGenus, false, "<!-- DynastyID=", true, true, "HEAD_1;NOTE_1",
         "Карточка династии", &CreateDynastyReport},
        {"PLACE", "PLACE", LocRes::sCardPlace, false, "<!-- PlaceID = ", true, true,
         "HEAD_1;NAME_1;EVEN_1;DOCS_1;SOUR_1", "Карточка места", &CreatePlaceReport},
        {"SOUR", "REPO", LocRes::sCardSource, false, "<!-- SourID = ", true, true, "HEAD_1;NOTE_1;CITAT_1",
         "Карточка источника", &CreateSourReport},
        {"EVENT_TYPE", "EVNTTYPE", LocRes::sCardEventType, false, "<!-- EventTypeID=", true, true,
         "HEAD_1;NOTE_1;MEMBER_1;ADDFIELD_1", "Карточка типа события", &CreateEventTypeReport},
        {"REPO", "REPO", LocRes::sCardRepo, false, "<!-- RepoID = ", true, true, "HEAD_1;NOTE_1",
         "Карточка репозитария", &CreateRepoReport},
        {"REWARD", "REWARD", LocRes::sCardReward, false, "<!-- pRewardID = ", true, true, "HEAD_1;EVEN_1;NOTE_1",
         "Карточка награды", &CreateRewardReport},
        {"CEMETERY", "CEMETERY", LocRes::sCardCemetery, false, "<!-- pCemeteryID = ", true, true,
         "HEAD_1;EVEN_1;NOTE_1", "Карточка кладбища", &CreateCemeteryReport},
        {"CHURCH", "CHURCH", LocRes::sCardChurch, false, "<!-- pChurchID = ", true, true, "HEAD_1;EVEN_1;NOTE_1",
         "Карточка храма", &CreateChurchReport},
        {"TASK", "TASK", LocRes::sCardTask, true, "<!-- TaskID = ", false, false, "HEAD_1", "Карточка задачи",
         &CreateTaskReport},
        // The statistics report writes its fixed comment line instead of a record comment.
        {"STAT", "STAT", LocRes::sStatisticsProj, true, "<!-- Statistic project -->", true, true,
         "PROJ_1;STATC_1;STATF_1", "Статистика по проекту", &CreateStatReport},
    };
    // clang-format on
    return kinds;
}

QString reportHeaderTitle(const ReportKind& kind)
{
    // The language comes from the program, not from a report context's langCode, so the header can
    // differ in language from the report's own text.
    if (GetLangCode() == QLatin1String("RU"))
        return QString::fromUtf8(kind.russianTitle);
    // The chronology's own caption names its person; the header names the kind.
    return GetUIString(kind.title == LocRes::sChronoTitle ? LocRes::sReport7 : kind.title);
}

const ReportKind* findReportKind(const QString& code)
{
    // The whole code is compared, which matters because "PERS" also begins several other codes.
    // Titles cannot serve as a key: PERS and PERS_ANKETA share one.
    for (const ReportKind& k : reportKinds())
        if (code == QLatin1String(k.code))
            return &k;
    return nullptr;
}

QString defaultReportSections(const QString& code)
{
    const ReportKind* k = findReportKind(code);
    // An empty result does not prove the code unknown: PERS_ANKETA, PERS_BOOK and PERS_BIRTHDAY
    // have empty lists too. Use findReportKind to tell them apart.
    return k ? QString::fromUtf8(k->defaultSections) : QString();
}

} // namespace kl
