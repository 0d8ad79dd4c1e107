// Saving a month page. A save never loses the file it replaces: the bytes go to a
// temporary file beside the target, which is renamed over it only once every byte is
// written and the file is closed. On any failure the old file stays as it was and no
// temporary file remains.
#pragma once

#include "orvanta/surface.hpp"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace orvanta {

// "monat_" + month name + ".bmp".
std::string MonthImageFileName(std::string_view monthName);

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

    static TFileSystem& Posix();
};

// The folder files are saved in: the current directory, or one opened by path.
class TOutputDirectory {
public:
    TOutputDirectory(); // the process's current directory
    // Raises an error naming the folder when it cannot be opened.
    explicit TOutputDirectory(const std::string& path);
    ~TOutputDirectory();
    TOutputDirectory(const TOutputDirectory&) = delete;
    TOutputDirectory& operator=(const TOutputDirectory&) = delete;

    int Fd() const noexcept { return fd_; }
    // The path of a file in this folder, as a user would type it.
    std::string PathOf(const std::string& name) const;

private:
    int fd_;
    std::string path_;
};

// Removes temporary files that a save killed part-way (power cut, SIGKILL) left in dir:
// those whose process no longer runs. Returns how many it removed.
int RemoveStaleTemporaries(const TOutputDirectory& dir);

// Saves the surface as monat_<monthName>.bmp in dir and returns the file name.
// Raises "Unable to create file "<name>"", "Stream write error" or the file-too-large error.
std::string SaveMonthImage(const TSurface& surface, std::string_view monthName,
                           const TOutputDirectory& dir, TFileSystem& fs = TFileSystem::Posix());

} // namespace orvanta
