#include "SQL/dmp_row_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Batches in circulation: the run's thread refills the one given back longest ago, whose
// lines the renderers' cores have let go of by then.
constexpr std::size_t k_batches = 8;
// A batch is handed over after this many rows, or once its bytes pass k_batch_bytes: the
// handing over, which may wake the other thread, is paid once for many rows.
constexpr std::size_t k_batch_rows = 2048;
constexpr std::size_t k_batch_bytes = 512 * 1024;
// The room a batch is first given: its rows up to the handing over, and the row that passes it.
constexpr std::size_t k_batch_room = k_batch_bytes + 64 * 1024;
// The longest text or byte string that travels, in bytes; a row with a longer one is rendered
// by the run's thread, so that no copy of a long value is ever held besides the record's own.
constexpr std::size_t k_value_bytes = 8 * 1024;

// How a value is written: its type, then for a text its length in characters and the
// characters, for a text still held as UTF-8 or a byte string its length and the bytes, for a
// timestamp's text still held as its fields the fields, for anything else its VARIANT and, for a
// date, its broken-down time.
using tag_t = VARTYPE;
using length_t = std::uint32_t;
// The tag of a text that travels as the UTF-8 its value holds, and of one that travels as the
// fields of the timestamp it is the text of: no value has either type.
constexpr tag_t k_utf8_text = VT_BSTR | 0x8000;
constexpr tag_t k_timestamp = VT_BSTR | 0x4000;

template <class T>
void put(char*& w, const T& v) {
    std::memcpy(w, &v, sizeof v);
    w += sizeof v;
}

template <class T>
T take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

}  // namespace

dmp_row_queue::dmp_row_queue(std::size_t columns, std::size_t renderers, make_fn make,
                             render_fn render, take_fn take)
    : m_columns(columns),
      m_make(std::move(make)),
      m_render(std::move(render)),
      m_take(std::move(take)) {
    renderers = std::max<std::size_t>(renderers, 1);
    // Enough batches that every renderer has one and the run's thread fills others meanwhile.
    for (std::size_t i = 0; i < k_batches + 2 * renderers; ++i) {
        m_batches.push_back(std::make_unique<batch>());
        m_spare.push_back(m_batches.back().get());
    }
    for (std::size_t r = 0; r < renderers; ++r) m_values.push_back(std::make_unique<row_values>());
    try {
        for (std::size_t r = 0; r < renderers; ++r) m_threads.emplace_back([this, r] { run(r); });
    } catch (...) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads) t.join();
        throw;
    }
}

dmp_row_queue::~dmp_row_queue() {
    try {
        drain();
    } catch (...) {
        // Raised to the caller by an earlier call, or its table is being given up.
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
}

bool dmp_row_queue::push(const udb_field* const* fields, int number) {
    if (m_failed.load(std::memory_order_acquire)) raise_failure();
    if (m_filling == nullptr) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return !m_spare.empty() || m_failure != nullptr; });
        if (m_failure) {
            lock.unlock();
            raise_failure();
        }
        m_filling = m_spare.front();
        m_spare.pop_front();
        m_filling->used = 0;
        m_filling->rows = 0;
    }
    // One pass over the values, each written where it has room: the row counts once it is
    // whole, and a value that does not travel leaves the batch as it was.
    batch& b = *m_filling;
    std::size_t w = b.used;
    const auto room = [&b, &w](std::size_t n) {
        if (b.room - w < n) grow(b, w, n);
        return b.bytes.get() + w;
    };
    // A text or byte string: its tag, its length (characters of a wide text, else bytes) and
    // its `n` bytes.
    const auto put_bytes = [&](tag_t tag, std::size_t length, const void* bytes, std::size_t n) {
        char* p = room(sizeof tag + sizeof(length_t) + n);
        put(p, tag);
        put(p, static_cast<length_t>(length));
        // Counted bytes in a stream of values, not a C string: no terminator follows.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        if (n > 0) std::memcpy(p, bytes, n);
        w += sizeof tag + sizeof(length_t) + n;
    };
    {
        char* p = room(sizeof number);
        put(p, number);
        w += sizeof number;
    }
    for (std::size_t i = 0; i < m_columns; ++i) {
        // Asked before held_utf8(), which would write the text here instead of on a renderer.
        if (const ole_timestamp* time = fields[i]->pending_timestamp()) {
            char* p = room(sizeof(tag_t) + sizeof *time);
            put(p, k_timestamp);
            put(p, *time);
            w += sizeof(tag_t) + sizeof *time;
            continue;
        }
        // Asked before variant(), which would widen the text.
        if (const std::string* utf8 = fields[i]->held_utf8()) {
            if (utf8->size() > k_value_bytes) return keep_out();
            put_bytes(k_utf8_text, utf8->size(), utf8->data(), utf8->size());
            continue;
        }
        const VARIANT& v = fields[i]->variant();
        if (v.vt == VT_BSTR) {
            if (v.bstrVal == nullptr) return keep_out();
            const std::size_t n = SysStringLen(v.bstrVal);
            if (n * sizeof(OLECHAR) > k_value_bytes) return keep_out();
            put_bytes(static_cast<tag_t>(VT_BSTR), n, v.bstrVal, n * sizeof(OLECHAR));
            continue;
        }
        if (v.vt == VT_BYTE_ARRAY) {
            if (v.parray == nullptr) return keep_out();
            const std::uint8_t* bytes = nullptr;
            const std::size_t n = fields[i]->get_bytes1(bytes);
            if (n > k_value_bytes) return keep_out();
            put_bytes(static_cast<tag_t>(VT_BYTE_ARRAY), n, bytes, n);
            continue;
        }
        if (!ole_is_self_contained_type(v.vt)) return keep_out();
        const bool date = v.vt == VT_DATE;
        const std::size_t n = sizeof(tag_t) + sizeof v + (date ? sizeof(SYSTEMTIME) : 0);
        char* p = room(n);
        put(p, static_cast<tag_t>(v.vt));
        put(p, v);
        if (date) {
            SYSTEMTIME time;
            fields[i]->get_systemtime(time);
            put(p, time);
        }
        w += n;
    }
    b.used = w;
    ++b.rows;
    if (b.rows == k_batch_rows || b.used >= k_batch_bytes) hand_over();
    return true;
}

bool dmp_row_queue::keep_out() {
    // A batch that holds no row yet goes back, so that handing over never sends an empty one.
    if (m_filling != nullptr && m_filling->rows == 0) {
        std::lock_guard lock(m_mutex);
        m_spare.push_front(m_filling);
        m_filling = nullptr;
    }
    return false;
}

void dmp_row_queue::grow(batch& b, std::size_t keep, std::size_t need) {
    // A batch is given its whole room at once, and left unwritten: grown from nothing by
    // doubling, each of the first batches was copied and cleared a dozen times, on the thread
    // that sets the run's pace.
    const std::size_t room = std::max({keep + need, k_batch_room, 2 * b.room});
    auto bytes = std::make_unique_for_overwrite<char[]>(room);
    if (keep > 0) std::memcpy(bytes.get(), b.bytes.get(), keep);
    b.bytes = std::move(bytes);
    b.room = room;
}

void dmp_row_queue::hand_over() {
    if (m_filling == nullptr) return;
    m_filling->sequence = m_handed++;
    {
        std::lock_guard lock(m_mutex);
        m_full.push_back(m_filling);
        ++m_in_flight;
    }
    m_filling = nullptr;
    m_work.notify_one();
}

void dmp_row_queue::drain() {
    hand_over();
    {
        std::unique_lock lock(m_mutex);
        // After a failure too: the batches before the failed one are still taken.
        m_room.wait(lock, [this] { return m_in_flight == 0; });
        if (!m_failure) return;
    }
    raise_failure();
}

void dmp_row_queue::raise_failure() {
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        failure = m_failure;
    }
    std::rethrow_exception(failure);
}

void dmp_row_queue::give_back(batch* b) {
    m_spare.push_back(b);
    --m_in_flight;
}

void dmp_row_queue::fail(std::exception_ptr failure, std::uint64_t sequence) {
    // The failure of the earliest batch is the one told, whichever thread met its failure first.
    if (sequence < m_failed_at) {
        m_failed_at = sequence;
        m_failure = std::move(failure);
        m_failed.store(true, std::memory_order_release);
    }
    // The batches after a failed one are not taken: the table has failed.  Those before it are,
    // as they would have been had the rows been rendered one batch at a time.
    std::erase_if(m_rendered, [this](batch* b) {
        if (b->sequence < m_failed_at) return false;
        give_back(b);
        return true;
    });
}

void dmp_row_queue::run(std::size_t renderer) {
    for (;;) {
        batch* b = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stopping || !m_full.empty(); });
            if (m_full.empty()) return;
            b = m_full.front();
            m_full.pop_front();
            if (b->sequence > m_failed_at) {
                give_back(b);
                m_room.notify_one();
                continue;
            }
        }
        std::exception_ptr failure;
        try {
            if (!b->rendered) b->rendered = m_make();
            render_batch(renderer, *b);
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock lock(m_mutex);
        if (failure || b->sequence > m_failed_at) {
            give_back(b);
            if (failure) fail(failure, b->sequence);
        } else {
            m_rendered.push_back(b);
        }
        take_in_turn(lock);
        lock.unlock();
        m_room.notify_one();
    }
}

void dmp_row_queue::take_in_turn(std::unique_lock<std::mutex>& lock) {
    // One renderer takes at a time; one that finds another taking leaves its batch to it.
    if (m_taking) return;
    m_taking = true;
    while (m_next_taken < m_failed_at) {
        const auto next =
            std::find_if(m_rendered.begin(), m_rendered.end(),
                         [this](const batch* r) { return r->sequence == m_next_taken; });
        if (next == m_rendered.end()) break;
        batch* b = *next;
        m_rendered.erase(next);
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_take(*b->rendered);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        ++m_next_taken;
        give_back(b);
        if (failure) fail(failure, b->sequence);
        // The run's thread may be waiting for a spare batch, or for the last to be taken.
        m_room.notify_one();
    }
    m_taking = false;
}

void dmp_row_queue::render_batch(std::size_t renderer, batch& b) {
    row_values& mine = *m_values[renderer];
    if (mine.values.size() != m_columns) {
        mine.values.resize(m_columns);
        mine.row.clear();
        for (const ole_variant& value : mine.values) mine.row.push_back(&value);
    }
    const char* p = b.bytes.get();
    for (std::size_t r = 0; r < b.rows; ++r) {
        const int number = take<int>(p);
        for (ole_variant& value : mine.values) {
            const auto vt = take<tag_t>(p);
            if (vt == k_utf8_text) {
                const std::size_t n = take<length_t>(p);
                value.assign_utf8(p, n);
                p += n;
            } else if (vt == k_timestamp) {
                value.assign_timestamp(take<ole_timestamp>(p));
            } else if (vt == VT_BSTR) {
                const std::size_t n = take<length_t>(p);
                wchar_t* text = value.text_buffer(n);
                if (n > 0) std::memcpy(text, p, n * sizeof(OLECHAR));
                p += n * sizeof(OLECHAR);
            } else if (vt == VT_BYTE_ARRAY) {
                const std::size_t n = take<length_t>(p);
                std::uint8_t* bytes = value.allocate_bytes(n);
                if (n > 0) std::memcpy(bytes, p, n);
                p += n;
            } else {
                const auto v = take<VARIANT>(p);
                const SYSTEMTIME time = vt == VT_DATE ? take<SYSTEMTIME>(p) : SYSTEMTIME{};
                value.assign_parts(v, time);
            }
        }
        m_render(renderer, mine.row.data(), number, *b.rendered);
    }
}
