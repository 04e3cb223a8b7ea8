// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/files/host_files.h"
#include "platform/machine.h"

namespace vex::hosts {

// The text dump of the screen: "graphics MODE background N" and 200 rows of colour numbers,
// or "text", 25 rows of characters (UTF-8) and 25 rows of attributes.
std::string screenDump(const platform::HostPort& machine);

// CSV of every tone request: the heading, then a line a tone.
inline constexpr std::string_view kToneLogHeading =
    "requested_s,start_s,frequency_hz,duration_ticks\n";
std::string toneLogLine(const platform::ToneRecord& tone);
std::string toneLogCsv(const std::vector<platform::ToneRecord>& tones);

// Screenshot as displayed (4:3, 1280x960), with the CRT look if asked.
bool writeScreenshot(const std::string& path, const platform::HostPort& machine,
                     OutputNamedBy namedBy, std::string& error, bool crt = false);
bool writeTextFile(const std::string& path, std::string_view text, const char* what,
                   OutputNamedBy namedBy, std::string& error);

}  // namespace vex::hosts
