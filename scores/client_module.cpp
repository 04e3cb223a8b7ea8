// SPDX-License-Identifier: GPL-3.0-or-later
// The loadable module's one way in.
#include "scores/client_calls.h"

extern "C" __attribute__((visibility("default"))) const vex::scores::ClientCalls*
vexScoresClientCalls() {
    using namespace vex::scores;
    static const ClientCalls calls{&submitReplayText, &fetchBoard, &fetchReplay, &submitReplay,
                                   &printBoard};
    return &calls;
}
