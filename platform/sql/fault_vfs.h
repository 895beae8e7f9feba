// A test VFS of the SQL client's tests: SQLite's default VFS, wrapped so that a test can make
// writes fail (a full disk, an I/O error) in the files of one kind, or take shared memory away
// so that the shared journal cannot be used. Installed as the default VFS while it lives; the
// client's connection is closed when it goes.
#pragma once

#include <sqlite3.h>

#include <cstring>

#include "platform/sql/sql.h"

namespace sql::testing {

class FaultVfs {
public:
    // The files whose writes fail.
    enum Files : unsigned { kNone = 0, kDatabase = 1, kJournal = 2, kTemporary = 4 };

    FaultVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "qv_fault";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FaultVfs::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultVfs() {
        sql::disconnect();  // a connection made through it goes first
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Writes to `files` fail with `error` (SQLITE_FULL, SQLITE_IOERR_WRITE ...) from now on.
    void fail_writes(unsigned files, int error) {
        failing_ = files;
        error_ = error;
    }
    // Files opened from now on offer no shared memory.
    void without_shared_memory(bool off) { no_shm_ = off; }
    int failed_writes() const { return failed_; }

private:
    struct File {
        sqlite3_file base;
        FaultVfs* vfs;
        unsigned kind;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
        auto* self = static_cast<FaultVfs*>(vfs->pAppData);
        File* f = of(file);
        std::memset(f, 0, sizeof(File));
        const int rc = self->real_->xOpen(self->real_, name, f->real(), flags, out);
        if (rc != SQLITE_OK) return rc;
        f->vfs = self;
        if (flags & SQLITE_OPEN_MAIN_DB) f->kind = kDatabase;
        if (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) f->kind = kJournal;
        if (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                     SQLITE_OPEN_SUBJOURNAL))
            f->kind = kTemporary;
        self->methods_ = *f->real()->pMethods;
        self->methods_.xClose = &FaultVfs::close;
        self->methods_.xRead = [](sqlite3_file* p, void* b, int n, sqlite3_int64 o) {
            return of(p)->real()->pMethods->xRead(of(p)->real(), b, n, o);
        };
        self->methods_.xWrite = &FaultVfs::write;
        self->methods_.xTruncate = [](sqlite3_file* p, sqlite3_int64 n) {
            return of(p)->real()->pMethods->xTruncate(of(p)->real(), n);
        };
        self->methods_.xSync = [](sqlite3_file* p, int flags) {
            return of(p)->real()->pMethods->xSync(of(p)->real(), flags);
        };
        self->methods_.xFileSize = [](sqlite3_file* p, sqlite3_int64* n) {
            return of(p)->real()->pMethods->xFileSize(of(p)->real(), n);
        };
        self->methods_.xLock = [](sqlite3_file* p, int l) {
            return of(p)->real()->pMethods->xLock(of(p)->real(), l);
        };
        self->methods_.xUnlock = [](sqlite3_file* p, int l) {
            return of(p)->real()->pMethods->xUnlock(of(p)->real(), l);
        };
        self->methods_.xCheckReservedLock = [](sqlite3_file* p, int* r) {
            return of(p)->real()->pMethods->xCheckReservedLock(of(p)->real(), r);
        };
        self->methods_.xFileControl = [](sqlite3_file* p, int op, void* a) {
            return of(p)->real()->pMethods->xFileControl(of(p)->real(), op, a);
        };
        self->methods_.xSectorSize = [](sqlite3_file* p) {
            return of(p)->real()->pMethods->xSectorSize(of(p)->real());
        };
        self->methods_.xDeviceCharacteristics = [](sqlite3_file* p) {
            return of(p)->real()->pMethods->xDeviceCharacteristics(of(p)->real());
        };
        if (self->methods_.iVersion >= 2) {
            self->methods_.xShmMap = [](sqlite3_file* p, int pg, int sz, int ext,
                                        void volatile** out) {
                return of(p)->real()->pMethods->xShmMap(of(p)->real(), pg, sz, ext, out);
            };
            self->methods_.xShmLock = [](sqlite3_file* p, int off, int n, int flags) {
                return of(p)->real()->pMethods->xShmLock(of(p)->real(), off, n, flags);
            };
            self->methods_.xShmBarrier = [](sqlite3_file* p) {
                of(p)->real()->pMethods->xShmBarrier(of(p)->real());
            };
            self->methods_.xShmUnmap = [](sqlite3_file* p, int del) {
                return of(p)->real()->pMethods->xShmUnmap(of(p)->real(), del);
            };
        }
        if (self->methods_.iVersion >= 3) {
            self->methods_.xFetch = [](sqlite3_file* p, sqlite3_int64 o, int n, void** out) {
                return of(p)->real()->pMethods->xFetch(of(p)->real(), o, n, out);
            };
            self->methods_.xUnfetch = [](sqlite3_file* p, sqlite3_int64 o, void* q) {
                return of(p)->real()->pMethods->xUnfetch(of(p)->real(), o, q);
            };
        }
        // Without shared memory: the methods of version 1, which have none (nor a memory map).
        self->methods_v1_ = self->methods_;
        self->methods_v1_.iVersion = 1;
        f->base.pMethods = self->no_shm_ ? &self->methods_v1_ : &self->methods_;
        return SQLITE_OK;
    }
    static int close(sqlite3_file* p) {
        const int rc = of(p)->real()->pMethods->xClose(of(p)->real());
        p->pMethods = nullptr;
        return rc;
    }
    static int write(sqlite3_file* p, const void* b, int n, sqlite3_int64 o) {
        File* f = of(p);
        if ((f->vfs->failing_ & f->kind) != 0) {
            ++f->vfs->failed_;
            return f->vfs->error_;
        }
        return f->real()->pMethods->xWrite(f->real(), b, n, o);
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};     // the real file's methods, each passed through
    sqlite3_io_methods methods_v1_{};  // the same without shared memory
    unsigned failing_ = kNone;
    int error_ = SQLITE_FULL;
    bool no_shm_ = false;
    int failed_ = 0;
};

}  // namespace sql::testing
