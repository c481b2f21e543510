// An SQLite file system over the default one that kills the process (SIGKILL)
// in the middle of a commit: once armed, the first write to a main database
// file past its first page. The header page then says how large the file is
// to be while the pages behind it are not written yet: the state a crash
// leaves inside a commit in rollback mode.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace kl::test {

namespace killing_vfs {

inline std::atomic<bool>& armed()
{
    static std::atomic<bool> a{false};
    return a;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same allocation
    bool mainDb;
};

inline sqlite3_vfs*& realVfs()
{
    static sqlite3_vfs* v = nullptr;
    return v;
}

inline sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

inline int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
inline int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (reinterpret_cast<File*>(f)->mainDb && armed() && o > 0)
        std::raise(SIGKILL);
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
inline int xSync(sqlite3_file* f, int fl) { return real(f)->pMethods->xSync(real(f), fl); }
inline int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheck(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int xControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int xSector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1 methods: the databases it is used on are in rollback mode.
inline const sqlite3_io_methods& methods()
{
    static const sqlite3_io_methods m = {1,       xClose, xRead,  xWrite,   xTruncate, xSync,   xFileSize,
                                         xLock,   xUnlock, xCheck, xControl, xSector,  xDevice, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr};
    return m;
}

inline int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
{
    auto* file = reinterpret_cast<File*>(f);
    std::memset(file, 0, sizeof(File));
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, out);
    if (file->real->pMethods)
        file->base.pMethods = &methods();
    return rc;
}

} // namespace killing_vfs

// Makes the killing file system the default for connections opened from now on.
inline void installKillingVfs()
{
    using namespace killing_vfs;
    static sqlite3_vfs vfs;
    if (realVfs())
        return;
    realVfs() = sqlite3_vfs_find(nullptr);
    vfs = *realVfs();
    vfs.szOsFile = static_cast<int>(sizeof(File)) + realVfs()->szOsFile;
    vfs.zName = "kl-killing";
    vfs.xOpen = xOpen;
    sqlite3_vfs_register(&vfs, 1);
}

// From now on the next write to a main database past its first page kills the process.
inline void armKillingVfs()
{
    killing_vfs::armed() = true;
}

} // namespace kl::test
