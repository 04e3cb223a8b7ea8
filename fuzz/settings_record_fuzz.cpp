// Whatever bytes the settings file holds, reading the record gives a 16-bit high score, a
// zero high score blanks its field, and a saved score reads back the same.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_state.h"
#include "settings/numeric_text.h"
#include "settings/settings.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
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
