// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/http_api.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "scores/rate_limiter.h"

namespace vex::scores {
namespace {

// Maps HTTP requests onto ScoreService calls and sends the answers as JSON, except a found replay,
// which goes out as plain text. A request meets the pre-routing handler first (origin, stated
// length, rate), then its route; a status of 400 or more passes the error handler last. The
// handlers run after installApi has returned, so they hold their own copies of what they need from
// limits and keep the limiter alive, but service is held by reference and must outlive them.
constexpr const char* kJson = "application/json";

void send(httplib::Response& response, const Answer& answer) {
    response.status = answer.status;
    response.set_content(answer.body.dump() + "\n", kJson);
}

// Words a refusal that has no text of its own. With the default limit of 1 << 20, a 413 names
// 1048576 bytes.
std::string defaultError(int status, const HttpLimits& limits) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 413:
            return "too large: a replay may have at most " + std::to_string(limits.maxBody) +
                   " bytes";
        case 414:
            return "request line too long";
        default:
            return "request failed (HTTP " + std::to_string(status) + ")";
    }
}

}  // namespace

void installApi(httplib::Server& server, ScoreService& service, const HttpLimits& limits) {
    auto limiter =
        std::make_shared<RateLimiter>(limits.submissionsPerMinute, limits.submissionBurst);
    // Origins are compared as whole strings, so a listed one must be written as browsers send it,
    // without a closing slash. An empty list refuses every request that has an Origin; one without
    // the header is not checked.
    const auto allowed = [origins = limits.origins](const std::string& origin) {
        return std::find(origins.begin(), origins.end(), origin) != origins.end();
    };

    server.set_payload_max_length(limits.maxBody);
    server.set_read_timeout(limits.readTimeoutSeconds, 0);
    server.set_write_timeout(limits.readTimeoutSeconds, 0);
    // An idle connection holds one of httplib's threads, so it is dropped after 2 seconds, or
    // sooner if the read timeout is shorter.
    server.set_keep_alive_timeout(std::min(limits.readTimeoutSeconds, 2));
    server.set_default_headers(
        {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

    // Before the body is read: a refusal here costs no upload.
    server.set_pre_routing_handler([=](const httplib::Request& request,
                                       httplib::Response& response) {
        if (request.has_header("Origin")) {
            const std::string origin = request.get_header_value("Origin");
            if (!allowed(origin)) {
                send(response, errorAnswer(403, "origin not allowed: " + origin));
                return httplib::Server::HandlerResponse::Handled;
            }
            // Set before the checks below so that a page's script can also read a 411 or 429. Vary
            // tells caches that the answer depends on the origin.
            response.set_header("Access-Control-Allow-Origin", origin);
            response.set_header("Vary", "Origin");
        }
        // Only a stated length is checked against the limit before the body is read.
        if (request.method == "POST" && !request.has_header("Content-Length")) {
            send(response, errorAnswer(411, "a replay must come with its length (Content-Length)"));
            // The unread body may still be arriving with no stated end, so the client is told not
            // to reuse the connection.
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        // allow is tested last so that only submissions reach the limiter. The key is the
        // connection's address, so clients behind one proxy share an allowance.
        if (request.method == "POST" && request.path == "/api/replays" &&
            !limiter->allow(request.remote_addr)) {
            response.set_header("Retry-After", "60");
            send(response, errorAnswer(429, "too many requests: try again in a minute"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Preflight: reached only from an allowed origin (others were refused above).
    server.Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& response) {
        // The pre-routing handler has already set Access-Control-Allow-Origin; a browser may keep
        // this answer for up to 600 seconds.
        response.status = 204;
        response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        response.set_header("Access-Control-Allow-Headers", "Content-Type");
        response.set_header("Access-Control-Max-Age", "600");
    });

    // The body is read as it came, whatever type it claims: curl's --data-binary labels it a
    // form, which httplib would otherwise parse, and refuse past 8 KiB as a form too large.
    server.Post("/api/replays",
                [&service, limits](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& content) {
                    // A multipart body wraps the file in boundaries and part headers, so its bytes
                    // would not be the replay itself.
                    if (request.is_multipart_form_data()) {
                        send(response, errorAnswer(400,
                                                   "not a replay: send the replay file as the body "
                                                   "(curl --data-binary @FILE), not as a form"));
                        return;
                    }
                    std::string replay;
                    if (!content([&replay](const char* data, std::size_t length) {
                            replay.append(data, length);
                            return true;
                        })) {
                        // httplib has set why: past the body limit, or an upload cut short.
                        const int status = response.status >= 400 ? response.status : 400;
                        send(response, errorAnswer(status, defaultError(status, limits)));
                        return;
                    }
                    // The name comes from the query, since the body is all replay; a missing one
                    // arrives as an empty string.
                    send(response, service.submit(replay, request.get_param_value("name")));
                });

    server.Get(R"(/api/boards/([^/]+))", [&service](const httplib::Request& request,
                                                    httplib::Response& response) {
        // limit and offset are handed on as text, empty when absent, so the service has to parse
        // them.
        send(response, service.board(request.matches[1].str(), request.get_param_value("limit"),
                                     request.get_param_value("offset")));
    });

    server.Get(R"(/api/replays/([^/]+))",
               [&service](const httplib::Request& request, httplib::Response& response) {
                   auto found = service.replay(request.matches[1].str());
                   if (auto* answer = std::get_if<Answer>(&found)) {
                       send(response, *answer);
                       return;
                   }
                   // No status is set, and httplib then sends 200, the one status fetchReplay in
                   // client.cpp accepts.
                   response.set_content(std::get<std::string>(found), "text/plain; charset=utf-8");
               });

    server.Get("/api/health", [&service](const httplib::Request&, httplib::Response& response) {
        send(response, service.health());
    });

    // Whatever httplib itself refused (too large, malformed, no route) still answers in JSON.
    server.set_error_handler([limits](const httplib::Request&, httplib::Response& response) {
        // httplib also calls this for errors the handlers above have answered; their body must
        // stay as it is.
        if (response.body.empty()) {
            send(response, errorAnswer(response.status, defaultError(response.status, limits)));
        }
    });
    // A throw from a route ends here; its own message is not passed on to the client.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            send(response, errorAnswer(500, "internal error"));
        });
}

}  // namespace vex::scores
