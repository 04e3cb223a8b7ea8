#pragma once

#include <string>

namespace vex {

// The open settings file: one descriptor for the run, closed by its destructor. Reads past the
// end of a short file give zero bytes; every write is on the disk before it returns.
class SettingsFile {
  public:
    SettingsFile() = default;
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Opens `path` for reading and writing, creating it (and its directory) with an empty
    // record when it is missing. On failure returns false and sets `reason`.
    bool open(const std::string& path, std::string& reason);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // `length` bytes from `position` (counted from 1).
    std::string read(int position, int length) const;
    // False (with `reason`) when the bytes did not reach the disk.
    bool write(int position, const std::string& bytes, std::string& reason);

  private:
    int fd_ = -1;
};

// The first 54 bytes of a settings file: one line saying what the file is.
std::string settingsHeaderLine();

}  // namespace vex
