// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/settings/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel_files.h"

namespace vex {

namespace {

constexpr int kHeaderLength = 54;
constexpr int kRecordEnd = 73;

bool writeAll(int fd, const std::string& bytes, off_t offset, std::string& reason,
              SettingsFile::Durable durable = SettingsFile::Durable::Yes) {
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
    if (durable == SettingsFile::Durable::Yes && ::fsync(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Bytes from `offset` into `bytes`, as many as it holds or the file has; returns how many.
std::size_t readAll(int fd, std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                  offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool startsWithHeader(int fd) {
    const std::string header = settingsHeaderLine();
    std::string bytes(header.size(), '\0');
    return readAll(fd, bytes, 0) == bytes.size() && bytes == header;
}

// The path names `held` itself, with no symbolic link at its end.
bool namedWithoutALink(const std::string& path, const struct stat& held) {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

// An empty (or just made) file becomes ours: the header and an empty record. Only a regular
// file of its own name, never one reached through a link (it is someone else's), and only
// under the lock, so that two copies starting at once write it once.
bool SettingsFile::makeOurs(int fd, const std::string& path, bool created, std::string& reason) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (!created && !namedWithoutALink(path, info))) {
        reason = "an empty file reached through a symbolic link, so it is left as it is";
        return false;
    }
    if (platform::onKernelFileSystem(fd)) {
        reason = "a file of the system, not a settings file, so it is left as it is";
        return false;
    }
    const UpdateLock lock(fd);
    if (!lock.held()) {
        reason = "an empty file that cannot be locked, so it is left as it is";
        return false;
    }
    // Another copy may have written it while this one waited for the lock.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        if (startsWithHeader(fd)) return true;
        reason = "not a VEXARON settings file, so it is left as it is";
        return false;
    }
    // Zero bytes in the record read as no data, so a first run asks for the hardware.
    std::string record = settingsHeaderLine();
    record.resize(kRecordEnd, '\0');
    return writeAll(fd, record, 0, reason);
}

std::string settingsHeaderLine() {
    // The record's own version, not the program's: files stay ours from release to release.
    std::string line = "VEXARON settings: high score, adapter, speed. 4.0";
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
    readOnly_ = false;
}

bool SettingsFile::open(const std::string& path, std::string& reason) {
    close();
    if (path.empty()) {
        reason = "no settings file given";
        return false;
    }
    // The directory is not made here: a named file in a folder that does not exist is more
    // likely a typing error than a wish for a new folder.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    bool created = false, readOnly = false;
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes nothing through a link, dangling or not.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        // Another copy of the game made it in between: use that one.
        if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int denied = errno;
        // A file of ours that may only be read still gives its high score and hardware.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        readOnly = fd >= 0;
        if (fd < 0) errno = denied;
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
    if (info.st_size == 0 || created) {
        if (readOnly) {
            reason = "empty and not writable";
            ::close(fd);
            return false;
        }
        if (!makeOurs(fd, path, created, reason)) {
            ::close(fd);
            return false;
        }
    } else if (!startsWithHeader(fd)) {
        // Some other file (a typing error, a link to elsewhere): never write a byte into it.
        reason = "not a VEXARON settings file, so it is left as it is";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    readOnly_ = readOnly;
    return true;
}

bool SettingsFile::reopenIfReplaced(const std::string& path, std::string& reason) {
    struct stat held {
    }, named{};
    if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_nlink > 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
        startsWithHeader(fd_))
        return true;
    return open(path, reason);
}

std::string SettingsFile::read(int position, int length) const {
    // Past the end of the file the rest stays zero bytes.
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (fd_ >= 0) readAll(fd_, bytes, static_cast<off_t>(position - 1));
    return bytes;
}

bool SettingsFile::write(int position, const std::string& bytes, std::string& reason,
                         Durable durable) {
    if (fd_ < 0 || readOnly_) {
        reason = fd_ < 0 ? "settings file not open" : "the file may only be read";
        return false;
    }
    return writeAll(fd_, bytes, static_cast<off_t>(position - 1), reason, durable);
}

SettingsFile::UpdateLock::UpdateLock(int fd) : fd_(fd) {
    if (fd_ < 0) return;
    // Another copy holds the lock for one read and one write. One that keeps it far longer is
    // stopped or stuck: waiting on it would hang this copy, and its Ctrl+C, as well.
    constexpr int kTries = 200;
    constexpr useconds_t kPause = 10000;  // two seconds in all
    for (int i = 0; i < kTries; ++i) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        ::usleep(kPause);
    }
}

SettingsFile::UpdateLock::~UpdateLock() {
    if (held_) ::flock(fd_, LOCK_UN);
}

}  // namespace vex
