// UTF-8 text and the wide characters of a value: the readers decode their fetched cells with
// these, and a value holding its text as UTF-8 (ole_variant::assign_utf8) widens itself with
// them when it is first read as wide text.
#pragma once

#include <cstddef>
#include <cstdint>

class ole_variant;

// The bits a UTF-8 lead byte carries, the continuation bytes that follow it and the least code
// point that needs that many; false for a byte that starts no sequence.
bool ole_utf8_lead(unsigned char b, std::uint32_t& bits, std::size_t& extra, std::uint32_t& min);
// True for exactly the texts ole_decode_utf8 decodes: well-formed UTF-8 with no overlong form,
// no surrogate and nothing past U+10FFFF.
bool ole_is_well_formed_utf8(const char* bytes, std::size_t count);
// Well-formed UTF-8 bytes as the VT_BSTR of `value` (written in place, without a trace line);
// false, with `value` to be assigned anew, when a sequence is malformed.
bool ole_decode_utf8(const char* bytes, std::size_t count, ole_variant& value);
