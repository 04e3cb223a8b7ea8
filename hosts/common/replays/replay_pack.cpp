// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_pack.h"

#include <array>
#include <limits>
#include <map>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/replays/replay_format.h"

namespace vex::hosts {

namespace {

// Packs a replay's text into few bytes, restores that text exactly, and turns bytes into URL-safe
// base64 and back. packReplay cuts the text with partsOf and stores the header and the footer as
// fields only where writing those fields again gives the same text; otherwise they travel as text.
// Event lines are split into streams of similar values. Writer and Reader are counterparts, with
// no names or tags in the bytes, so unpackReplay must read everything in the order packReplay
// wrote it. It checks counts and ranges on the way, since a link may hold anything.
constexpr std::string_view kOutcomeLine = "# outcome\n";
constexpr std::string_view kReplayStart = "# vexaron replay ";
// Far beyond any replay's length, and far from overflowing when added up.
constexpr platform::GameTime kLongestTime = 2 * kLongestReplay;
constexpr platform::GameTime kMilli = platform::kNanosPerMilli;
constexpr std::int64_t kMostTones = std::int64_t{1} << 41;

// The same range the replay text allows for a score, -32768 to 32767.
bool isScore(std::int64_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

// Bits of the second byte. The mouse has its bit here because writeHeader does not store it.
enum Flag : std::uint8_t {
    kHeaderPacked = 1,
    kFooterPacked = 2,
    kNoLastNewline = 4,
    kMouseOn = 8,
};

class Writer {
  public:
    // Seven bits to a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Values below 128 take one byte.
    void number(std::uint64_t value) {
        while (value >= 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    void signedNumber(std::int64_t value) {
        // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1,
        // -2 become 0, 1, 2, 3.
        number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void text(std::string_view value) {
        // The length goes first, so the text may hold any bytes, newlines included.
        number(value.size());
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    void append(const Writer& other) {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    }
    std::vector<std::uint8_t> bytes;
};

// Every read is checked against what is left: damaged bytes end in `failed`, never past the end.
class Reader {
  public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool failed = false;

    std::size_t left() const { return bytes_.size() - at_; }
    std::uint8_t byte() {
        // Gives 0 once the bytes run out, and `failed` stays set. Callers can therefore read
        // several fields in a row and check once, before using them.
        if (at_ >= bytes_.size()) return fail(), 0;
        return bytes_[at_++];
    }
    std::uint64_t number() {
        std::uint64_t value = 0;
        // Ten bytes at most, with shifts from 0 to 63. If the tenth still says that more follow,
        // the read fails.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            if (failed) return 0;
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return value;
        }
        return fail(), 0;
    }
    std::int64_t signedNumber() {
        const std::uint64_t raw = number();
        // Undoes the folding: 3 becomes 1 ^ -1, which is -2.
        return static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    }
    // A count of things each taking at least one byte: never more than there are bytes.
    std::size_t count() {
        const std::uint64_t n = number();
        // Keeps a damaged count from reserving far more memory than the input could ever fill.
        if (n > left()) return fail(), 0;
        return static_cast<std::size_t>(n);
    }
    std::string text() {
        const std::size_t n = count();
        if (failed) return {};
        std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return out;
    }
    // `length` counts bytes, so 32 of them give the 64 digits of a SHA-256.
    std::string hex(std::size_t length) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out;
        for (std::size_t i = 0; i < length && !failed; ++i) {
            const std::uint8_t b = byte();
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
        return out;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    void fail() { failed = true; }
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

void writeHex(Writer& out, const std::string& hex) {
    // Takes lower-case digits only: "a7" gives 10 * 16 + 7 = 167. The digests have passed isHex
    // before they get here.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
}

// The order must match readHeader. The format number is not stored, as readReplayText accepts only
// kReplayFormat, which a new ReplayHeader already holds.
void writeHeader(Writer& out, const ReplayHeader& header) {
    const ReplaySetup& s = header.setup;
    out.text(header.program);
    out.signedNumber(s.settings.adapterChoice);
    out.text(s.settings.speedLetter);
    out.signedNumber(s.settings.highScore);
    out.text(s.number);
    out.text(s.font);
    out.number(static_cast<std::uint64_t>(s.clock));
}

std::optional<ReplayHeader> readHeader(Reader& in, bool mouse) {
    ReplayHeader header;
    ReplaySetup& s = header.setup;
    header.program = in.text();
    const std::int64_t adapter = in.signedNumber();
    s.settings.speedLetter = in.text();
    const std::int64_t highScore = in.signedNumber();
    s.number = in.text();
    s.font = in.text();
    const std::uint64_t clock = in.number();
    constexpr auto kShortest = std::numeric_limits<std::int16_t>::min();
    constexpr auto kLongest = std::numeric_limits<std::int16_t>::max();
    // One check after all the reads, and before the narrowing casts below. The clock must lie
    // within a day, 0 to 86399 seconds.
    if (in.failed || adapter < kShortest || adapter > kLongest || highScore < kShortest ||
        highScore > kLongest || clock >= 24 * 3600)
        return std::nullopt;
    s.settings.adapterChoice = static_cast<std::int16_t>(adapter);
    s.settings.highScore = static_cast<std::int16_t>(highScore);
    s.clock = static_cast<int>(clock);
    s.mouse = mouse;
    return header;
}

void writeFooter(Writer& out, const ReplayOutcome& o) {
    out.number(o.checkpoints.size());
    platform::GameTime at = 0;
    std::int64_t tones = 0;
    for (const ReplayCheckpoint& c : o.checkpoints) {
        // Each checkpoint holds the time and tones since the one before, which keeps the numbers
        // small: times of 10 and 20 seconds are both stored as a step of 10. The time step is
        // unsigned and relies on rising times; the tones may fall, so theirs is signed.
        out.number(static_cast<std::uint64_t>(c.at - at));
        out.signedNumber(c.score1);
        out.signedNumber(c.score2);
        out.signedNumber(c.tones - tones);
        at = c.at;
        tones = c.tones;
    }
    out.number(static_cast<std::uint64_t>(o.players));
    out.signedNumber(o.score1);
    out.signedNumber(o.score2);
    out.number(static_cast<std::uint64_t>(o.gameTime));
    writeHex(out, o.dumpSha256);
    writeHex(out, o.tonesSha256);
}

// Whether readFooter would take these fields back: the text's reader bounds some of them less
// (a checkpoint or an end days on), and such a footer rides as text instead.
bool footerFits(const ReplayOutcome& o) {
    for (const ReplayCheckpoint& c : o.checkpoints)
        if (c.at < 0 || c.at > kLongestTime || !isScore(c.score1) || !isScore(c.score2))
            return false;
    return o.players >= 0 && o.players <= 0xFF && isScore(o.score1) && isScore(o.score2) &&
           o.gameTime >= 0 && o.gameTime <= kLongestTime;
}

// The footer's fields; their text is made and read back by the replay format itself, which
// refuses any value it would not write.
std::optional<ReplayOutcome> readFooter(Reader& in) {
    ReplayOutcome o;
    const std::size_t checkpoints = in.count();
    std::int64_t at = 0, tones = 0;
    for (std::size_t i = 0; i < checkpoints && !in.failed; ++i) {
        const std::uint64_t step = in.number();
        const std::int64_t score1 = in.signedNumber(), score2 = in.signedNumber();
        const std::int64_t toneStep = in.signedNumber();
        // Each step is checked before it is added. With `at` also held to kLongestTime after every
        // addition, the sum of the times cannot overflow.
        if (step > static_cast<std::uint64_t>(kLongestTime) || !isScore(score1) ||
            !isScore(score2) || toneStep < -kMostTones || toneStep > kMostTones)
            return std::nullopt;
        at += static_cast<std::int64_t>(step);
        tones += toneStep;
        if (at > kLongestTime) return std::nullopt;
        o.checkpoints.push_back({at, static_cast<int>(score1), static_cast<int>(score2), tones});
    }
    o.players = static_cast<int>(in.number() & 0xFF);
    const std::int64_t score1 = in.signedNumber(), score2 = in.signedNumber();
    const std::uint64_t gameTime = in.number();
    o.dumpSha256 = in.hex(32);
    o.tonesSha256 = in.hex(32);
    // Also catches a checkpoint cut off halfway, which the loop above may have added with zeros in
    // it.
    if (in.failed || !isScore(score1) || !isScore(score2) ||
        gameTime > static_cast<std::uint64_t>(kLongestTime))
        return std::nullopt;
    o.score1 = static_cast<int>(score1);
    o.score2 = static_cast<int>(score2);
    o.gameTime = static_cast<platform::GameTime>(gameTime);
    return o;
}

// A replay's text in its three parts: the header up to its clock line, the event lines and
// the footer from its outcome line on. A plain script is all events.
struct Parts {
    std::string_view header, events, footer;
};

// The three views touch and together cover the whole text, so joining them gives it back. They
// point into `text`, which must outlive them.
Parts partsOf(std::string_view text) {
    Parts parts;
    std::size_t eventsStart = 0;
    if (text.substr(0, kReplayStart.size()) == kReplayStart) {
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            // Looks at the line's first byte, untrimmed. The first line without '#' still belongs
            // to the header, even if it is an event; such a header differs from what
            // replayHeaderText writes and is carried as text.
            const bool comment = text[at] == '#';
            at = next;
            if (!comment) break;
        }
        eventsStart = at;
    }
    parts.header = text.substr(0, eventsStart);
    std::size_t footerStart = text.size();
    for (std::size_t at = eventsStart; at < text.size();) {
        // Must match the whole line, newline included. An outcome line spelled otherwise stays
        // among the events, where it is carried as it is.
        if (text.substr(at, kOutcomeLine.size()) == kOutcomeLine) {
            footerStart = at;
            break;
        }
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    parts.events = text.substr(eventsStart, footerStart - eventsStart);
    parts.footer = text.substr(footerStart);
    return parts;
}

}  // namespace

std::vector<std::uint8_t> packReplay(std::string_view text, PackedLayout* layout) {
    const Parts parts = partsOf(text);
    std::string ignored;
    // A text that does not read as a replay is still packed, with its header and footer as plain
    // text, so the reason is not needed.
    const std::optional<ReplayText> fields = readReplayText(text, ignored);
    // Equal byte for byte, or the fields are not used. One extra space in the header is enough to
    // have it carried as text, and so come back unchanged.
    const bool headerPacked =
        fields && !parts.header.empty() && replayHeaderText(fields->header) == parts.header;
    const bool footerPacked = fields && fields->outcome && footerFits(*fields->outcome) &&
                              replayFooterText(*fields->outcome) == parts.footer;

    // The events in five streams, each of like bytes, which a compressor then packs best.
    std::map<std::string_view, std::size_t> kinds;
    // The texts after the times, in order of first appearance. `kinds` finds the place of each, so
    // a repeated key press is stored once.
    std::vector<std::string_view> kindList;
    Writer codes, millisHigh, millisLow, micros, nanos, rawLines;
    std::size_t lines = 0;
    platform::GameTime last = 0;
    std::string_view events = parts.events;
    const bool noLastNewline = !events.empty() && events.back() != '\n';
    // The last newline is dropped and remembered by kNoLastNewline being clear. "a\nb\n" then
    // splits into two lines, without an empty third.
    if (!events.empty() && !noLastNewline) events.remove_suffix(1);
    // `<=` so that an empty line at the end counts: events of "a\n\n" give "a" and "". The first
    // condition keeps a text without events from giving one empty line.
    for (std::size_t at = 0; !parts.events.empty() && at <= events.size(); ++lines) {
        std::size_t end = events.find('\n', at);
        if (end == std::string_view::npos) end = events.size();
        const std::string_view line = events.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        std::optional<platform::GameTime> time;
        if (space != std::string_view::npos && space + 1 < line.size())
            time = parseSeconds(line.substr(0, space));
        // A line is split only if its time can be rebuilt exactly: not before the last one, within
        // range, and spelled as formatSeconds spells it. Other lines, comments included, go whole
        // into rawLines under code 0 and leave `last` as it was.
        if (!time || *time < last || *time > kLongestTime ||
            formatSeconds(*time) != line.substr(0, space)) {
            codes.number(0);
            rawLines.text(line);
            continue;
        }
        const std::string_view kind = line.substr(space + 1);
        auto [place, added] = kinds.try_emplace(kind, kindList.size());
        if (added) kindList.push_back(kind);
        // One more than the place in the list, as 0 marks a raw line.
        codes.number(place->second + 1);
        // The milliseconds since the line before, then where in its millisecond the event
        // fell (mostly nowhere: a record's times are as round as the run allows), each stream
        // packing best apart. The steps' low bytes vary much more than the rest of them.
        const auto step = static_cast<std::uint64_t>(*time / kMilli - last / kMilli);
        // A step of 300 is stored as 1 here and 44 in the low stream.
        millisHigh.number(step >> 8);
        millisLow.bytes.push_back(static_cast<std::uint8_t>(step & 0xFF));
        // Thousands of nanoseconds within the millisecond, then the rest, each from 0 to 999:
        // 234567 ns gives 234 and 567.
        micros.number(static_cast<std::uint64_t>(*time % kMilli / 1000));
        nanos.number(static_cast<std::uint64_t>(*time % 1000));
        last = *time;
    }

    Writer out;
    out.bytes.push_back(kReplayPackVersion);
    out.bytes.push_back(static_cast<std::uint8_t>(
        (headerPacked ? kHeaderPacked : 0) | (footerPacked ? kFooterPacked : 0) |
        (noLastNewline ? kNoLastNewline : 0) |
        (headerPacked && fields->header.setup.mouse ? kMouseOn : 0)));
    // Offsets in the output at which each section ends, filled in as the sections are appended.
    // `kinds` covers the list of kinds, the line count and the codes.
    PackedLayout ends;
    if (headerPacked)
        writeHeader(out, fields->header);
    else
        out.text(parts.header);
    ends.header = out.bytes.size();
    // From here on the order is fixed by unpackReplay, which must know the kinds and codes before
    // it can tell how many times to read.
    out.number(kindList.size());
    for (std::string_view kind : kindList) out.text(kind);
    out.number(lines);
    out.append(codes);
    ends.kinds = out.bytes.size();
    out.append(millisHigh);
    ends.millisHigh = out.bytes.size();
    out.append(millisLow);
    ends.millisLow = out.bytes.size();
    out.append(micros);
    out.append(nanos);
    ends.subMillis = out.bytes.size();
    out.append(rawLines);
    ends.rawLines = out.bytes.size();
    if (footerPacked)
        writeFooter(out, *fields->outcome);
    else
        out.text(parts.footer);
    ends.footer = out.bytes.size();
    if (layout != nullptr) *layout = ends;
    return out.bytes;
}

std::optional<std::string> unpackReplay(const std::vector<std::uint8_t>& packed,
                                        std::string& error) {
    auto damaged = [&](const std::string& what) {
        error = "the replay link is damaged (" + what + ")";
        return std::nullopt;
    };
    Reader in(packed);
    const std::uint8_t version = in.byte();
    if (in.failed) return damaged("it is empty");
    if (version < kOldestReplayPackVersion || version > kReplayPackVersion) {
        error = "the replay link is of version " + std::to_string(version) +
                ", not one this program reads (it reads " +
                std::to_string(kOldestReplayPackVersion) + " to " +
                std::to_string(kReplayPackVersion) + ")";
        return std::nullopt;
    }
    const std::uint8_t flags = in.byte();
    // 15 is the four known flags together, so any higher bit is refused.
    if (in.failed || flags > 15) return damaged("its flags");
    std::string text;
    if (flags & kHeaderPacked) {
        const auto header = readHeader(in, (flags & kMouseOn) != 0);
        if (!header) return damaged("its header");
        text = replayHeaderText(*header);
    } else {
        text = in.text();
    }
    // A failed count gives 0 and an empty list; the failure is reported after the line count has
    // been read.
    std::vector<std::string> kinds(in.count());
    for (std::string& kind : kinds) kind = in.text();
    const std::size_t lines = in.count();
    if (in.failed) return damaged("its list of events");
    std::vector<std::size_t> codes(lines);
    std::size_t timed = 0;
    for (std::size_t& code : codes) {
        const std::uint64_t value = in.number();
        // The codes start at 1, so one equal to the number of kinds is still valid and means the
        // last.
        if (value > kinds.size()) return damaged("an event of no kind");
        code = static_cast<std::size_t>(value);
        if (code != 0) ++timed;
    }
    // Each timed line takes at least one byte in the stream that follows. Checking that first
    // bounds the two lists made next.
    if (in.failed || timed > in.left()) return damaged("its events");
    // Each timed line's millisecond step, then its place in its millisecond.
    std::vector<platform::GameTime> steps(timed), places(timed);
    constexpr auto kLongestStep = static_cast<std::uint64_t>(kLongestTime / kMilli);
    for (platform::GameTime& step : steps) {
        const std::uint64_t millis = in.number();
        // Version 1 holds the whole step here, later ones only the part above its low byte, hence
        // the smaller limit. It also keeps the multiplication and the shift below from
        // overflowing.
        if (millis > (version == 1 ? kLongestStep : kLongestStep >> 8))
            return damaged("an event's time");
        step = static_cast<platform::GameTime>(millis) * kMilli;
    }
    if (version >= 2) {
        if (timed > in.left()) return damaged("its events");
        // The low bytes come in a run of their own after all the high parts. With a high part of 1
        // and a low byte of 44, the step is 256 + 44 = 300 ms.
        for (platform::GameTime& step : steps)
            step = (step << 8) + static_cast<platform::GameTime>(in.byte()) * kMilli;
    }
    // Two whole streams, first the microseconds and then the nanoseconds. With each part below
    // 1000, a place stays under a millisecond.
    for (int scale : {1000, 1}) {
        for (platform::GameTime& place : places) {
            const std::uint64_t part = in.number();
            if (part >= 1000) return damaged("an event's time");
            place += static_cast<platform::GameTime>(part) * scale;
        }
    }
    if (in.failed) return damaged("its events' times");
    platform::GameTime millis = 0;
    std::size_t step = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line > 0) text += '\n';
        if (codes[line] == 0) {
            // The reader now stands at the raw lines, which were written after all the time
            // streams, so they can be read as their turns come.
            text += in.text();
        } else {
            // Only whole milliseconds add up. The place belongs to its own line and is not carried
            // into the next, just as packReplay measured it.
            millis += steps[step];
            const platform::GameTime time = millis + places[step++];
            // Checked for each line, so the running sum stops growing long before it could
            // overflow.
            if (time > kLongestTime) return damaged("an event past any game's end");
            text += formatSeconds(time);
            text += ' ';
            text += kinds[codes[line] - 1];
        }
        if (in.failed) return damaged("a line of its events");
        // Few bytes can stand for much text, as one long kind may be named by many lines. The size
        // is therefore checked while the text grows, not only at the end.
        if (text.size() > kLargestPackedText) return damaged("longer than any replay");
    }
    // Newlines were put between the lines above; the last one comes back only if the text had it.
    if (lines > 0 && (flags & kNoLastNewline) == 0) text += '\n';
    if (flags & kFooterPacked) {
        const auto outcome = readFooter(in);
        if (!outcome) return damaged("its outcome");
        text += replayFooterText(*outcome);
    } else {
        text += in.text();
    }
    if (in.failed) return damaged("it ends too soon");
    // Bytes left over mean that the data was not read as it was written, so the text is refused
    // even though it looks complete.
    if (!in.atEnd()) return damaged("bytes after its end");
    // Needed again because the footer has been added since the last check.
    if (text.size() > kLargestPackedText) return damaged("longer than any replay");
    return text;
}

namespace {
// A character's place is its value. '-' and '_' stand last, where plain base64 has '+' and '/',
// which have meanings of their own in addresses.
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

std::string toBase64Url(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // The exact length without padding: 1, 2, 3 and 4 bytes take 2, 3, 4 and 6 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        // n bytes need n + 1 characters, and no '=' is added. The single byte 0xFF gives 63 and
        // 48, written "_w".
        for (std::size_t k = 0; k <= n; ++k) out += kBase64Url[(group >> (18 - 6 * k)) & 63];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64Url(std::string_view text, std::string& error) {
    std::array<int, 256> value{};
    // -1 marks what is not in the alphabet. That includes '=', so padded base64 is refused.
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64Url[i])] = i;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value[static_cast<unsigned char>(c)];
        if (v < 0) {
            error = "the replay link holds a character that is not in it ('" +
                    std::string(1, c >= ' ' && c <= '~' ? c : '?') + "')";
            return std::nullopt;
        }
        // Older bits run off the top of the 32, which does no harm: only the lowest `bits` of them
        // are still waiting to be written.
        group = (group << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the eight bits wanted and drops those already written above them.
            // Fewer than eight left over at the end are ignored.
            out.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    // A single character after the last full four carries six bits, too few for a byte, so no
    // encoding has this length.
    if (text.size() % 4 == 1) {
        error = "the replay link is cut short";
        return std::nullopt;
    }
    return out;
}

}  // namespace vex::hosts
