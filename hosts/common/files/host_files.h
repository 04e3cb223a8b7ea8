// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace vex::hosts {

enum class ReadOutcome { Read, Missing, Refused };

// The whole of a regular file of at most `maxBytes`. A FIFO, a device or a directory is refused
// without waiting on it, as is a bigger file; `problem` then says why, without the path.
ReadOutcome readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                            std::string& problem);

// Puts `bytes` in place of `path`: written to a new file of a fresh name beside it, then renamed
// over it, so a crash never leaves half a file and no name planted beside it is followed. The
// file keeps its mode, and a read-only one is left as it is. A symbolic link at `path` is
// written through when it leads to a regular file of the player's in their home (dotfiles kept
// elsewhere), and is otherwise left as it is, with a problem.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& problem);

// A new file `NAME-XXXXXX` of a name nobody has in the temporary folder ($TMPDIR, else /tmp),
// holding `bytes`; its path. On failure "" and `problem`, which names the folder tried.
std::string makeTemporaryFile(const std::string& name, std::string_view bytes,
                              std::string& problem);

// Who named an output file. The user's own command line may name anything writable (a pipe,
// /dev/stdout); a script line writes only a regular file and never through a symbolic link at
// the end of the path. Either overwrites a regular file.
enum class OutputNamedBy { CommandLine, Script };

// An output written as it goes; every write and the close are checked.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool open(const std::string& path, OutputNamedBy namedBy, std::string& problem);
    // Once a write failed, later ones do nothing; close() tells.
    void write(std::string_view bytes);
    bool close(std::string& problem);
    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failure_ != 0; }

  private:
    int fd_ = -1;
    int failure_ = 0;  // the errno of the first failed write
};

// Two paths that name one file: the same file (device and inode) when both are there, else
// the same absolute path once the links of its folders are followed.
bool sameFile(const std::string& a, const std::string& b);
// Two outputs that would write over each other: one regular file, or one not there yet. Two
// writes into one pipe, terminal or /dev/null lose nothing.
bool overwriteEachOther(const std::string& a, const std::string& b);

// The whole of an output file at once.
bool writeOutputFile(const std::string& path, std::string_view bytes, OutputNamedBy namedBy,
                     std::string& problem);

}  // namespace vex::hosts
