// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/atomic_file.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvanta {

int TFileSystem::OpenAt(int dirfd, const char* name, int flags, mode_t mode) {
    return ::openat(dirfd, name, flags, mode);
}
ssize_t TFileSystem::Write(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }
int TFileSystem::Close(int fd) { return ::close(fd); }
int TFileSystem::RenameAt(int dirfd, const char* from, const char* to) { return ::renameat(dirfd, from, dirfd, to); }
int TFileSystem::UnlinkAt(int dirfd, const char* name) { return ::unlinkat(dirfd, name, 0); }
int TFileSystem::StatAt(int dirfd, const char* name, struct stat* st) {
    return ::fstatat(dirfd, name, st, AT_SYMLINK_NOFOLLOW);
}
int TFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int TFileSystem::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int TFileSystem::Fdatasync(int fd) { return ::fdatasync(fd); }
int TFileSystem::Fsync(int fd) { return ::fsync(fd); }
TFileSystem& TFileSystem::Posix() {
    static TFileSystem posix;
    return posix;
}

TOutputDirectory::TOutputDirectory(TFileSystem& fs) : fs_(fs), fd_(AT_FDCWD) {}

TOutputDirectory::TOutputDirectory(const std::string& path, TFileSystem& fs) : fs_(fs), fd_(-1), path_(path) {
    // For lookup only: a folder we may write and search but not list is still a place to save.
    fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error::BadInput("Ausgabeordner \"" + path + "\" lässt sich nicht öffnen: " + GermanSystemError(errno));
}

TOutputDirectory::~TOutputDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

void TOutputDirectory::Flush() const noexcept {
    if (!replaced_.exchange(false)) return;
    // The renames that replaced files reach the disk with the folder's own entries.
    const int fd = fs_.OpenAt(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return; // a folder we may not read cannot be flushed; its renames stand
    fs_.Fsync(fd);
    fs_.Close(fd);
}

std::string TOutputDirectory::PathOf(const std::string& name) const {
    if (path_.empty()) return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

std::string TOutputDirectory::Shown() const {
    if (!path_.empty() && path_.front() == '/') return path_;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path_.empty() ? "." : path_;
    const std::string here = cwd;
    if (path_.empty() || path_ == ".") return here;
    return (here == "/" ? "" : here) + "/" + path_;
}

namespace {
// Why a save failed: the system's reason in German, and where.
std::string Why(int error, const TOutputDirectory& dir) { return GermanSystemError(error) + " (" + dir.Shown() + ")"; }
std::string Why(const std::string& reason, const TOutputDirectory& dir) { return reason + " (" + dir.Shown() + ")"; }
} // namespace

namespace {
constexpr const char* kTemporaryPrefix = ".orvanta-";
constexpr const char* kTemporarySuffix = ".tmp";
// A writer older than this whose lock is free is gone, whatever its name says.
constexpr time_t kStaleAge = 60 * 60;

// Who writes: this boot of this host and this pid namespace. A temporary whose name carries
// another identity belongs to a writer whose pid means nothing here.
const std::string& WriterIdentity() {
    static const std::string identity = [] {
        std::string boot = "0";
        if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
            char id[64] = {};
            if (std::fgets(id, sizeof id, f) != nullptr) boot.assign(id, std::min<std::size_t>(8, std::strlen(id)));
            std::fclose(f);
        }
        struct stat ns {};
        const unsigned long long nsInode = ::stat("/proc/self/ns/pid", &ns) == 0 ? ns.st_ino : 0;
        return boot + "-" + std::to_string(nsInode);
    }();
    return identity;
}

// The temporaries in flight, for the signal handler: it may only read plain memory.
struct TInFlight {
    std::atomic<bool> used{false};
    int dirfd = -1;
    char name[128] = {};
};
// A parallel year holds a few months of every format at once.
constexpr int kInFlightSlots = 64;
TInFlight g_inFlight[kInFlightSlots];

// Held while a temporary is registered and created, and by the signal handler from its
// sweep on: no worker can create a temporary the sweep has already passed.
std::atomic_flag g_registering = ATOMIC_FLAG_INIT;

extern const TTemporaryRegistry kOwnRegistry;
extern std::atomic<const TTemporaryRegistry*> g_registry;

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

// The registry's lock, with the interrupts blocked on this thread meanwhile: the handler
// takes the lock too and must never wait for the thread it runs on.
class TRegistryLock {
public:
    TRegistryLock() {
        const sigset_t block = InterruptSignals();
        ::pthread_sigmask(SIG_BLOCK, &block, &previous_);
        g_registry.load(std::memory_order_acquire)->Lock();
    }
    ~TRegistryLock() {
        g_registry.load(std::memory_order_acquire)->Unlock();
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    TRegistryLock(const TRegistryLock&) = delete;
    TRegistryLock& operator=(const TRegistryLock&) = delete;

private:
    sigset_t previous_;
};

void LockOwnRegistry() {
    while (g_registering.test_and_set(std::memory_order_acquire)) {}
}

void UnlockOwnRegistry() { g_registering.clear(std::memory_order_release); }

// Call under TRegistryLock.
int RegisterInOwnRegistry(int dirfd, const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= sizeof g_inFlight[0].name) return -1;
    for (int i = 0; i < kInFlightSlots; ++i) {
        TInFlight& slot = g_inFlight[i];
        if (slot.used.load(std::memory_order_relaxed)) continue;
        slot.dirfd = dirfd;
        std::memcpy(slot.name, name, length + 1);
        slot.used.store(true, std::memory_order_release); // published whole, for the handler
        return i;
    }
    return -1; // more saves at once than slots; that one is left to the next start's clean-up
}

void UnregisterInOwnRegistry(int slot) {
    if (slot >= 0) g_inFlight[slot].used.store(false, std::memory_order_release);
}

const TTemporaryRegistry kOwnRegistry{LockOwnRegistry, UnlockOwnRegistry, RegisterInOwnRegistry,
                                      UnregisterInOwnRegistry};
std::atomic<const TTemporaryRegistry*> g_registry{&kOwnRegistry};

int RegisterInFlight(int dirfd, const std::string& name) {
    return g_registry.load(std::memory_order_acquire)->Register(dirfd, name.c_str());
}

void UnregisterInFlight(int slot) { g_registry.load(std::memory_order_acquire)->Unregister(slot); }

extern "C" void RemoveInFlightAndDie(int sig) {
    // Never released: the process ends below, and a worker about to create a temporary
    // waits for the lock until then.
    while (g_registering.test_and_set(std::memory_order_acquire)) {}
    for (TInFlight& slot : g_inFlight)
        if (slot.used.load(std::memory_order_acquire)) ::unlinkat(slot.dirfd, slot.name, 0);
    ::signal(sig, SIG_DFL);
    const sigset_t unblock = InterruptSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
}
} // namespace

const TTemporaryRegistry* ProcessTemporaries() noexcept { return g_registry.load(std::memory_order_acquire); }

void ShareTemporaries(const TTemporaryRegistry* registry) noexcept {
    g_registry.store(registry != nullptr ? registry : &kOwnRegistry, std::memory_order_release);
}

void InstallInterruptCleanup() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction sa {};
        sa.sa_handler = RemoveInFlightAndDie;
        sa.sa_mask = InterruptSignals(); // a second signal must not interrupt the sweep
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

void CheckFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) throw Error::CreateFile(name, "ein Dateiname darf kein \"/\" enthalten");
    if (name.find('\0') != std::string::npos) throw Error::CreateFile(name, "ein Dateiname darf kein NUL enthalten");
}

class TAtomicFile::FileSink final : public TByteSink {
public:
    FileSink(TFileSystem& fs, int fd, const TOutputDirectory& dir) : fs_(fs), fd_(fd), dir_(dir) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        const std::uint8_t* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            // Linux moves at most about 2 GiB per call.
            const ssize_t n = fs_.Write(fd_, p, std::min<std::size_t>(left, 1u << 30));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Error::StreamWrite(Why(n == 0 ? ENOSPC : errno, dir_));
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    TFileSystem& fs_;
    int fd_;
    const TOutputDirectory& dir_;
};

TAtomicFile::TAtomicFile(const TOutputDirectory& dir, std::string name, TFileSystem& fs, mode_t newMode)
    : fs_(fs), dir_(dir), dirfd_(dir.Fd()), name_(std::move(name)) {
    CheckFileName(name_);
    struct stat st {};
    if (fs_.StatAt(dirfd_, name_.c_str(), &st) == 0) {
        // Only a writable file is replaced; a file without any write permission counts as
        // read-only even for a user the system would let write it. A link or a folder in
        // its place is the user's own and stays.
        if (S_ISDIR(st.st_mode)) throw Error::CreateFile(name_, Why("an seiner Stelle steht ein Ordner", dir_));
        if (S_ISLNK(st.st_mode))
            throw Error::CreateFile(name_, Why("an seiner Stelle steht eine symbolische Verknüpfung", dir_));
        if (!S_ISREG(st.st_mode)) throw Error::CreateFile(name_, Why("an seiner Stelle steht keine Datei", dir_));
        if ((st.st_mode & 0222) == 0) throw Error::CreateFile(name_, Why("die Datei ist schreibgeschützt", dir_));
        replacing_ = true;
    } else if (errno != ENOENT) {
        // a name the file system refuses, or a folder we may not search
        throw Error::CreateFile(name_, Why(errno, dir_));
    }

    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string temporary = kTemporaryPrefix + WriterIdentity() + "-" + std::to_string(::getpid()) + "-" +
                                std::to_string(counter++) + kTemporarySuffix;
        // Known to the signal handler before it exists, and made under the handler's lock:
        // once the handler sweeps, no worker creates another.
        int error = 0;
        {
            const TRegistryLock lock;
            inFlight_ = RegisterInFlight(dirfd_, temporary);
            fd_ = fs_.OpenAt(dirfd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
            error = errno;
            if (fd_ < 0) {
                UnregisterInFlight(inFlight_);
                inFlight_ = -1;
            }
        }
        if (fd_ >= 0) {
            temporary_ = std::move(temporary);
            break;
        }
        errno = error;
        if (errno != EEXIST) break;
    }
    if (fd_ < 0) throw Error::CreateFile(name_, Why(errno, dir_));
    // Held until the rename: while it is held, no clean-up anywhere takes the file for a dead one.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (replacing_) {
        // The file keeps its owner (when we may give it), group and permissions, but never
        // setuid or setgid: a page is no program.
        const bool ownerOk = (st.st_uid == ::geteuid() && st.st_gid == ::getegid()) || ::geteuid() != 0 ||
                             fs_.Fchown(fd_, st.st_uid, st.st_gid) == 0;
        if (!ownerOk || fs_.Fchmod(fd_, st.st_mode & 0777) != 0) {
            const int error = errno;
            Discard();
            throw Error::CreateFile(name_, Why(error, dir_));
        }
    }
    sink_ = std::make_unique<FileSink>(fs_, fd_, dir_);
}

TAtomicFile::~TAtomicFile() { Discard(); }

TByteSink& TAtomicFile::Sink() noexcept { return *sink_; }

void TAtomicFile::Commit() {
    // An old file is only given up for one whose bytes are on the disk; a new file has
    // nothing to lose and need not wait.
    if (replacing_ && fs_.Fdatasync(fd_) != 0) {
        const int error = errno;
        Discard();
        throw Error::StreamWrite(Why(error, dir_));
    }
    const int lock = ::dup(fd_); // keeps the lock past the close, which reports write errors
    const int rc = fs_.Close(fd_);
    fd_ = -1;
    if (rc != 0) {
        const int error = errno;
        if (lock >= 0) ::close(lock);
        Discard();
        throw Error::StreamWrite(Why(error, dir_));
    }
    const bool renamed = fs_.RenameAt(dirfd_, temporary_.c_str(), name_.c_str()) == 0;
    const int renameError = errno;
    if (!renamed) Discard(); // still under the lock: no clean-up races the removal
    if (lock >= 0) ::close(lock);
    if (!renamed) throw Error::CreateFile(name_, Why(renameError, dir_));
    UnregisterInFlight(inFlight_);
    inFlight_ = -1;
    temporary_.clear();
    if (replacing_) dir_.MarkReplaced();
}

void TAtomicFile::Discard() noexcept {
    if (fd_ >= 0) fs_.Close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) fs_.UnlinkAt(dirfd_, temporary_.c_str());
    temporary_.clear();
    UnregisterInFlight(inFlight_);
    inFlight_ = -1;
}

int RemoveStaleTemporaries(const TOutputDirectory& dir) {
    const int fd = ::openat(dir.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0; // a folder we may not list has nothing we could find
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    const std::string prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
    const std::string ours = prefix + WriterIdentity() + "-";
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const int tf = ::openat(dir.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (tf < 0) continue;
        struct stat st {};
        // A writer holds its temporary's lock until the rename: a held lock is a live save.
        const bool unlocked = ::fstat(tf, &st) == 0 && S_ISREG(st.st_mode) && ::flock(tf, LOCK_EX | LOCK_NB) == 0;
        bool gone = false;
        if (unlocked) {
            // Provably gone: a writer of this host and pid namespace whose process has ended,
            // or any writer that has not touched its file for an hour.
            if (name.compare(0, ours.size(), ours) == 0) {
                const long pid = std::strtol(name.c_str() + ours.size(), nullptr, 10);
                gone = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
            }
            gone = gone || now - st.st_mtime > kStaleAge;
        }
        if (gone && ::unlinkat(dir.Fd(), name.c_str(), 0) == 0) ++removed;
        ::close(tf);
    }
    ::closedir(d);
    return removed;
}

} // namespace orvanta
