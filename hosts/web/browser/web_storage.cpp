// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_storage.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "hosts/web/stored_record.h"

namespace vex::hosts {

namespace {

// Local storage may be switched off (private modes): then nothing is kept, as with a
// settings file that cannot be opened.
// The record holds zero bytes until the game writes its fields: one byte per character, and
// a character that is no byte becomes 0xFF, which no record holds.
// clang-format off
EM_JS(char*, vexLoadRecord, (int* length), {
    let text = null;
    try {
        text = window.localStorage.getItem("vexaron.dat");
    } catch (e) {
    }
    if (text === null) return 0;
    const at = _malloc(text.length + 1);
    for (let i = 0; i < text.length; ++i) {
        const c = text.charCodeAt(i);
        HEAPU8[at + i] = c < 256 ? c : 255;
    }
    HEAP32[length >> 2] = text.length;
    return at;
});
// clang-format on

// clang-format off
EM_JS(void, vexStoreRecord, (const char* text, int length), {
    let record = "";
    for (let i = 0; i < length; ++i) record += String.fromCharCode(HEAPU8[text + i]);
    try {
        window.localStorage.setItem("vexaron.dat", record);
    } catch (e) {
        console.warn("vexaron: cannot keep the settings in local storage: " + e);
    }
});
// clang-format on

// A damaged record moves to a key of its own, as it was (characters beyond a byte too), and
// stays there until the game stores a good record.
// clang-format off
EM_JS(void, vexSetAsideDamagedRecord, (), {
    try {
        window.localStorage.setItem("vexaron.dat.damaged", window.localStorage.getItem("vexaron.dat"));
        window.localStorage.removeItem("vexaron.dat");
    } catch (e) {
        console.warn("vexaron: cannot set the damaged settings record aside: " + e);
    }
});
EM_JS(void, vexDropDamagedRecord, (), {
    try {
        window.localStorage.removeItem("vexaron.dat.damaged");
    } catch (e) {
    }
});
// clang-format on

// clang-format off
EM_JS(void, vexWarn, (const char* line), { console.warn("vexaron: " + UTF8ToString(line)); });
// clang-format on

std::optional<std::string> storedText() {
    int length = 0;
    char* text = vexLoadRecord(&length);
    if (text == nullptr) return std::nullopt;
    std::string out(text, static_cast<std::size_t>(length));
    std::free(text);
    return out;
}

std::string fileRecord() {
    std::string bytes(kStoredRecordLength, '\0');
    if (std::FILE* file = std::fopen(StoredSettings::kPath, "rb")) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    bytes.resize(kStoredRecordLength, '\0');
    return bytes;
}

}  // namespace

void StoredSettings::prepare() {
    std::string warning;
    const std::optional<std::string> record = acceptStoredRecord(storedText(), warning);
    if (!warning.empty()) {
        vexWarn(warning.c_str());
        vexSetAsideDamagedRecord();
    }
    ::mkdir("/settings", 0755);
    std::remove(kPath);
    saved_.clear();
    if (!record) return;
    if (std::FILE* file = std::fopen(kPath, "wb")) {
        std::fwrite(record->data(), 1, record->size(), file);
        std::fclose(file);
        saved_ = *record;
    }
}

void StoredSettings::save() {
    if (::access(kPath, F_OK) != 0) return;
    const std::string record = fileRecord();
    if (record == saved_) return;
    saved_ = record;
    const std::string text = recordToStore(record, storedText());
    vexStoreRecord(text.data(), static_cast<int>(text.size()));
    if (holdsHardwareChoice(text)) vexDropDamagedRecord();
}

}  // namespace vex::hosts
