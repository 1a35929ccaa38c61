// The in-place forms a reader refills its fields with give, field by field and byte by byte, the
// value an ordinary assignment of a new value gives, whatever the field held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "variant/ole_variant.h"
#include "ole_variant_test_helpers.h"

namespace {

void expect_same_state(const ole_variant& got, const ole_variant& want) {
    EXPECT_EQ(got.vt(), want.vt());
    EXPECT_EQ(got.i8(), want.i8());
    EXPECT_EQ(got.ui8(), want.ui8());
    EXPECT_EQ(std::memcmp(&got.systemtime(), &want.systemtime(), sizeof(SYSTEMTIME)), 0);
    if (want.vt() == VT_BSTR) {
        EXPECT_EQ(got.whole_text(), want.whole_text());
        return;
    }
    // Byte for byte: a stale word of an earlier value left in the union is what this looks for.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(&got.variant(), &want.variant(), sizeof(VARIANT)), 0);
}

// What a field may hold before the next row's value arrives.
std::vector<ole_variant> earlier_values() {
    std::vector<ole_variant> values;
    values.emplace_back();
    values.emplace_back(std::wstring(L"a\0text", 6));
    values.emplace_back(std::vector<std::uint8_t>{1, 2, 3});
    values.emplace_back(-7);
    values.emplace_back(static_cast<long long>(LLONG_MIN));
    values.emplace_back(2.5);
    values.emplace_back(st(2024, 3, 1, 12, 34, 56));
    values.emplace_back(st(1, 1, 1));
    DECIMAL decimal{};
    decimal.scale = 2;
    decimal.Lo64 = 12345;
    values.emplace_back(decimal);
    return values;
}

void expect_like_assignment(const std::function<void(ole_variant&)>& in_place,
                            const ole_variant& want) {
    for (const ole_variant& before : earlier_values()) {
        ole_variant got(before);
        in_place(got);
        SCOPED_TRACE(before.to_string());
        expect_same_state(got, want);
    }
}

}  // namespace

TEST(OleVariantInPlace, IntegersOfEveryWidth) {
    for (long long value :
         {0LL, 1LL, -1LL, static_cast<long long>(SCHAR_MIN), static_cast<long long>(SCHAR_MAX)})
        expect_like_assignment([&](ole_variant& v) { v.assign_integer(VT_I1, value); },
                               ole_variant(static_cast<char>(value)));
    for (long long value : {static_cast<long long>(SHRT_MIN), static_cast<long long>(SHRT_MAX)})
        expect_like_assignment([&](ole_variant& v) { v.assign_integer(VT_I2, value); },
                               ole_variant(static_cast<short>(value)));
    for (long long value : {static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)})
        expect_like_assignment([&](ole_variant& v) { v.assign_integer(VT_I4, value); },
                               ole_variant(static_cast<int>(value)));
    for (long long value : {LLONG_MIN, LLONG_MAX, -123456789012345678LL})
        expect_like_assignment([&](ole_variant& v) { v.assign_integer(VT_I8, value); },
                               ole_variant(value));
}

TEST(OleVariantInPlace, Decimals) {
    DECIMAL negative{};
    negative.scale = 5;
    negative.sign = DECIMAL_NEG;
    negative.Lo64 = 1;
    DECIMAL wide{};
    wide.scale = 28;
    wide.Hi32 = 0xFFFFFFFF;
    wide.Lo64 = ~0ULL;
    for (const DECIMAL& value : {negative, wide, DECIMAL{}})
        expect_like_assignment([&](ole_variant& v) { v.assign_decimal(value); },
                               ole_variant(value));
}

TEST(OleVariantInPlace, DatesRepeatedChangedAndRefused) {
    for (const SYSTEMTIME& time : {st(2024, 3, 1, 12, 34, 56), st(2024, 3, 1, 12, 34, 57),
                                   st(1899, 12, 30), st(1, 1, 1), st(1850, 6, 15, 1, 2, 3, 4)}) {
        expect_like_assignment([&](ole_variant& v) { v.assign_date(time); }, ole_variant(time));
        // The same date again, as the next row of the column brings it.
        expect_like_assignment(
            [&](ole_variant& v) {
                v.assign_date(time);
                v.assign_date(time);
            },
            ole_variant(time));
    }
}

TEST(OleVariantInPlace, TextBuffersOfAnyLength) {
    const std::wstring texts[] = {L"", L"x", std::wstring(L"a\0b", 3), L"\U0001F600 four-byte"};
    for (const std::wstring& text : texts) {
        expect_like_assignment(
            [&](ole_variant& v) {
                wchar_t* out = v.text_buffer(text.size());
                std::copy(text.begin(), text.end(), out);
            },
            ole_variant(text));
        // A text assigned over another text, of the same length or not.
        const ole_variant source(text);
        expect_like_assignment([&](ole_variant& v) { v = source; }, source);
        for (const std::wstring& before : texts) {
            ole_variant field(before);
            field = source;
            EXPECT_EQ(field.whole_text(), text);
            EXPECT_EQ(field.variant().bstrVal[text.size()], L'\0');
        }
    }
}

// A reader leaves a timestamp's text to be written from its fields where it is first read; every
// way of reading or copying it sees the same text, and assigning over it forgets the fields.
TEST(OleVariantInPlace, TimestampsHeldAsFieldsReadAsTheirText) {
    const std::pair<ole_timestamp, std::string> stamps[] = {
        {{500000000, 2024, 1, 5, 10, 0, 0, 6}, "2024-01-05 10:00:00.500000"},
        {{999999, 1, 1, 1, 0, 0, 0, 9}, "0001-01-01 00:00:00.000999999"},
        {{900000000, 9999, 12, 31, 23, 59, 59, 1}, "9999-12-31 23:59:59.9"},
        {{123456000, 1970, 7, 9, 8, 7, 6, 3}, "1970-07-09 08:07:06.123"},
        {{0, 2000, 2, 29, 12, 30, 45, 0}, "2000-02-29 12:30:45"}};
    for (const auto& stamp : stamps) {
        const ole_timestamp& time = stamp.first;
        const std::string& text = stamp.second;
        SCOPED_TRACE(text);
        const std::wstring wide(text.begin(), text.end());
        expect_like_assignment([&](ole_variant& v) { v.assign_timestamp(time); },
                               ole_variant(wide));
        const auto held = [&time] {
            ole_variant v;
            v.assign_timestamp(time);
            return v;
        };
        ole_variant v = held();
        ASSERT_NE(v.pending_timestamp(), nullptr);
        EXPECT_EQ(v.vt(), VT_BSTR);
        // Copies and moves carry the fields, not yet the text.
        const ole_variant copy(v);
        ole_variant assigned(std::wstring(L"an older text"));
        assigned = v;
        ole_variant moved_onto(3);
        moved_onto = held();
        EXPECT_NE(copy.pending_timestamp(), nullptr);
        EXPECT_NE(assigned.pending_timestamp(), nullptr);
        EXPECT_NE(moved_onto.pending_timestamp(), nullptr);
        ASSERT_NE(v.held_utf8(), nullptr);
        EXPECT_EQ(*v.held_utf8(), text);
        EXPECT_EQ(v.pending_timestamp(), nullptr);
        EXPECT_EQ(copy.whole_text(), wide);
        EXPECT_EQ(assigned.to_string(), text);
        EXPECT_EQ(moved_onto.whole_text(), wide);
        const ole_variant read = held();
        ASSERT_EQ(read.variant().vt, VT_BSTR);
        EXPECT_EQ(std::wstring(read.variant().bstrVal, SysStringLen(read.variant().bstrVal)), wide);
        // A text held as UTF-8 before keeps none of its bytes, and anything assigned over the
        // timestamp is the value, its fields forgotten.
        ole_variant over;
        over.assign_utf8("a longer text than any timestamp's, held as UTF-8", 50);
        over.assign_timestamp(time);
        EXPECT_EQ(over.whole_text(), wide);
        over.assign_timestamp(time);
        over.assign_utf8("x", 1);
        EXPECT_EQ(over.pending_timestamp(), nullptr);
        EXPECT_EQ(*over.held_utf8(), "x");
        over.assign_timestamp(time);
        over.assign_integer(VT_I4, 5);
        EXPECT_EQ(over.pending_timestamp(), nullptr);
        EXPECT_EQ(over.held_utf8(), nullptr);
        expect_same_state(over, ole_variant(5));
    }
}

// A reader keeps a fetched text as its UTF-8 until something reads it as wide text; every way
// of reading it must see the text the bytes hold, and every way of changing it must leave no
// trace of the bytes.
TEST(OleVariantInPlace, TextsHeldAsUtf8ReadAsTheTextTheyHold) {
    const std::pair<std::string, std::wstring> texts[] = {
        {"", L""},
        {"x", L"x"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"caf\xC3\xA9 \xE2\x82\xAC 123", L"caf\u00e9 \u20ac 123"},
        {"\xF0\x9F\x98\x80 four-byte", L"\U0001F600 four-byte"},
        {std::string(40, 'y') + "\xC3\xBC", std::wstring(40, L'y') + L"\u00fc"}};
    const auto held = [](const std::string& bytes) {
        ole_variant v;
        v.assign_utf8(bytes.data(), bytes.size());
        return v;
    };
    for (const auto& text : texts) {
        // Named apart from the pair: clang++ 14 cannot capture a structured binding in a lambda.
        const std::string& bytes = text.first;
        const std::wstring& wide = text.second;
        SCOPED_TRACE(bytes);
        const ole_variant want(wide);
        expect_like_assignment([&](ole_variant& v) { v.assign_utf8(bytes.data(), bytes.size()); },
                               want);
        // Over a text held as UTF-8 before, longer or shorter.
        for (const auto& [before, unused] : texts) {
            ole_variant v = held(before);
            v.assign_utf8(bytes.data(), bytes.size());
            EXPECT_EQ(v.whole_text(), wide);
        }
        ole_variant v = held(bytes);
        ASSERT_NE(v.held_utf8(), nullptr);
        EXPECT_EQ(*v.held_utf8(), bytes);
        EXPECT_EQ(v.vt(), VT_BSTR);
        EXPECT_FALSE(v.is_null());
        EXPECT_EQ(held(bytes).to_wstring(), want.to_wstring());
        EXPECT_EQ(held(bytes).to_string(), want.to_string());
        ole_variant read = held(bytes);
        ASSERT_EQ(read.variant().vt, VT_BSTR);
        EXPECT_EQ(std::wstring(read.variant().bstrVal, SysStringLen(read.variant().bstrVal)), wide);
        EXPECT_EQ(read.variant().bstrVal[wide.size()], L'\0');
        EXPECT_EQ(read.held_utf8(), nullptr);
        // Copies hold the same text, and reading one leaves the other as it was.
        const ole_variant copy(v);
        ole_variant assigned(std::wstring(L"an older text"));
        assigned = v;
        ASSERT_NE(v.held_utf8(), nullptr);
        EXPECT_EQ(copy.whole_text(), wide);
        EXPECT_EQ(assigned.whole_text(), wide);
        ole_variant moved(std::move(v));
        EXPECT_EQ(moved.whole_text(), wide);
        ole_variant moved_onto(3);
        moved_onto = held(bytes);
        EXPECT_EQ(moved_onto.whole_text(), wide);
        // Anything assigned over it is the value, the bytes forgotten.
        ole_variant over = held(bytes);
        over.assign_integer(VT_I4, 5);
        EXPECT_EQ(over.held_utf8(), nullptr);
        expect_same_state(over, ole_variant(5));
        over = held(bytes);
        std::copy(wide.begin(), wide.end(), over.text_buffer(wide.size()));
        EXPECT_EQ(over.held_utf8(), nullptr);
        over = held(bytes);
        over.attach_wstring(L"z");
        EXPECT_EQ(over.whole_text(), L"z");
    }
    for (const VARTYPE vt : {VT_I4, VT_I8, VT_R8, VT_DATE}) {
        ole_variant changed = held("123");
        ole_variant want(std::wstring(L"123"));
        bool refused = false;
        try {
            want.change_type(vt);
        } catch (const std::exception&) {
            refused = true;
        }
        if (refused) {
            EXPECT_ANY_THROW(changed.change_type(vt)) << vt;
            continue;
        }
        changed.change_type(vt);
        expect_same_state(changed, want);
    }
    // Bytes that are not well-formed UTF-8 are the caller's fault, told when they are read.
    ole_variant bad = held("\xC3(");
    EXPECT_THROW(bad.whole_text(), tk_mail_assertion);
}
