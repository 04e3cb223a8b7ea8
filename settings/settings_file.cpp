/*
 * Keeps a small settings file with a fixed layout: a text header line, then a record of raw bytes.
 * Opening finds or creates the file, and reads and writes then address it by positions counted
 * from 1. A failed open or write returns false with a line in reason, while a read that finds
 * nothing yields zero bytes.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vex {

namespace {

constexpr int kHeaderLength = 54;
// Positions count from 1, so the record is the 19 bytes from 55 to 73.
constexpr int kRecordEnd = 73;

// The offset here counts from 0. A short write continues where it stopped, and true means fsync
// succeeded as well.
bool writeAll(int fd, const std::string& bytes, off_t offset, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string settingsHeaderLine() {
    std::string line = "VEXARON settings: high score, adapter, speed. 4.0";
    // The 49 characters are padded to 53, and the newline makes 54. A longer text would be cut, so
    // the record never moves.
    line.resize(kHeaderLength - 1, ' ');
    line += '\n';
    return line;
}

SettingsFile::~SettingsFile() {
    close();
}

void SettingsFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SettingsFile::open(const std::string& path, std::string& reason) {
    // An earlier file is dropped first, and fd_ is set only at the end, so a failed open leaves
    // the object closed.
    close();
    if (path.empty()) {
        reason = "no settings file given";
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        std::error_code error;
        if (!parent.empty()) std::filesystem::create_directories(parent, error);
        if (error) {
            reason = error.message();
            return false;
        }
        // O_EXCL fails if another process made the file meanwhile, so a fresh record is never
        // written over an existing one.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return false;
    }
    if (created) {
        // Zero bytes in the record read as no data, so a first run asks for the hardware.
        std::string fresh = settingsHeaderLine();
        fresh.resize(kRecordEnd, '\0');
        if (!writeAll(fd, fresh, 0, reason)) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

// Returns exactly length bytes, whatever happens. Position 55 is file offset 54.
std::string SettingsFile::read(int position, int length) const {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (fd_ < 0) return bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(position - 1) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // past the end: the rest stays zero bytes
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Overwrites in place from the given position; bytes outside that range keep their values.
bool SettingsFile::write(int position, const std::string& bytes, std::string& reason) {
    if (fd_ < 0) {
        reason = "settings file not open";
        return false;
    }
    return writeAll(fd_, bytes, static_cast<off_t>(position - 1), reason);
}

}  // namespace vex
