// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scores/score_service.h"

namespace httplib {
class Server;
}

namespace vex::scores {

struct HttpLimits {
    std::size_t maxBody = 1 << 20;
    double submissionsPerMinute = 30;
    double submissionBurst = 10;
    int readTimeoutSeconds = 5;
    std::vector<std::string> origins;  // browsers from these may call; none from elsewhere
};

// Puts the API's routes on the server: the JSON answers, the body limit, the rate limit on
// submissions and the cross-origin rules.
void installApi(httplib::Server& server, ScoreService& service, const HttpLimits& limits);

}  // namespace vex::scores
