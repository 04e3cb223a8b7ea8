// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/pacing/stop_signal.h"

namespace vex::hosts {

namespace {

// How long a wait for a reader looks up to see whether a signal asked the run to end.
constexpr int kSignalLook_ms = 50;

// 0 when all of `bytes` went out, else the errno: EINTR when a signal asked the run to end
// while the output (a pipe or terminal nobody reads) took nothing more.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno != EINTR && errno != EAGAIN) return errno;
        if (stopRequested()) return EINTR;
        pollfd ready{fd, POLLOUT, 0};
        if (errno == EAGAIN) ::poll(&ready, 1, kSignalLook_ms);
    }
    return 0;
}

// A FIFO opened for writing waits for a reader; the wait ends as well when a signal asks
// the run to end. Opened not blocking, so that no write can block either.
int openWaitingForAReader(const std::string& path) {
    for (;;) {
        const int fd = ::open(
            path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd >= 0 || errno != ENXIO || stopRequested()) return fd;
        ::poll(nullptr, 0, kSignalLook_ms);
    }
}

std::string sizeText(std::size_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB"
                             : std::to_string(bytes) + " bytes";
}

}  // namespace

ReadOutcome readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                            std::string& problem) {
    text.clear();
    // Not blocking, so that a FIFO in its place cannot hold the program up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        problem = std::strerror(errno);
        return ReadOutcome::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        ::close(fd);
        return ReadOutcome::Refused;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        problem = "bigger than " + sizeText(maxBytes);
        ::close(fd);
        return ReadOutcome::Refused;
    }
    // One byte more than allowed tells a file that grew since; room for the size it has, more
    // only if it grows, so that a large allowance costs nothing.
    const std::size_t limit = maxBytes + 1;
    text.resize(std::min(limit, static_cast<std::size_t>(info.st_size) + 1));
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() == limit) break;
            text.resize(std::min(limit, text.size() * 2));
        }
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = std::strerror(errno);
            ::close(fd);
            text.clear();
            return ReadOutcome::Refused;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (have > maxBytes) {
        problem = "bigger than " + sizeText(maxBytes);
        text.clear();
        return ReadOutcome::Refused;
    }
    text.resize(have);
    return ReadOutcome::Read;
}

namespace {

// Where a link at `path` leads when the player made it on purpose (dotfiles kept elsewhere in
// the home): to a regular file of theirs in their home. Nothing otherwise.
std::optional<std::string> ownFileInHome(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path target = fs::canonical(path, failed);
    const auto home = homeDirectory();
    if (failed || !home) return std::nullopt;
    const fs::path homePath = fs::canonical(*home, failed);
    struct stat info {};
    if (failed || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
        return std::nullopt;
    const auto [inHome, inTarget] =
        std::mismatch(homePath.begin(), homePath.end(), target.begin(), target.end());
    if (inHome != homePath.end()) return std::nullopt;
    return target.string();
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes, std::string& problem) {
    std::string target = path;
    // A new file is the player's alone; one that is there keeps its mode.
    mode_t mode = 0600;
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
        const auto followed = ownFileInHome(path);
        if (!followed) {
            problem = "a symbolic link, followed only to a file of yours in your home; not saved";
            return false;
        }
        target = *followed;
        ::stat(target.c_str(), &there);
    }
    if (::stat(target.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
        if ((there.st_mode & S_IWUSR) == 0) {
            problem = "read-only, so it is left as it is";
            return false;
        }
        mode = there.st_mode & 07777;
    }
    std::string temporary = target + ".XXXXXX";
    // mkstemp makes a name nobody has, with O_EXCL: nothing there is followed or reused.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    int failure = ::fchmod(fd, mode) == 0 ? writeAll(fd, bytes) : errno;
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        problem = std::strerror(failure);
        return false;
    }
    return true;
}

std::string makeTemporaryFile(const std::string& name, std::string_view bytes,
                              std::string& problem) {
    const char* folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder != nullptr && *folder == '/' ? folder : "/tmp") + "/" + name + "-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        problem = "in " + path + ": " + std::strerror(errno);
        return "";
    }
    const int failure = writeAll(fd, bytes);
    ::close(fd);
    if (failure != 0) {
        ::unlink(path.c_str());
        problem = "in " + path + ": " + std::strerror(failure);
        return "";
    }
    return path;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::open(const std::string& path, OutputNamedBy namedBy, std::string& problem) {
    failure_ = 0;
    if (namedBy == OutputNamedBy::CommandLine) {
        fd_ = openWaitingForAReader(path);
        if (fd_ < 0)
            problem = errno == ENXIO ? "stopped while waiting for a reader" : std::strerror(errno);
        return fd_ >= 0;
    }
    // Not blocking, so that opening a FIFO cannot hold the game up before it is refused.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                 0666);
    if (fd_ < 0) {
        problem = errno == ELOOP   ? "a symbolic link; not followed"
                  : errno == ENXIO ? "not a regular file"
                                   : std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (::ftruncate(fd_, 0) != 0) {
        problem = std::strerror(errno);
    } else {
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    return false;
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0 || failure_ != 0) return;
    failure_ = writeAll(fd_, bytes);
}

bool OutputFile::close(std::string& problem) {
    if (fd_ < 0) return failure_ == 0;
    if (::close(fd_) != 0 && failure_ == 0) failure_ = errno;
    fd_ = -1;
    if (failure_ != 0)
        problem = failure_ == EINTR ? "stopped by a signal before all of it was written"
                                    : std::strerror(failure_);
    return failure_ == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    struct stat left {
    }, right{};
    const bool leftThere = ::stat(a.c_str(), &left) == 0;
    const bool rightThere = ::stat(b.c_str(), &right) == 0;
    if (leftThere && rightThere) return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
    if (leftThere || rightThere) return false;
    // Neither there yet: the same name, however it is spelt.
    std::error_code failed;
    const fs::path leftPath = fs::weakly_canonical(fs::absolute(a, failed), failed);
    if (failed) return false;
    const fs::path rightPath = fs::weakly_canonical(fs::absolute(b, failed), failed);
    return !failed && leftPath == rightPath;
}

bool overwriteEachOther(const std::string& a, const std::string& b) {
    if (!sameFile(a, b)) return false;
    struct stat info {};
    return ::stat(a.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

bool writeOutputFile(const std::string& path, std::string_view bytes, OutputNamedBy namedBy,
                     std::string& problem) {
    OutputFile file;
    if (!file.open(path, namedBy, problem)) return false;
    file.write(bytes);
    return file.close(problem);
}

}  // namespace vex::hosts
