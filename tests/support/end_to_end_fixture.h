// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/settings/settings_file.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"

namespace vex::test::e2e {

// A screen dump as the program writes it: text mode as code points and attributes, a graphics
// mode as colour numbers.
struct Dump {
    bool text = false;
    std::string mode;
    int background = 0;
    std::vector<std::u32string> rows;      // text: 25 rows of 80
    std::vector<std::vector<int>> values;  // text: attributes; graphics: 200 rows of 320

    std::u32string at(int row, int column, int length) const {
        return rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1),
                                                              static_cast<std::size_t>(length));
    }
    int attribute(int row, int column) const {
        return values[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    int pixel(int x, int y) const {
        return values[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
};

inline std::u32string fromUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

inline std::optional<Dump> loadDump(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Dump d;
    std::string line;
    std::getline(in, line);
    auto hexRow = [](const std::string& l) {
        std::vector<int> v;
        for (std::size_t i = 0; i + 1 < l.size(); i += 2)
            v.push_back(std::stoi(l.substr(i, 2), nullptr, 16));
        return v;
    };
    if (line == "text") {
        d.text = true;
        d.mode = "text";
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.rows.push_back(fromUtf8(line));
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.values.push_back(hexRow(line));
        if (d.rows.size() != 25 || d.values.size() != 25) return std::nullopt;
        return d;
    }
    std::istringstream head(line);
    std::string word, label;
    head >> word >> d.mode >> label >> d.background;
    if (word != "graphics") return std::nullopt;
    for (int y = 0; y < 200 && std::getline(in, line); ++y) d.values.push_back(hexRow(line));
    if (d.values.size() != 200) return std::nullopt;
    return d;
}

// True when text row, column of a graphics dump shows `text` in `colour` on colour 0; a
// colour of -1 takes whatever colour the first lit pixel has.
inline bool dumpShows(const Dump& d, int row, int column, const std::string& text, int colour) {
    if (d.text || d.values.size() != 200) return false;
    const platform::Font& font = systemFonts().graphics8x8;
    if (colour < 0) {
        for (int y = 0; y < 8 && colour < 0; ++y) {
            const std::uint8_t bits = font.row(static_cast<unsigned char>(text[0]), y);
            for (int x = 0; x < 8 && colour < 0; ++x) {
                if (bits & (0x80 >> x)) colour = d.pixel(8 * (column - 1) + x, 8 * (row - 1) + y);
            }
        }
        if (colour <= 0) return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t bits = font.row(static_cast<unsigned char>(text[i]), y);
            for (int x = 0; x < 8; ++x) {
                const bool lit = (bits & (0x80 >> x)) != 0;
                if (d.pixel(8 * (c - 1) + x, 8 * (row - 1) + y) != (lit ? colour : 0)) return false;
            }
        }
    }
    return true;
}

// A scratch directory per test, and the program run on it.
class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override { settings_ = dir_ / "vexaron.dat"; }
    void TearDown() override {
        if (HasFailure()) {
            scratch_.keep();
            std::printf("files of the failed run kept in %s\n", dir_.c_str());
        }
    }

  public:
    fs::path path(const std::string& name) const { return dir_ / name; }

  protected:
    // Runs the program headless with `script`; extra arguments follow.
    RunResult run(const std::string& script, const std::vector<std::string>& extra = {},
                  bool useSettingsOption = true) {
        writeFile(path("input.txt"), script);
        std::vector<std::string> args = {"--headless", "--input", path("input.txt").string()};
        if (useSettingsOption) {
            args.push_back("--settings");
            args.push_back(settings_.string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        // Dumps named in scripts land in the scratch directory.
        return runGame({args, {}, dir_, false});
    }

    // Bytes `from` to `to` of the settings file, counted from 1.
    std::string settingsBytes(int from, int to) const {
        const std::string all = readFile(settings_);
        if (static_cast<int>(all.size()) < to)
            return "<short file: " + std::to_string(all.size()) + ">";
        return all.substr(static_cast<std::size_t>(from - 1),
                          static_cast<std::size_t>(to - from + 1));
    }
    // A settings file holding `record` at 55 to 73.
    void writeSettings(const std::string& record) {
        writeFile(settings_, settingsHeaderLine() + record);
    }
    Dump dump(const std::string& name) const {
        auto d = loadDump(path(name));
        if (!d) {
            ADD_FAILURE() << "no dump " << name;
            return Dump{};
        }
        return *d;
    }

    ScratchDir scratch_;
    fs::path dir_ = scratch_.path();
    fs::path settings_;
};

// Starts a one-player game, walks the base under the formation and fires for a while.
inline std::string shootingGame(int untilSeconds) {
    std::string s = "1.0 tap x\n4.0 tap 1\n5.0 press right\n5.3 release right\n";
    for (int t = 6; t < untilSeconds; ++t) {
        s += std::to_string(t) + ".0 tap space\n" + std::to_string(t) + ".5 tap space\n";
    }
    return s;
}

// "  1500" style record fields.
inline std::string record(const std::string& highScore6, const std::string& adapterSpeed3) {
    return highScore6 + "    " + "      " + adapterSpeed3;
}

}  // namespace vex::test::e2e
