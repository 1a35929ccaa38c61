// dmp_row_queue: the rows of one dump table, rendered on threads of their own while the run's
// thread reads the next ones from the source, and taken in the order they came.
//
// push writes a row's values one after another into a batch of bytes; full batches go to the
// renderers, each of which reads a batch's rows back into values of its own and calls `render`
// for each, into the batch's rendering; once a batch's rows are rendered and every batch pushed
// before it was taken, `take` is given its rendering.  So rendering, the costly part, runs on
// several cores at once, and what must follow the order of the rows (keys seen before, the
// statements of the file) runs in that order, one batch at a time.  Between two cores the bytes
// are what costs, not the copying: a stream read once, in order, crosses far faster than the
// scattered values and texts of the record would.  A fixed number of batches circulate, each
// handed over after a number of rows or bytes, so what is held is bounded whatever the table.
// What `render` or `take` raises is kept and raised by the run thread's next push or drain; the
// batches before the failed one are still taken, none after it.  Only values held whole by the
// variant travel, and only short ones: for a row with anything else push gives false, and the
// caller renders it itself once drain returns.
//
// Thread-safety: push, drain and the destructor belong to one thread.  `render` runs on the
// renderers', several batches at once, each renderer passing its own number; `take` runs on any
// of them, one batch at a time.  What they touch must be left alone by the run's thread until
// drain returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "UDB/udb_field.h"

class dmp_row_queue {
public:
    // The rows of a batch as rendered: the caller's own kind of it.
    struct rendering {
        virtual ~rendering() = default;
    };
    // Makes an empty rendering; one is made for each batch, and reused.
    using make_fn = std::function<std::unique_ptr<rendering>()>;
    // Renders one row (its values in column order and the record number it was pushed with) on
    // renderer `renderer` (from 0) into `out`, after the rows of its batch before it.
    using render_fn = std::function<void(std::size_t renderer, const ole_variant* const* values,
                                         int number, rendering& out)>;
    // Takes the rows of a batch, batches in the order they were pushed; leaves `out` empty.
    using take_fn = std::function<void(rendering& out)>;

    // Starts `renderers` threads (at least one).
    dmp_row_queue(std::size_t columns, std::size_t renderers, make_fn make, render_fn render,
                  take_fn take);
    // Renders and takes what was pushed (unless a failure stopped it) and ends the threads;
    // never raises.
    ~dmp_row_queue();
    dmp_row_queue(const dmp_row_queue&) = delete;
    dmp_row_queue& operator=(const dmp_row_queue&) = delete;

    // Queues a copy of the row and gives true when its values may travel: numbers, truths,
    // dates, nothing, and texts and byte strings short enough that the batches stay small.
    // Else gives false and queues nothing.  Raises what rendering or taking an earlier row
    // raised, or bad_alloc.
    bool push(const udb_field* const* fields, int number);
    // Hands over the rows pushed and waits until every one is rendered and taken, or given up
    // for coming after a failed batch; raises what rendering or taking raised.  The renderers are
    // idle when it returns, until the next push.
    void drain();

private:
    // A line of its own each: the run's thread writes a batch while renderers read others.
    struct alignas(64) batch {
        std::unique_ptr<char[]> bytes;  // `room` bytes, of which `used` are rows
        std::size_t room = 0;
        std::size_t used = 0;
        std::size_t rows = 0;
        std::uint64_t sequence = 0;  // its place among the batches handed over
        std::unique_ptr<rendering> rendered;
    };
    // A renderer's values of the row it renders, made on its thread: on lines of their own.
    struct alignas(64) row_values {
        std::vector<ole_variant> values;
        std::vector<const ole_variant*> row;
    };
    // Gives `b` room for `need` bytes after its first `keep`, which it keeps.
    static void grow(batch& b, std::size_t keep, std::size_t need);
    // A row that does not travel: pushes nothing and gives false.
    bool keep_out();

    void run(std::size_t renderer);
    // Reads the rows of a batch back and renders them.
    void render_batch(std::size_t renderer, batch& b);
    // Takes the rendered batches whose turn has come, while no one else does; called with the
    // lock held, which it lets go of while taking.
    void take_in_turn(std::unique_lock<std::mutex>& lock);
    // Records the failure of the batch of `sequence` and gives back every batch after the
    // earliest failed one, which will not be taken.
    void fail(std::exception_ptr failure, std::uint64_t sequence);
    void give_back(batch* b);
    void hand_over();
    [[noreturn]] void raise_failure();

    std::size_t m_columns;
    make_fn m_make;
    render_fn m_render;
    take_fn m_take;
    std::vector<std::unique_ptr<batch>> m_batches;
    std::vector<std::unique_ptr<row_values>> m_values;
    // The run's thread's: the batch it fills and the sequence of the next handed over.
    batch* m_filling = nullptr;
    std::uint64_t m_handed = 0;

    std::mutex m_mutex;
    // Each side is woken only for what it waits for: a batch handed over wakes one renderer,
    // and a batch given back wakes the run's thread, the only one waiting for those.
    // Renderers wait on m_work for a full batch or the stop; the run's thread waits on m_room
    // for a spare batch, a failure, or none in flight.
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<batch*> m_full;
    std::deque<batch*> m_spare;      // the batch given back longest ago first
    std::vector<batch*> m_rendered;  // rendered, waiting for their turn to be taken
    std::uint64_t m_next_taken = 0;
    std::size_t m_in_flight = 0;  // handed over and not yet given back
    bool m_taking = false;        // a renderer is taking batches
    bool m_stopping = false;
    // The failure of the earliest batch that failed, and that batch's sequence.
    std::exception_ptr m_failure;
    std::uint64_t m_failed_at = UINT64_MAX;
    // Set with m_failure, read without the lock by every push.
    std::atomic<bool> m_failed{false};
    std::vector<std::thread> m_threads;
};
