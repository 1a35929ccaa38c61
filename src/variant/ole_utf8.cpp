#include "variant/ole_utf8.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "variant/ole_variant.h"

namespace {

// The ASCII bytes at the start of `count` bytes.
std::size_t ascii_prefix(const unsigned char* s, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; count - i >= 16; i += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
        if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
    }
    if (i != 0 && i != count) {
        // The last bytes in one load over some already seen, which are ASCII.
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + count - 16))));
        return high == 0 ? count : count - 16 + static_cast<std::size_t>(__builtin_ctz(high));
    }
#endif
    for (; count - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) break;
    }
    while (i < count && s[i] < 0x80) ++i;
    return i;
}

// The continuation bytes (10xxxxxx) among `count` bytes.
std::size_t continuation_bytes(const unsigned char* s, std::size_t count) {
    std::size_t found = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // As signed bytes the continuation bytes are exactly those below -64.
    const __m128i limit = _mm_set1_epi8(-64);
    const auto continuations = [&](const unsigned char* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, limit)));
    };
    for (; count - i >= 16; i += 16)
        found += static_cast<std::size_t>(__builtin_popcount(continuations(s + i)));
    if (i != 0 && i != count) {
        // The last bytes in one load, of which only those not yet counted are.
        const std::size_t rest = count - i;
        found += static_cast<std::size_t>(
            __builtin_popcount(continuations(s + count - 16) >> (16 - rest)));
        return found;
    }
#endif
    for (; i < count; ++i) found += (s[i] & 0xC0) == 0x80;
    return found;
}

// Widens the ASCII bytes at the start of the sixteen at `s` to `out` and gives their count.
// Only those are written: `out` may have room for no more.
std::size_t ascii_run(const unsigned char* s, wchar_t* out) {
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low_half = _mm_unpacklo_epi8(block, zero);
        const __m128i high_half = _mm_unpackhi_epi8(block, zero);
        auto* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low_half, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low_half, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high_half, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high_half, zero));
        return 16;
    }
    const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
#else
    std::size_t ascii = 0;
    while (ascii < 16 && s[ascii] < 0x80) ++ascii;
#endif
    for (std::size_t k = 0; k < ascii; ++k) out[k] = static_cast<wchar_t>(s[k]);
    return ascii;
}

// The ASCII bytes at the start of the sixteen at `s`.
std::size_t ascii_in_run(const unsigned char* s) {
#if defined(__SSE2__)
    const auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
    return high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
#else
    std::size_t ascii = 0;
    while (ascii < 16 && s[ascii] < 0x80) ++ascii;
    return ascii;
#endif
}

// The check byte by byte, from `i`: the ASCII bytes before it stand for themselves.
bool well_formed_from(const unsigned char* s, std::size_t count, std::size_t i) {
    while (i < count) {
        // The checks ole_decode_utf8 makes, in its order, without the writing.
        if (count - i >= 16) {
            const std::size_t ascii = ascii_in_run(s + i);
            i += ascii;
            if (ascii == 16) continue;
        }
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t c;
        std::size_t extra;
        std::uint32_t min;
        if (!ole_utf8_lead(b, c, extra, min)) return false;
        if (count - i <= extra) return false;
        for (std::size_t j = 1; j <= extra; ++j) {
            if ((s[i + j] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
// The check of sixteen bytes at a time by Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021): every malformed sequence shows either in the high and low halves
// of one byte and the high half of the next, each looked up in a table of the faults it may
// start, or in a third or fourth byte of a character that is no continuation.  A cell of text
// mostly not ASCII otherwise takes a dozen tests a character on the run's thread.
constexpr char k_too_short = 1 << 0;
constexpr char k_too_long = 1 << 1;
constexpr char k_overlong_3 = 1 << 2;
constexpr char k_too_large = 1 << 3;
constexpr char k_surrogate = 1 << 4;
constexpr char k_overlong_2 = 1 << 5;
constexpr char k_too_large_1000 = 1 << 6;
constexpr char k_overlong_4 = 1 << 6;
constexpr char k_two_conts = static_cast<char>(1 << 7);
constexpr char k_carry = k_too_short | k_too_long | k_two_conts;

// Non-zero bytes where `block`, after `before`, holds a malformed sequence; the tables are
// those of the faults each half of a byte may start.
__attribute__((target("ssse3"))) inline __m128i block_faults(__m128i block, __m128i before,
                                                             __m128i first_high, __m128i first_low,
                                                             __m128i second_high) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i prev1 = _mm_alignr_epi8(block, before, 15);
    const __m128i faults = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(first_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                      _mm_shuffle_epi8(first_low, _mm_and_si128(prev1, nibble))),
        _mm_shuffle_epi8(second_high, _mm_and_si128(_mm_srli_epi16(block, 4), nibble)));
    // 0x80 where the byte two back leads three bytes or more, or the one three back four.
    const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(block, before, 14),
                                        _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(block, before, 13),
                                         _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_continue =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(must_continue, faults);
}

__attribute__((target("ssse3"))) bool well_formed_ssse3(const unsigned char* s, std::size_t count,
                                                        std::size_t i) {
    const __m128i first_high = _mm_setr_epi8(
        k_too_long, k_too_long, k_too_long, k_too_long, k_too_long, k_too_long, k_too_long,
        k_too_long, k_two_conts, k_two_conts, k_two_conts, k_two_conts, k_too_short | k_overlong_2,
        k_too_short, k_too_short | k_overlong_3 | k_surrogate,
        k_too_short | k_too_large | k_too_large_1000 | k_overlong_4);
    constexpr char large = k_carry | k_too_large | k_too_large_1000;
    const __m128i first_low =
        _mm_setr_epi8(k_carry | k_overlong_3 | k_overlong_2 | k_overlong_4, k_carry | k_overlong_2,
                      k_carry, k_carry, k_carry | k_too_large, large, large, large, large, large,
                      large, large, large, large | k_surrogate, large, large);
    constexpr char cont = k_too_long | k_overlong_2 | k_two_conts;
    const __m128i second_high = _mm_setr_epi8(
        k_too_short, k_too_short, k_too_short, k_too_short, k_too_short, k_too_short, k_too_short,
        k_too_short, cont | k_overlong_3 | k_too_large_1000 | k_overlong_4,
        cont | k_overlong_3 | k_too_large, cont | k_surrogate | k_too_large,
        cont | k_surrogate | k_too_large, k_too_short, k_too_short, k_too_short, k_too_short);
    __m128i error = _mm_setzero_si128();
    // The bytes before `i` are ASCII: as good as zeros before the first block.
    __m128i before = _mm_setzero_si128();
    for (; count - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        error =
            _mm_or_si128(error, block_faults(block, before, first_high, first_low, second_high));
        before = block;
    }
    // The last bytes followed by zeros, a block of them when none are left: a character the end
    // cuts is then one followed by ASCII.
    alignas(16) unsigned char last[16] = {};
    std::memcpy(last, s + i, count - i);
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
    error = _mm_or_si128(error, block_faults(block, before, first_high, first_low, second_high));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

bool ole_utf8_lead(unsigned char b, std::uint32_t& bits, std::size_t& extra, std::uint32_t& min) {
    if ((b & 0xE0) == 0xC0) {
        bits = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        bits = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        bits = b & 0x07, extra = 3, min = 0x10000;
    } else {
        return false;
    }
    return true;
}

bool ole_is_well_formed_utf8(const char* bytes, std::size_t count) {
    if (count && !bytes) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    const std::size_t ascii = ascii_prefix(s, count);
    if (ascii == count) return true;
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return well_formed_ssse3(s, count, ascii);
#endif
    return well_formed_from(s, count, ascii);
}

bool ole_decode_utf8(const char* bytes, std::size_t count, ole_variant& value) {
    if (count && !bytes) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    // Most texts are ASCII throughout: they widen in one loop the compiler vectorizes.
    const std::size_t ascii = ascii_prefix(s, count);
    if (ascii == count) {
        wchar_t* out = value.text_buffer(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<wchar_t>(s[i]);
        return true;
    }
    // Every character of well-formed text starts with one byte that is no continuation byte.
    const std::size_t length = count - continuation_bytes(s + ascii, count - ascii);
    wchar_t* out = value.text_buffer(length);
    wchar_t* const end = out + length;
    for (std::size_t i = 0; i < ascii; ++i) *out++ = static_cast<wchar_t>(s[i]);
    std::size_t i = ascii;
    while (i < count) {
        // The ASCII bytes before the next character of several, sixteen at a time: the bulk of
        // most texts, written without a test a byte.
        if (count - i >= 16) {
            const std::size_t ascii = ascii_run(s + i, out);
            out += ascii;
            i += ascii;
            if (ascii == 16) continue;
        }
        const unsigned char b = s[i];
        if (b < 0x80) {
            *out++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        std::uint32_t c;
        std::size_t extra;
        std::uint32_t min;
        if (!ole_utf8_lead(b, c, extra, min)) return false;
        if (count - i <= extra) return false;
        for (std::size_t j = 1; j <= extra; ++j) {
            if ((s[i + j] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        *out++ = static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return out == end;
}
