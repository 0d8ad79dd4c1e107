#include "orvanta/save.hpp"

#include "orvanta/bmp.hpp"
#include "orvanta/errors.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace orvanta {

int TFileSystem::OpenAt(int dirfd, const char* name, int flags, mode_t mode) { return ::openat(dirfd, name, flags, mode); }
ssize_t TFileSystem::Write(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }
int TFileSystem::Close(int fd) { return ::close(fd); }
int TFileSystem::RenameAt(int dirfd, const char* from, const char* to) { return ::renameat(dirfd, from, dirfd, to); }
int TFileSystem::UnlinkAt(int dirfd, const char* name) { return ::unlinkat(dirfd, name, 0); }
int TFileSystem::StatAt(int dirfd, const char* name, struct stat* st) {
    return ::fstatat(dirfd, name, st, AT_SYMLINK_NOFOLLOW);
}
int TFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
TFileSystem& TFileSystem::Posix() {
    static TFileSystem posix;
    return posix;
}

std::string MonthImageFileName(std::string_view monthName) {
    return "monat_" + std::string(monthName) + ".bmp";
}

TOutputDirectory::TOutputDirectory() : fd_(AT_FDCWD) {}

TOutputDirectory::TOutputDirectory(const std::string& path) : fd_(-1), path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error::BadInput("Ausgabeordner \"" + path + "\" lässt sich nicht öffnen: " + std::strerror(errno));
}

TOutputDirectory::~TOutputDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

std::string TOutputDirectory::PathOf(const std::string& name) const {
    if (path_.empty()) return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

namespace {

constexpr const char* kTemporaryPrefix = ".orvanta-";
constexpr const char* kTemporarySuffix = ".tmp";

// Deletes the temporary file unless the save got as far as renaming it.
class TemporaryFile {
public:
    TemporaryFile(TFileSystem& fs, int dirfd) : fs_(fs), dirfd_(dirfd) {}
    ~TemporaryFile() {
        if (fd_ >= 0) fs_.Close(fd_);
        if (!name_.empty()) fs_.UnlinkAt(dirfd_, name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Create() {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                               kTemporarySuffix;
            fd_ = fs_.OpenAt(dirfd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int Fd() const noexcept { return fd_; }
    const std::string& Name() const noexcept { return name_; }
    bool Close() {
        const int rc = fs_.Close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    void Committed() noexcept { name_.clear(); }

private:
    TFileSystem& fs_;
    int dirfd_;
    int fd_ = -1;
    std::string name_;
};

class FileSink final : public TByteSink {
public:
    FileSink(TFileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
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

} // namespace

int RemoveStaleTemporaries(const TOutputDirectory& dir) {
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
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Only a file whose writer is gone: a running save's temporary is its own business.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(dir.Fd(), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

std::string SaveMonthImage(const TSurface& surface, std::string_view monthName, const TOutputDirectory& dir,
                           TFileSystem& fs) {
    const std::string name = MonthImageFileName(monthName);
    // One file name, never a path: a separator in a month name is refused, not followed.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) throw Error::CreateFile(name);
    // Refuse a file the BMP's size fields cannot describe before anything is created.
    BitmapHeader(surface.Width(), surface.Height());

    const int dirfd = dir.Fd();
    mode_t mode = 0;
    struct stat st {};
    if (fs.StatAt(dirfd, name.c_str(), &st) == 0) {
        // Only a writable file is replaced; a file without any write permission counts as
        // read-only even for a user the system would let write it.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) throw Error::CreateFile(name);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw Error::CreateFile(name); // a name the file system refuses, or a folder we may not search
    }

    TemporaryFile tmp(fs, dirfd);
    if (!tmp.Create()) throw Error::CreateFile(name);
    if (mode != 0 && fs.Fchmod(tmp.Fd(), mode) != 0) throw Error::CreateFile(name);

    FileSink sink(fs, tmp.Fd());
    EncodeBitmapFile(surface, sink);
    if (!tmp.Close()) throw Error::StreamWrite();
    if (fs.RenameAt(dirfd, tmp.Name().c_str(), name.c_str()) != 0) throw Error::CreateFile(name);
    tmp.Committed();
    return name;
}

} // namespace orvanta
