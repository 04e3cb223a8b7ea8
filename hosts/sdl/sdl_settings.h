#pragma once

#include <optional>

#include "hosts/common/frame_scaler.h"

namespace vex::hosts {

struct SdlHostSettings {
    bool fullscreen = false;
    int windowWidth = 960;
    int windowHeight = 720;
    std::optional<int> windowX, windowY;
    ScalingMode scaling = ScalingMode::Sharp;
    int volume = 100;
    bool mute = false;
    // A scripted run must not wait for a focus that never comes back.
    bool pauseOnFocusLoss = true;
    bool crt = false;  // the CRT look over the picture
};

}  // namespace vex::hosts
