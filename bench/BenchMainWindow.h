#pragma once
// What the benchmarks of the real main window share: settings as an earlier
// run left them, the projects registered in the master database's working
// copy (bench::workingMaster), and the peak memory of the process.
#include "BenchProject.h"

#include "database/TdmMain.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/TaskDialog.h"

#include <QApplication>
#include <QWidget>

#include <QFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace kl::bench {

// Settings of an earlier run in the run's folder: a machine without any would
// start with the new-project wizard and wait there.
inline void settingsOfAnEarlierRun(const QTemporaryDir& dir)
{
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
    reg.writeInteger(QStringLiteral("WindowState"), 0);
}

// Lists the project in the master database as the recent list shows it.
inline void registerProject(TdmMain& dm, int id, const QString& file, const QString& docPath = QString(), int langId = 1,
                            int persons = 0)
{
    dm.ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, "
                                          "IS_EXAMPLE, GROUP_ID, PERS_COUNT, CREATE_DATE) VALUES (?, 'Large', ?, ?, "
                                          "'', ?, 0, 0, ?, '2024-01-01T00:00:00')"),
                           {{{}, id}, {{}, file}, {{}, docPath}, {{}, langId}, {{}, persons}});
}

// Closes the main window, declining the archive copy closing may offer (a
// benchmark has nobody to answer it).
inline void closeDeclining(QWidget* window)
{
    ui::ScriptedTaskDialogs tasks;
    tasks.answerUnexpected(ui::Button::No);
    window->close();
    QApplication::processEvents();
}

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in megabytes; 0 when unknown.
inline double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(n)) / 1024.0;
    return 0;
}

// The peak resident memory (VmHWM), in megabytes.
inline double peakRssMb()
{
    return statusMb("VmHWM:");
}

// The resident memory now (VmRSS), in megabytes.
inline double currentRssMb()
{
    return statusMb("VmRSS:");
}

// The processor time of the whole process so far (every thread, user and
// system), in milliseconds.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Starts the peak over from the present use, so that what came before does
// not count; false where the system cannot.
inline bool resetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

} // namespace kl::bench
