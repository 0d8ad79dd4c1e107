/*
 * Writes a file into an output folder through a uniquely named temporary, which is renamed onto
 * the target name only by Commit, so the target is replaced only once every byte has been written.
 * TFileSystem wraps the POSIX calls so that they can be replaced, and TOutputDirectory holds the
 * descriptor that every name is resolved against. The constructor checks the name and whatever
 * stands there now, creates the temporary exclusively and gives it the old file's permissions.
 * Sink() then streams bytes into it, and Commit closes and renames it. Discard, which the
 * destructor also runs, removes a temporary that is still there. RemoveStaleTemporaries deletes
 * temporaries whose writing process is gone.
 */
#include "orvanta/atomic_file.hpp"

#include "orvanta/errors.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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
    // With AT_SYMLINK_NOFOLLOW a symbolic link is reported as itself, so the constructor sees a
    // link standing in the target's place and refuses it instead of following it.
    return ::fstatat(dirfd, name, st, AT_SYMLINK_NOFOLLOW);
}
int TFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
TFileSystem& TFileSystem::Posix() {
    static TFileSystem posix;
    return posix;
}

// AT_FDCWD resolves names against the working directory. The destructor's fd_ >= 0 check never
// closes it, and with path_ empty PathOf returns the bare name.
TOutputDirectory::TOutputDirectory() : fd_(AT_FDCWD) {}

TOutputDirectory::TOutputDirectory(const std::string& path) : fd_(-1), path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error::BadInput("Ausgabeordner \"" + path + "\" lässt sich nicht öffnen: " + std::strerror(errno));
}

TOutputDirectory::~TOutputDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

// Example: "out" and "a.bmp" give "out/a.bmp", and "out/" gives the same without a doubled slash.
std::string TOutputDirectory::PathOf(const std::string& name) const {
    if (path_.empty()) return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

namespace {
constexpr const char* kTemporaryPrefix = ".orvanta-";
constexpr const char* kTemporarySuffix = ".tmp";
} // namespace

// A slash would reach another folder relative to dirfd, and an embedded NUL would cut short the C
// string the system calls see.
void CheckFileName(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) throw Error::CreateFile(name);
}

class TAtomicFile::FileSink final : public TByteSink {
public:
    FileSink(TFileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    // Loops because write may take fewer bytes than asked. EINTR retries, while a return of 0 or
    // any other error raises a stream error.
    void Write(std::span<const std::uint8_t> bytes) override {
        const std::uint8_t* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            // Linux moves at most about 2 GiB per call.
            const ssize_t n = fs_.Write(fd_, p, std::min<std::size_t>(left, 1u << 30));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Error::StreamWrite();
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    TFileSystem& fs_;
    int fd_;
};

TAtomicFile::TAtomicFile(const TOutputDirectory& dir, std::string name, TFileSystem& fs)
    : fs_(fs), dirfd_(dir.Fd()), name_(std::move(name)) {
    CheckFileName(name_);
    mode_t mode = 0;
    struct stat st {};
    if (fs_.StatAt(dirfd_, name_.c_str(), &st) == 0) {
        // Only a writable file is replaced; a file without any write permission counts as
        // read-only even for a user the system would let write it. A link or a folder in
        // its place is the user's own and stays.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) throw Error::CreateFile(name_);
        // The replaced file's permission bits, set on the temporary so that the renamed file keeps
        // them; 0 means no file stood there.
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw Error::CreateFile(name_); // a name the file system refuses, or a folder we may not search
    }

    // Shared by every instance. With the pid it makes the names distinct, and a clash that O_EXCL
    // reports as EEXIST is retried, up to 100 times.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string temporary =
            kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kTemporarySuffix;
        // Mode 0666 is further reduced by the umask unless the Fchmod below sets the old file's
        // bits.
        fd_ = fs_.OpenAt(dirfd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) temporary_ = std::move(temporary);
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) throw Error::CreateFile(name_);
    if (mode != 0 && fs_.Fchmod(fd_, mode) != 0) {
        Discard();
        throw Error::CreateFile(name_);
    }
    sink_ = std::make_unique<FileSink>(fs_, fd_);
}

TAtomicFile::~TAtomicFile() { Discard(); }

TByteSink& TAtomicFile::Sink() noexcept { return *sink_; }

// Closing before the rename catches a write error that close reports late. On either failure the
// temporary is removed and the target keeps its old content.
void TAtomicFile::Commit() {
    const int rc = fs_.Close(fd_);
    fd_ = -1;
    if (rc != 0) {
        Discard();
        throw Error::StreamWrite();
    }
    if (fs_.RenameAt(dirfd_, temporary_.c_str(), name_.c_str()) != 0) {
        Discard();
        throw Error::CreateFile(name_);
    }
    // With the name cleared, the destructor's Discard leaves the renamed file alone.
    temporary_.clear();
}

// Resets both fields, so a second call does nothing.
void TAtomicFile::Discard() noexcept {
    if (fd_ >= 0) fs_.Close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) fs_.UnlinkAt(dirfd_, temporary_.c_str());
    temporary_.clear();
}

int RemoveStaleTemporaries(const TOutputDirectory& dir) {
    // Opens a separate descriptor because closedir closes the one fdopendir took, while dir's own
    // stays open.
    const int fd = ::openat(dir.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    const std::string prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The name must be longer than prefix plus suffix and carry both, as ".orvanta-4711-3.tmp"
        // does.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // strtol stops at the '-', so ".orvanta-4711-3.tmp" yields 4711.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Only a file whose writer is gone: a running save's temporary is its own business.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(dir.Fd(), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

} // namespace orvanta
