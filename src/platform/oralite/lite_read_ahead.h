// Reading a query's rows ahead of the client, on a thread of its own, as a server process reads
// ahead while its client is still busy with the rows it was sent.
//
// The reader steps the SQLite statement and copies each row's cells into chunks of rows; the
// client takes the chunks in order. A failure of the statement is handed over after the rows that
// came before it, so the client sees rows and error in the order a plain step would give them.
// A fixed number of chunks circulate between the two sides and are refilled, and the reader
// waits while the rows it has read ahead pass a number of bytes: the memory held is bounded,
// whatever the size of the table.
//
// The reader holds the connection's mutex while it steps and copies, so the rest of the session
// may go on using the connection between chunks. Statements whose evaluation changes session
// state (sequences) must not be read ahead: the caller decides.
//
// A plain scan of a table may be read by several readers at once, each on a connection of its
// own (lite_scan_parts): a lane each, with its own chunks, taken in turn a block of rowids at a
// time, so that the client sees the rows in the order one reader would give them.
//
// Thread-safety: the client side (next, cell, stop) belongs to one thread; the reader threads
// are private to the object.
#ifndef TW_PLATFORM_ORALITE_LITE_READ_AHEAD_H
#define TW_PLATFORM_ORALITE_LITE_READ_AHEAD_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lite_engine.h"
#include "lite_scan_parts.h"

struct sqlite3;
struct sqlite3_stmt;

// One cell as SQLite holds it: its storage class and its value. Text and blobs point at bytes
// followed by a zero byte.
struct lite_cell_view {
    int type = 5;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    size_t size = 0;
};

// The text a cell shows to the client, computed ahead into `out` (64 bytes): its length, or 0 to
// leave the cell to be rendered when it is read.
using lite_cell_render = std::function<size_t(int col, const lite_cell_view& cell, char* out)>;

class lite_read_ahead {
public:
    // Starts reading `stmt` (on `db`, for `session`'s error texts) ahead in chunks of up to
    // `chunk_rows` rows. With `on_row` the statement stands on a row already, which comes first.
    // What the reader prepares of a column's cells besides their stored value.
    enum prepared : unsigned char {
        stored_only,
        shown_text,    // the text `render` gives
        parsed_date,   // a text cell read as a date, when it is one
        stored_text,   // nothing, but a text cell shows its stored bytes as they are
        shown_number,  // as shown_text, but an integer cell shows its digits, written here
    };

    // `render` is called on the reader thread for the cells of the columns marked `shown_text`,
    // and for the cells other than integers of those marked `shown_number`.
    lite_read_ahead(sqlite3* db, sqlite3_stmt* stmt, lite_session* session, int chunk_rows,
                    bool on_row, std::vector<prepared> prepare, lite_cell_render render);
    // Starts reading the rows of `parts`, a reader a part: the rows after the one the
    // statement gave, as reading the statement on would give them.
    lite_read_ahead(std::unique_ptr<lite_scan_parts> parts, lite_session* session, int chunk_rows,
                    std::vector<prepared> prepare, lite_cell_render render);
    // Stops the reader and waits for it.
    ~lite_read_ahead();
    lite_read_ahead(const lite_read_ahead&) = delete;
    lite_read_ahead& operator=(const lite_read_ahead&) = delete;

    // Moves to the next row: true when there is one, false at the end. A failure of the statement
    // raises its lite_error once the rows before it are taken, and so does any exception the
    // reader met (std::bad_alloc, a render that raised); the reader has then stopped.
    bool next();
    // A cell of the current row, 0-based over every column the SQLite statement returns.
    // These three are read for every cell of every row: they are defined inline, and read the
    // current row's cells, decoded when the row was moved to.
    lite_cell_view cell(int col) const { return row_cells_[static_cast<size_t>(col)].value; }
    // The text a cell of the current row shows, when it stands ready: its pre-rendered text, or
    // the stored bytes of a text cell of a `stored_text` column. Null otherwise, NULL included.
    const char* ready(int col, size_t& size) const {
        const decoded_cell& c = row_cells_[static_cast<size_t>(col)];
        size = c.ready_size;
        return c.ready;
    }
    bool is_null(int col) const {
        return row_cells_[static_cast<size_t>(col)].value.type == 5;  // SQLITE_NULL
    }
    size_t columns() const { return columns_; }
    // The integer a cell of the current row holds, into `out`, when its column shows its
    // integers as they are (see shown_number): a NUMBER of negative scale rounds them.
    bool integer(int col, int64_t& out) const {
        const lite_cell_view& c = row_cells_[static_cast<size_t>(col)].value;
        if (c.type != 1 || prepare_[static_cast<size_t>(col)] != shown_number)  // SQLITE_INTEGER
            return false;
        out = c.integer;
        return true;
    }
    // The date a cell of the current row holds, into `out`, when it was read as one.
    bool date(int col, lite_datetime& out) const {
        const decoded_cell& c = row_cells_[static_cast<size_t>(col)];
        if (c.date == nullptr) return false;
        std::memcpy(&out, c.date, sizeof out);
        return true;
    }
    // Stops the readers and waits for them; the statement is the caller's again. Safe to repeat.
    void stop() noexcept;
    // The readers reading at once.
    size_t lanes() const noexcept { return lanes_.size(); }

private:
    // A chunk's memory, grown without being cleared: the pages past its rows are never
    // touched, and a first touch of a page costs more than copying it on some machines.
    class arena_bytes {
    public:
        char* data() noexcept { return bytes_.get(); }
        const char* data() const noexcept { return bytes_.get(); }
        size_t size() const noexcept { return size_; }
        bool empty() const noexcept { return size_ == 0; }
        // At least `size` bytes, the first `keep` of them kept.
        void grow(size_t size, size_t keep);
        void release() noexcept {
            bytes_.reset();
            size_ = 0;
        }

    private:
        std::unique_ptr<char[]> bytes_;
        size_t size_ = 0;
    };
    // A chunk's rows are one stream of bytes that the client's thread reads once, in order:
    // the fewer bytes cross from the reader's core to the client's, the faster both go. Each
    // cell is a tag (storage class and what follows), its number (8 bytes) or its bytes (length,
    // bytes, a zero byte), then the shown text (length byte, text) or the date (its bytes); a
    // row begins where the one before it ends, so no table of where rows begin crosses too.
    // The reader writes a chunk's counts for every cell, and the chunk is allocated among the
    // client's own objects: a line of its own each, lest the client's writes to a neighbour
    // (a define's date) and the reader's to the counts take that line from each other.
    struct alignas(64) chunk {
        arena_bytes arena;  // its size is the room; `used` bytes of it are rows
        size_t used = 0;
        size_t rows = 0;
        bool block_end = false;           // a lane's block of rowids ended after these rows
        bool end = false;                 // the statement ended after these rows, or the lane
        std::optional<lite_error> error;  // ... or failed after them
        // ... or reading failed on the reader's thread (out of memory, a cell that cannot be
        // rendered): raised to the client in the fetch, where it would have come reading plainly.
        std::exception_ptr failure;
        bool last() const { return end || error.has_value() || failure != nullptr; }
    };
    // A cell of the current row, as the client reads it.
    struct decoded_cell {
        lite_cell_view value;
        const char* date = nullptr;
        const char* ready = nullptr;  // the rendered text, or stored bytes shown as they are
        size_t ready_size = 0;
    };

    // One reader: its statement, its thread and the chunks it fills. On lines of its own: the
    // reader writes it while the client's objects lie around it.
    struct alignas(64) lane {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        bool on_row = false;
        int64_t next_block = 0;  // reading parts: the block it reads or reads next
        bool in_block = false;   // ... and whether its range is bound

        std::mutex mutex;
        std::condition_variable changed;
        std::deque<chunk*> ready;
        size_t ready_bytes = 0;    // the bytes of the rows in ready
        size_t taken_bytes = 0;    // ... and of the chunk the client reads
        std::deque<chunk*> spare;  // the chunk given back longest ago first
        size_t arena_bytes = 0;    // the memory of every chunk's arena; the reader's own
        std::vector<std::unique_ptr<chunk>> chunks;
        bool stopping = false;
        std::thread reader;
    };

    // What a reader reads for every cell, copied into the reader thread's own memory: the
    // originals were made on the client's thread, among objects it writes for every row.
    struct cell_rules {
        std::vector<prepared> prepare;
        lite_cell_render render;
    };

    // Sizes the chunks and starts a reader a lane.
    void start();
    // Decodes the current row's cells into row_cells_.
    void decode_row();
    void run(lane& l);
    void fill(lane& l, chunk& c, const cell_rules& rules);
    // Steps a lane reading parts on: its next row of the current block, SQLITE_DONE at the
    // block's end.
    int step_block(lane& l);
    void copy_row(sqlite3_stmt* stmt, chunk& c, const cell_rules& rules);
    // Hands a chunk the client has read back to its lane.
    void give_back(lane& l, chunk* c);
    // Reading parts: asks the disk for the table's leaf pages, block after block, some way
    // ahead of the block the client reads (lite_leaf_pages). Advice only: whatever fails
    // leaves the readers to read as they would.
    void prefetch() noexcept;

    lite_session* session_;
    size_t columns_;
    size_t chunk_rows_ = 1;
    std::vector<prepared> prepare_;
    lite_cell_render render_;
    std::unique_ptr<lite_scan_parts> parts_;  // reading parts: the connections
    std::vector<std::unique_ptr<lane>> lanes_;

    std::thread prefetcher_;
    // The block the client reads, and whether the prefetcher is to stop: written by the client
    // block after block, read by the prefetcher.
    struct alignas(64) prefetch_progress {
        std::atomic<int64_t> block{0};
        std::atomic<bool> stop{false};
    } progress_;

    // Client side, written for every row: on lines of their own, apart from the members above
    // that every reader reads for every row.
    alignas(64) chunk* current_ = nullptr;
    size_t lane_ = 0;    // the lane current_ comes from
    int64_t block_ = 0;  // reading parts: the block the client reads
    size_t row_ = 0;
    const char* next_row_ = nullptr;  // where the row after the current one begins
    std::vector<decoded_cell> row_cells_;
    bool finished_ = false;
};

#endif
