// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vex::hosts {
namespace {

// The known answers of FIPS 180-4's examples and the NIST test vectors, including inputs that
// end right at and right past the padding's 56-byte boundary.
TEST(Sha256Test, KnownAnswers) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
        // Fed in uneven pieces, the digest is the same.
        Sha256 pieces;
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step % 97 + 7)
            pieces.add(std::string_view(c.input).substr(at, step));
        EXPECT_EQ(pieces.hex(), c.digest) << c.input.size() << " bytes in pieces";
        // A digest on the way leaves the hash to go on.
        pieces.add("more");
        EXPECT_EQ(pieces.hex(), sha256Hex(c.input + "more"));
    }
}

}  // namespace
}  // namespace vex::hosts
