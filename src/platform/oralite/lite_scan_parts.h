// A plain scan of one table, read in parts by connections of its own at once.
//
// A table read whole is read in blocks of rowids: each part's connection reads every n-th
// block, and the client takes the blocks in turn, so the rows come in rowid order, as the plain
// scan gives them. Every part must stand in the snapshot of the statement that gave the first
// row: the statement takes that snapshot while `lite_scan_lock` holds off every writer of the
// table's file, and the parts open their reads before the lock is let go.
//
// Only a plain scan is shared: "SELECT <columns or *> FROM <table>" of a rowid table of the
// session's own schema that SQLite reads in rowid order, on a connection that has written
// nothing uncommitted. Anything else is read plainly.
//
// Thread-safety: a lock belongs to the session's thread; each part's connection to the one
// thread that reads it.
#ifndef TW_PLATFORM_ORALITE_LITE_SCAN_PARTS_H
#define TW_PLATFORM_ORALITE_LITE_SCAN_PARTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lite_sqlite_stmt.h"

struct sqlite3;

// The connections that read a table's rows after its first row, in blocks.
struct lite_scan_parts {
    struct part {
        sqlite3* db = nullptr;
        lite_stmt scan;  // the statement's rows whose rowid is between ?1 and ?2
    };
    lite_scan_parts() = default;
    lite_scan_parts(const lite_scan_parts&) = delete;
    lite_scan_parts& operator=(const lite_scan_parts&) = delete;
    // Closes every part's connection, which ends its read.
    ~lite_scan_parts();

    std::vector<part> parts;
    int64_t first = 0;   // the rowid after the statement's first row
    int64_t last = 0;    // the table's last rowid
    int64_t block = 0;   // rowids a block
    int64_t blocks = 0;  // blocks from `first` to `last`
    // Where the table's rows lie, for asking the disk for them ahead (lite_leaf_pages): the
    // file and the root page of the table's tree; no root when not known.
    std::string path;
    uint32_t root_page = 0;

    // The rowids of block `b`, both ends included.
    int64_t block_low(int64_t b) const;
    int64_t block_high(int64_t b) const;
};

class lite_scan_lock {
public:
    // Holds off the writers of the table `sqlite_sql` scans, when it is a plain scan that may
    // be read in parts on `db` (see above), the table spans two blocks of `block` rowids for
    // each of `lanes` readers, and nobody is writing that table's file now: null otherwise, and
    // then nothing was locked.
    static std::unique_ptr<lite_scan_lock> take(sqlite3* db, const std::string& sqlite_sql,
                                                size_t lanes, int64_t block);
    // Lets the writers go on.
    ~lite_scan_lock();
    lite_scan_lock(const lite_scan_lock&) = delete;
    lite_scan_lock& operator=(const lite_scan_lock&) = delete;

    // Opens `lanes` connections in the snapshot the lock holds, each ready to read the blocks of
    // `block` rowids after the table's first row: null when the table spans fewer than two
    // blocks a lane, or a connection cannot be had.
    std::unique_ptr<lite_scan_parts> open_parts(size_t lanes, int64_t block) const;

private:
    lite_scan_lock(sqlite3* lock, std::string path, std::string table, std::string sql);

    sqlite3* lock_;     // a connection of its own in a write transaction on the file
    std::string path_;  // the file of the session's own schema
    std::string table_;
    std::string sql_;
};

#endif
