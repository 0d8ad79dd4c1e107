// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file that appears whole or not at all. The bytes go to a temporary file beside the
// target, which Commit() renames over it once every byte is written and the file is
// closed. Until then, and on any failure, the old file stays as it was; the destructor
// of an uncommitted file removes the temporary.
#pragma once

#include "orvanta/byte_sink.hpp"
#include "orvanta/errors.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace orvanta {

// The system calls a save makes; a test replaces them to fail on demand.
class TFileSystem {
public:
    virtual ~TFileSystem() = default;
    virtual int OpenAt(int dirfd, const char* name, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, std::size_t n);
    virtual int Close(int fd);
    virtual int RenameAt(int dirfd, const char* from, const char* to);
    virtual int UnlinkAt(int dirfd, const char* name);
    virtual int StatAt(int dirfd, const char* name, struct stat* st);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t uid, gid_t gid);
    virtual int Fdatasync(int fd);
    virtual int Fsync(int fd);

    static TFileSystem& Posix();
};

// The folder files are saved in: the current directory, or one opened by path.
class TOutputDirectory {
public:
    // The process's current directory; the folder's fsync goes through fs.
    explicit TOutputDirectory(TFileSystem& fs = TFileSystem::Posix());
    // Raises an error naming the folder when it cannot be opened.
    explicit TOutputDirectory(const std::string& path, TFileSystem& fs = TFileSystem::Posix());
    ~TOutputDirectory();
    TOutputDirectory(const TOutputDirectory&) = delete;
    TOutputDirectory& operator=(const TOutputDirectory&) = delete;

    int Fd() const noexcept { return fd_; }
    // The path of a file in this folder, as a user would type it.
    std::string PathOf(const std::string& name) const;
    // The folder for a message: its absolute path, as far as it can be known.
    std::string Shown() const;

    // Makes the renames that replaced files durable (the folder's fsync); a job calls it
    // after its last save. Does nothing when no save replaced a file since the last call.
    void Flush() const noexcept;
    void MarkReplaced() const noexcept { replaced_ = true; }

private:
    TFileSystem& fs_;
    int fd_;
    std::string path_;
    mutable std::atomic<bool> replaced_{false};
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporaries of saves in flight before the
// process ends by the signal as it would have without.
void InstallInterruptCleanup();

// The temporaries that clean-up removes. A module opened at run time carries its own copy
// of this library; its saves join the program's registry, which the handler sweeps.
struct TTemporaryRegistry {
    void (*Lock)();
    void (*Unlock)();
    int (*Register)(int dirfd, const char* name);
    void (*Unregister)(int slot);
};
const TTemporaryRegistry* ProcessTemporaries() noexcept;
void ShareTemporaries(const TTemporaryRegistry* registry) noexcept;

// One file name, never a path: raises "Unable to create file "<name>"" for a name with
// a separator or a NUL, which would otherwise write somewhere else.
void CheckFileName(const std::string& name);

class TAtomicFile {
public:
    // Checks the name and what stands there now (only a writable regular file is
    // replaced; its permission bits are kept), then creates the temporary, with newMode
    // (less the umask) when nothing stands there. Raises "Unable to create file "<name>"".
    TAtomicFile(const TOutputDirectory& dir, std::string name, TFileSystem& fs = TFileSystem::Posix(),
                mode_t newMode = 0666);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const std::string& Name() const noexcept { return name_; }
    // Where the content goes; a failed write raises "Stream write error".
    TByteSink& Sink() noexcept;
    // Closes the temporary ("Stream write error" on failure) and renames it over the
    // target ("Unable to create file"). After a failure the file is discarded.
    void Commit();
    // Removes the temporary; the target is untouched. Idempotent.
    void Discard() noexcept;

private:
    class FileSink;
    TFileSystem& fs_;
    const TOutputDirectory& dir_;
    int dirfd_;
    bool replacing_ = false;
    int inFlight_ = -1;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
    std::unique_ptr<FileSink> sink_;
};

// Removes temporary files that a save killed part-way (power cut, SIGKILL) left in dir:
// those whose writer provably no longer runs (its lock is free, and its process is gone
// from this host's pid namespace or it is an hour old). Returns how many it removed.
int RemoveStaleTemporaries(const TOutputDirectory& dir);

} // namespace orvanta
