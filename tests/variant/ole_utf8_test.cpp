// The check a reader makes before keeping a fetched text as its UTF-8 must accept exactly the
// texts the decoder decodes: one it passes wrongly is widened later into a fault far from the
// read, one it refuses wrongly is decoded the slow way with its characters replaced.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "variant/ole_utf8.h"
#include "variant/ole_variant.h"

namespace {

TEST(OleUtf8, TheCheckAcceptsExactlyWhatTheDecoderDecodes) {
    // Pieces that make every kind of sequence, well-formed or not, at every offset of the
    // sixteen-byte blocks the check reads and across their ends.
    const std::vector<std::string> pieces = {"a",
                                             "~",
                                             std::string(1, '\0'),
                                             "\x7F",
                                             "\x80",
                                             "\xBF",
                                             "\xC0\x80",
                                             "\xC1\xBF",
                                             "\xC2\x80",
                                             "\xDF\xBF",
                                             "\xC3",
                                             "\xE0\x80\x80",
                                             "\xE0\x9F\xBF",
                                             "\xE0\xA0\x80",
                                             "\xE2\x82\xAC",
                                             "\xE2\x82",
                                             "\xED\x9F\xBF",
                                             "\xED\xA0\x80",
                                             "\xED\xBF\xBF",
                                             "\xEE\x80\x80",
                                             "\xEF\xBF\xBF",
                                             "\xF0\x8F\xBF\xBF",
                                             "\xF0\x90\x80\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xF4\x8F\xBF\xBF",
                                             "\xF4\x90\x80\x80",
                                             "\xF5\x80\x80\x80",
                                             "\xF8\x88\x80\x80\x80",
                                             "\xFF",
                                             "\xF0\x9F\x98",
                                             std::string(16, 'x'),
                                             "caf\xC3\xA9 "};
    std::mt19937 random(20261210);
    int accepted = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const auto length = random() % 12;
        for (unsigned k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        ole_variant value;
        const bool decoded = ole_decode_utf8(text.data(), text.size(), value);
        ASSERT_EQ(ole_is_well_formed_utf8(text.data(), text.size()), decoded)
            << testing::PrintToString(text);
        accepted += decoded;
    }
    // Both kinds were met often.
    EXPECT_GT(accepted, 10000);
    EXPECT_LT(accepted, 190000);
}

}  // namespace
