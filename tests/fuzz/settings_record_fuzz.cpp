// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever bytes follow the header line, reading the record gives a 16-bit high score, a zero
// high score blanks its field, and a saved score reads back the same. Bytes that do not start
// with the header are some other file, which is refused and never changed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/settings/numeric_text.h"
#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"

namespace {

// The settings file lives in a directory of its own, made once and removed at exit.
class ScratchFile {
  public:
    ScratchFile() {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "vex_fuzz-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
        path_ = (dir_ / "vexaron.dat").string();
    }
    ~ScratchFile() {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

const std::string& scratchPath() {
    static const ScratchFile file;
    return file.path();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

[[noreturn]] void fail(const char* what, int a, int b) {
    std::fprintf(stderr, "%s (%d, %d)\n", what, a, b);
    std::abort();
}

void writeScratch(const std::string& bytes) {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The bytes as a whole file: ours only when they start with the header (or are none).
void checkAsAWholeFile(const std::string& bytes) {
    const std::string header = vex::settingsHeaderLine();
    if (bytes.empty() || bytes.compare(0, header.size(), header) == 0) return;
    writeScratch(bytes);
    vex::gs = vex::GameState{};
    vex::settingsFilePath = scratchPath();
    {
        // Its one warning line per input would only fill the log.
        const int kept = ::dup(2);
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, 2);
        vex::loadHighScore();
        ::dup2(kept, 2);
        ::close(sink);
        ::close(kept);
    }
    if (vex::gs.settingsFileOpen != 0) fail("a file that is not ours was opened", 0, 0);
    vex::gs.highScore = 1500;
    vex::saveHighScore();
    if (readAll(scratchPath()) != bytes) fail("a file that is not ours was changed", 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string record(reinterpret_cast<const char*>(data), size);
    checkAsAWholeFile(record);
    const std::string bytes = vex::settingsHeaderLine() + record;
    writeScratch(bytes);
    vex::gs = vex::GameState{};
    vex::settingsFilePath = scratchPath();
    vex::loadHighScore();
    if (vex::gs.settingsFileOpen != 1) fail("settings file did not open", 0, 0);
    const int score = vex::gs.highScore;
    if (score == 0 && readAll(scratchPath()).substr(54, 10) != std::string(10, ' '))
        fail("zero high score left its field unblanked", score, 0);

    // The adapter field goes through the same number reader.
    std::string adapter = bytes.size() > 70 ? bytes.substr(70, 2) : std::string();
    const int adapterValue = vex::toInt16Clamped(vex::numericValue(adapter));
    if (adapterValue < -32768 || adapterValue > 32767)
        fail("adapter out of range", adapterValue, 0);

    vex::saveHighScore();
    vex::closeSettingsFile();
    vex::gs = vex::GameState{};
    vex::loadHighScore();
    if (vex::gs.highScore != score)
        fail("saved high score read back differently", score, vex::gs.highScore);
    vex::closeSettingsFile();
    return 0;
}
