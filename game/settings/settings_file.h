// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex {

// The open settings file: one descriptor for the run, closed by its destructor. Reads past the
// end of a short file give zero bytes; a durable write is on the disk before it returns.
class SettingsFile {
  public:
    SettingsFile() = default;
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Opens `path` for reading and writing. A missing file gets the header and an empty
    // record, and so does an empty one when it is a regular file of its own name (no link at
    // the end of the path, not in /proc or /sys) that can be locked; a file that does not
    // start with the header is not ours and is refused untouched, as is a path whose
    // directory does not exist. A file of ours that may only be read is opened for reading:
    // readOnly() tells, and every write fails. On failure returns false and sets `reason`.
    bool open(const std::string& path, std::string& reason);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }
    // True when the open file is still the one at `path` and still ours. A file deleted (to
    // see the hardware menu again) or emptied while the game ran is opened again as `open`
    // would; false, with `reason`, when that fails.
    bool reopenIfReplaced(const std::string& path, std::string& reason);

    // `length` bytes from `position` (counted from 1).
    std::string read(int position, int length) const;
    // A write whose loss would lose nothing need not wait for the disk.
    enum class Durable { Yes, No };
    // False (with `reason`) when the bytes were not written or, durable, did not reach the
    // disk.
    bool write(int position, const std::string& bytes, std::string& reason,
               Durable durable = Durable::Yes);

    // Keeps other copies of the game out while it lives, so that a read and the write that
    // depends on it see no other write in between.
    class UpdateLock {
      public:
        explicit UpdateLock(int fd);
        ~UpdateLock();
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;
        // False when the file was not open, or another program kept it locked too long.
        bool held() const { return held_; }

      private:
        int fd_;
        bool held_ = false;
    };
    UpdateLock lockForUpdate() const { return UpdateLock(fd_); }

  private:
    static bool makeOurs(int fd, const std::string& path, bool created, std::string& reason);

    int fd_ = -1;
    bool readOnly_ = false;
};

// The first 54 bytes of a settings file: one line saying what the file is.
std::string settingsHeaderLine();

}  // namespace vex
