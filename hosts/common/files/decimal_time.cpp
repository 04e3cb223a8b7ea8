// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/decimal_time.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vex::hosts {

using platform::GameTime;
using platform::kNanosPerSecond;

std::optional<GameTime> parseSeconds(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (whole.size() > 9 || fraction.size() > 9) return std::nullopt;
    GameTime seconds = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    GameTime nanos = 0;
    GameTime scale = kNanosPerSecond;
    for (char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        scale /= 10;
        nanos += (c - '0') * scale;
    }
    return seconds * kNanosPerSecond + nanos;
}

std::string formatSeconds(GameTime time) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ".%09" PRId64, time / kNanosPerSecond,
                  time % kNanosPerSecond);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

GameTime roundestTime(GameTime from, GameTime to) {
    // The whole seconds are written in full whatever they are: the fewest digits is the
    // coarsest step of the fraction that has a multiple in the range.
    for (GameTime step = kNanosPerSecond; step > 1; step /= 10)
        if (const GameTime latest = to / step * step; latest >= from) return latest;
    return to;
}

std::string formatSeconds6(GameTime time) {
    GameTime micros = (time + 500) / 1000;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ".%06" PRId64, micros / 1'000'000,
                  micros % 1'000'000);
    return buffer;
}

std::optional<int> parseClock(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        char a = text[i * 3];
        char b = text[i * 3 + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string formatClock(int secondsSinceMidnight) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", secondsSinceMidnight / 3600,
                  secondsSinceMidnight / 60 % 60, secondsSinceMidnight % 60);
    return buffer;
}

namespace {

// A positive number in "%e" form as its digits without the point, and its decimal exponent.
struct Decimal {
    std::string digits;
    int exponent;
};

Decimal decimalOf(const char* text) {
    Decimal d{{}, 0};
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digits += *p;
    d.exponent = std::atoi(p + 1);
    return d;
}

int compare(Decimal a, Decimal b) {
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const std::size_t size = std::max(a.digits.size(), b.digits.size());
    a.digits.resize(size, '0');
    b.digits.resize(size, '0');
    const int order = a.digits.compare(b.digits);
    return (order > 0) - (order < 0);
}

// A midpoint between two floats is exact as a double, and printf writes a double's digits
// exactly: 130 digits hold the longest of them (about 110, near 2^-150).
Decimal exactDecimal(double value) {
    char text[160];
    std::snprintf(text, sizeof text, "%.130e", value);
    return decimalOf(text);
}

// Whether `text` (a positive "%e" number) reads back as `value` (positive, finite): it lies
// between the midpoints to the neighbouring floats, and on one only if the tie rounds to `value`.
// Not strtof: its reader pulls long-double arithmetic into the browser build.
bool readsBackAs(const char* text, float value) {
    const double below = std::nextafter(value, 0.0f);
    const double above = std::nextafter(value, INFINITY);
    const double low = (below + value) / 2;
    // Above the largest float, its own gap on to infinity's side.
    const double high = std::isinf(above) ? value + (value - below) / 2 : (value + above) / 2;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool tieRoundsHere = (bits & 1) == 0;
    const Decimal candidate = decimalOf(text);
    const int fromLow = compare(candidate, exactDecimal(low));
    const int fromHigh = compare(candidate, exactDecimal(high));
    return (fromLow > 0 || (fromLow == 0 && tieRoundsHere)) &&
           (fromHigh < 0 || (fromHigh == 0 && tieRoundsHere));
}

}  // namespace

std::string findShortestText(float value) {
    char exponentForm[32];
    int digits = 1;  // enough for either zero, infinity and NaN
    if (value != 0.0f && std::isfinite(value)) {
        for (; digits < 9; ++digits) {
            std::snprintf(exponentForm, sizeof exponentForm, "%.*e", digits - 1, std::fabs(value));
            if (readsBackAs(exponentForm, std::fabs(value))) break;
        }
    }
    std::snprintf(exponentForm, sizeof exponentForm, "%.*e", digits - 1, value);
    const char* e = std::strchr(exponentForm, 'e');
    const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.*f", std::max(0, digits - 1 - exponent), value);
    return std::strlen(plain) <= std::strlen(exponentForm) ? plain : exponentForm;
}

}  // namespace vex::hosts
