#include "lite_mutex.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

// SQLite declares the type and leaves its definition to the mutex implementation. A connection's
// mutex is made on the thread that opens it and taken for every row by the thread that reads
// ahead: on a line of its own.
struct alignas(64) sqlite3_mutex {
    std::mutex lock;
    // The holder, named by the address of a variable of its thread; null when free. Only the
    // holder writes its own name, so a thread that reads its own name holds the mutex.
    std::atomic<const void*> owner{nullptr};
    int depth = 0;
};

namespace {

thread_local const char t_self = 0;

// SQLite's static mutexes, by their ids from SQLITE_MUTEX_STATIC_MAIN (2): this SQLite asks for
// twelve, and a later one may ask for more.
constexpr int k_first_static = SQLITE_MUTEX_STATIC_MAIN;
constexpr int k_statics = 32;
sqlite3_mutex g_statics[k_statics];

int init() {
    return SQLITE_OK;
}

int end() {
    return SQLITE_OK;
}

sqlite3_mutex* alloc(int id) {
    if (id == SQLITE_MUTEX_FAST || id == SQLITE_MUTEX_RECURSIVE) return new sqlite3_mutex;
    const int slot = id - k_first_static;
    return slot >= 0 && slot < k_statics ? &g_statics[slot] : nullptr;
}

void free_mutex(sqlite3_mutex* m) {
    // Static ones stay; std::less orders pointers into different objects too.
    const std::less<const sqlite3_mutex*> before;
    if (before(m, g_statics) || !before(m, g_statics + k_statics)) delete m;
}

void enter(sqlite3_mutex* m) {
    if (m->owner.load(std::memory_order_relaxed) == &t_self) {
        ++m->depth;
        return;
    }
    m->lock.lock();
    m->owner.store(&t_self, std::memory_order_relaxed);
    m->depth = 1;
}

int try_enter(sqlite3_mutex* m) {
    if (m->owner.load(std::memory_order_relaxed) == &t_self) {
        ++m->depth;
        return SQLITE_OK;
    }
    if (!m->lock.try_lock()) return SQLITE_BUSY;
    m->owner.store(&t_self, std::memory_order_relaxed);
    m->depth = 1;
    return SQLITE_OK;
}

void leave(sqlite3_mutex* m) {
    if (--m->depth > 0) return;
    m->owner.store(nullptr, std::memory_order_relaxed);
    m->lock.unlock();
}

int held(sqlite3_mutex* m) {
    return m->owner.load(std::memory_order_relaxed) == &t_self;
}

int not_held(sqlite3_mutex* m) {
    return !held(m);
}

// SQLite's memory, each block on cache lines of its own. A connection is opened and its
// statements compiled on the session's thread, then stepped on a read-ahead thread, which
// writes the statement's registers and cursors for every row: sharing a line with an object of
// the session's thread, those writes took the line from that thread row after row, and which
// objects met on a line changed with as little as the length of the program's path.
constexpr std::size_t k_line = 64;

std::size_t line_round(int n) {
    return (static_cast<std::size_t>(n) + k_line - 1) / k_line * k_line;
}

// Each block is carved from one that malloc gives, with room before it for where that block
// begins and how many bytes of lines it holds: aligned_alloc splits a larger block and frees
// the pieces on every call, some 700 instructions, and a session's dictionary alone makes tens
// of thousands of blocks as it is compiled.
struct line_header {
    void* raw;
    std::size_t size;
};

line_header header_of(const void* p) {
    line_header h{};
    std::memcpy(&h, static_cast<const unsigned char*>(p) - sizeof h, sizeof h);
    return h;
}

void* line_malloc(int n) {
    if (n <= 0) return nullptr;
    const std::size_t size = line_round(n);
    void* raw = std::malloc(size + sizeof(line_header) + k_line - 1);
    if (raw == nullptr) return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw) + sizeof(line_header);
    auto* block = reinterpret_cast<unsigned char*>((at + k_line - 1) / k_line * k_line);
    const line_header kept{raw, size};
    std::memcpy(block - sizeof kept, &kept, sizeof kept);
    return block;
}

void line_free(void* p) {
    if (p != nullptr) std::free(header_of(p).raw);
}

int line_size(void* p) {
    if (p == nullptr) return 0;
    return static_cast<int>(std::min<std::size_t>(header_of(p).size, INT_MAX / k_line * k_line));
}

void* line_realloc(void* p, int n) {
    const int had = line_size(p);
    if (n <= had) return p;
    void* grown = line_malloc(n);
    if (grown == nullptr) return nullptr;
    if (p != nullptr) std::memcpy(grown, p, static_cast<std::size_t>(had));
    line_free(p);
    return grown;
}

int line_roundup(int n) {
    return static_cast<int>(line_round(n));
}

int line_init(void*) {
    return SQLITE_OK;
}

void line_shutdown(void*) {}

}  // namespace

void lite_configure_sqlite() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const sqlite3_mutex_methods methods{init,      end,   alloc, free_mutex, enter,
                                                   try_enter, leave, held,  not_held};
        // SQLITE_MISUSE when SQLite is in use already: its own mutexes then stay.
        sqlite3_config(SQLITE_CONFIG_MUTEX, &methods);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // Likewise: SQLite's own allocator stays when it is in use already.
        static const sqlite3_mem_methods memory{line_malloc,  line_free, line_realloc,  line_size,
                                                line_roundup, line_init, line_shutdown, nullptr};
        sqlite3_config(SQLITE_CONFIG_MALLOC, &memory);
    });
}
