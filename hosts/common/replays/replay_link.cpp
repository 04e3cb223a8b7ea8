// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_link.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "hosts/common/replays/replay_pack.h"

namespace vex::hosts {

namespace {

// Unpacks at most `largest` bytes: a small link that claims more is refused, not followed.
std::optional<std::vector<std::uint8_t>> inflateRaw(const std::vector<std::uint8_t>& in,
                                                    std::size_t largest, std::string& error) {
    z_stream z{};
    // Negative window bits mean raw deflate, with no zlib header or checksum, and a 32 KB window.
    // deflateRaw uses the same value, and the two must agree.
    if (inflateInit2(&z, -15) != Z_OK) {
        error = "cannot unpack the replay link";
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    // Ends at the end of the stream, on invalid data, or when the input runs out and inflate can
    // go no further, which is reported below as ending too soon.
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Tested after each chunk, so `out` never grows more than one chunk past the limit.
        if (out.size() > largest) break;
    }
    // Freed before the checks below, since each of them may return.
    inflateEnd(&z);
    if (out.size() > largest) {
        error = "the replay link unpacks to more than any replay";
        return std::nullopt;
    }
    if (status != Z_STREAM_END) {
        error = "the replay link is damaged (its compressed data " +
                std::string(status == Z_DATA_ERROR ? "is not valid" : "ends too soon") + ")";
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::string shownArgument(std::string_view argument) {
    constexpr std::size_t kShown = 60;
    // Counted in bytes: a link of 5000 shows its first 60 and then "... (5000 characters)".
    if (argument.size() <= kShown) return std::string(argument);
    std::size_t cut = kShown;
    // Not inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80) --cut;
    return std::string(argument.substr(0, cut)) + "... (" + std::to_string(argument.size()) +
           " characters)";
}

std::vector<std::uint8_t> deflateRaw(const std::vector<std::uint8_t>& in) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With that
    // much room a single call with Z_FINISH writes everything.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Pack, deflate, base64; replayFromLink undoes the three in reverse order.
std::string replayLinkData(std::string_view replayText) {
    return toBase64Url(deflateRaw(packReplay(replayText)));
}

std::optional<std::string> replayFromLink(std::string_view link, std::string& error) {
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r' || link.back() == ' '))
        link.remove_suffix(1);
    while (!link.empty() && link.front() == ' ') link.remove_prefix(1);
    const std::size_t hash = link.find('#');
    if (hash != std::string_view::npos) {
        // The '#' itself stays, so that the start can be compared with "#r=". Text without a '#'
        // is taken as the data alone.
        link.remove_prefix(hash);
        if (link.substr(0, kLinkFragmentStart.size()) != kLinkFragmentStart) {
            error = "the link holds no replay (its fragment does not start with " +
                    std::string(kLinkFragmentStart) + ")";
            return std::nullopt;
        }
        link.remove_prefix(kLinkFragmentStart.size());
    }
    if (link.empty()) {
        error = "the replay link is empty";
        return std::nullopt;
    }
    // Checked before decoding, so an overlong text costs no further work.
    if (link.size() > kLongestLink) {
        error = "the replay link is longer than any this program makes";
        return std::nullopt;
    }
    auto compressed = fromBase64Url(link, error);
    if (!compressed) return std::nullopt;
    auto packed = inflateRaw(*compressed, kLargestPackedText, error);
    if (!packed) return std::nullopt;
    return unpackReplay(*packed, error);
}

// A replay has several lines and a link only one, hence the test for newlines. Data alone, without
// "#r=", is not recognised here although replayFromLink reads it.
bool isReplayLink(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text.size() <= kLongestLink && text.find('\n') == std::string_view::npos &&
           text.find(kLinkFragmentStart) != std::string_view::npos;
}

std::optional<std::string> replayOrLinked(std::string_view argument,
                                          std::optional<std::string> fileText, std::string& error) {
    if (fileText && !isReplayLink(*fileText)) return fileText;
    // `error` stays untouched here, which lets the caller tell a file that could not be read from
    // a bad link.
    if (!fileText && !isReplayLink(argument)) return std::nullopt;
    // Collected apart so that `error` is written only on failure.
    std::string problem;
    auto replay = replayFromLink(fileText ? std::string_view(*fileText) : argument, problem);
    if (!replay) error = problem;
    return replay;
}

}  // namespace vex::hosts
