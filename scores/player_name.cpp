// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/player_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace vex::scores {
namespace {

constexpr int kMaxCodePoints = 16;
// Far more than 16 code points could ever need, so that a long name costs nothing to refuse.
constexpr std::size_t kMaxRawBytes = 256;

bool validUtf8(std::string_view text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Only what a reader sees as ink, or the one plain space between words.
bool allowedCharacter(UChar32 c) {
    if (c == 0x20) return true;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            break;
    }
    // Characters that draw nothing though their category says otherwise (fillers, the
    // variation selectors, the tag block).
    return !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace

std::variant<std::string, NameRefusal> checkPlayerName(std::string_view raw) {
    if (raw.empty()) return NameRefusal{"name is empty"};
    if (raw.size() > kMaxRawBytes) return NameRefusal{"name is longer than 16 characters"};
    if (!validUtf8(raw)) return NameRefusal{"name is not valid UTF-8"};

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return NameRefusal{"names cannot be checked on this server"};
    const icu::UnicodeString normal = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), raw.size())), status);
    if (U_FAILURE(status)) return NameRefusal{"name cannot be normalised"};

    const int32_t count = normal.countChar32();
    if (count > kMaxCodePoints) return NameRefusal{"name is longer than 16 characters"};
    for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
        if (!allowedCharacter(normal.char32At(i))) {
            return NameRefusal{"name holds a control, invisible or unassigned character"};
        }
    }
    if (normal.char32At(0) == 0x20 || normal.char32At(normal.length() - 1) == 0x20) {
        return NameRefusal{"name starts or ends with a space"};
    }
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace vex::scores
