#include "lite_scan_parts.h"

#include <sqlite3.h>

#include <string_view>

namespace {

// A part only reads: in a file kept with a write-ahead log it waits for nobody, unless the log
// is being recovered, which the session itself would wait for as long.
constexpr int k_part_wait_ms = 60000;

// Takes one quoted name off the front of `s`, when it starts with one that has no quote in it.
bool take_name(std::string_view& s) {
    if (s.size() < 3 || s.front() != '"') return false;
    const size_t end = s.find('"', 1);
    if (end == std::string_view::npos || end == 1) return false;
    s.remove_prefix(end + 1);
    return true;
}

// The table a plain scan reads: SELECT * FROM "T", or SELECT "A" AS "A", "B" FROM "T", none of
// the names with a quote in it. Empty for any other statement.
std::string plain_scan_table(std::string_view sql) {
    constexpr std::string_view select = "SELECT ";
    constexpr std::string_view from = " FROM \"";
    if (!sql.starts_with(select) || !sql.ends_with('"')) return {};
    const size_t at = sql.rfind(from);
    if (at == std::string_view::npos || at < select.size()) return {};
    const std::string_view table = sql.substr(at + from.size(), sql.size() - 1 - at - from.size());
    if (table.empty() || table.find('"') != std::string_view::npos) return {};
    std::string_view list = sql.substr(select.size(), at - select.size());
    if (list == "*") return std::string(table);
    for (;;) {
        if (!take_name(list)) return {};
        if (list.starts_with(" AS ")) {
            list.remove_prefix(4);
            if (!take_name(list)) return {};
        }
        if (list.empty()) return std::string(table);
        if (!list.starts_with(", ")) return {};
        list.remove_prefix(2);
    }
}

// True when `table` names, on `db`, a table of the session's own schema that has its rowid: no
// temporary object of the name comes before it, and no column of it hides the rowid. Asked of
// the schemas SQLite holds in memory: a listing of the tables would describe every dictionary
// view of the session.
bool plain_table_of_main(sqlite3* db, const std::string& table) {
    const char* t = table.c_str();
    if (sqlite3_table_column_metadata(db, "temp", t, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr) == SQLITE_OK) {
        return false;
    }
    lite_stmt kind;
    if (!lite_stmt::try_prepare(
            db, "SELECT type FROM main.sqlite_schema WHERE name = ?1 COLLATE NOCASE", kind)) {
        return false;
    }
    kind.text(1, table);
    if (sqlite3_step(kind.get()) != SQLITE_ROW || kind.col(0) != "table") return false;
    // Each name of the rowid must be the rowid itself, or a column that is it (an INTEGER
    // PRIMARY KEY): a column of the name otherwise hides it, and a table without one has none.
    for (const char* name : {"rowid", "oid", "_rowid_"}) {
        const char* type = nullptr;
        int primary_key = 0;
        if (sqlite3_table_column_metadata(db, "main", t, name, &type, nullptr, nullptr,
                                          &primary_key, nullptr) != SQLITE_OK ||
            type == nullptr || sqlite3_stricmp(type, "INTEGER") != 0 || primary_key == 0) {
            return false;
        }
    }
    return true;
}

// True when SQLite reads `sql` by walking `table` itself, in rowid order, and not an index.
bool scanned_in_rowid_order(sqlite3* db, const std::string& sql, const std::string& table) {
    lite_stmt plan;
    if (!lite_stmt::try_prepare(db, "EXPLAIN QUERY PLAN " + sql, plan)) return false;
    int steps = 0;
    bool scan = false;
    while (sqlite3_step(plan.get()) == SQLITE_ROW) {
        ++steps;
        scan = plan.col(3) == "SCAN " + table;
    }
    return steps == 1 && scan;
}

// The lowest and highest rowid of `table` in the main schema; false for an empty table.
// Each by a query of its own: SQLite finds a lone min() or max() of the rowid at an end of the
// table, where the two together would walk all of it.
bool rowid_bounds(sqlite3* db, const std::string& table, int64_t& low, int64_t& high) {
    const std::string t = "main.\"" + table + '"';
    lite_stmt bounds;
    if (!lite_stmt::try_prepare(
            db, "SELECT (SELECT min(rowid) FROM " + t + "), (SELECT max(rowid) FROM " + t + ")",
            bounds) ||
        sqlite3_step(bounds.get()) != SQLITE_ROW || bounds.is_null(0)) {
        return false;
    }
    low = bounds.i64(0);
    high = bounds.i64(1);
    return true;
}

// The root page of `table`'s tree in the main schema's file, or 0.
uint32_t root_of(sqlite3* db, const std::string& table) {
    lite_stmt tree;
    if (!lite_stmt::try_prepare(
            db,
            "SELECT rootpage FROM main.sqlite_schema WHERE type = 'table' AND name = ?1 "
            "COLLATE NOCASE",
            tree)) {
        return 0;
    }
    tree.text(1, table);
    if (sqlite3_step(tree.get()) != SQLITE_ROW) return 0;
    const int64_t page = tree.i64(0);
    return page > 0 && page <= UINT32_MAX ? static_cast<uint32_t>(page) : 0;
}

// Whether the rowids after the first one span at least `blocks` blocks of `block`.
bool spans(int64_t low, int64_t high, int64_t block, uint64_t blocks) {
    const uint64_t after = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    return block > 0 && after / static_cast<uint64_t>(block) >= blocks;
}

}  // namespace

lite_scan_parts::~lite_scan_parts() {
    for (part& p : parts) {
        p.scan.reset_to_empty();
        sqlite3_close(p.db);
    }
}

int64_t lite_scan_parts::block_low(int64_t b) const {
    // In unsigned arithmetic: the rowids may reach either end of their range.
    return static_cast<int64_t>(static_cast<uint64_t>(first) +
                                static_cast<uint64_t>(b) * static_cast<uint64_t>(block));
}

int64_t lite_scan_parts::block_high(int64_t b) const {
    if (b + 1 >= blocks) return last;
    return static_cast<int64_t>(static_cast<uint64_t>(block_low(b)) + static_cast<uint64_t>(block) -
                                1);
}

lite_scan_lock::lite_scan_lock(sqlite3* lock, std::string path, std::string table, std::string sql)
    : lock_(lock), path_(std::move(path)), table_(std::move(table)), sql_(std::move(sql)) {}

lite_scan_lock::~lite_scan_lock() {
    sqlite3_exec(lock_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock_);
}

std::unique_ptr<lite_scan_lock> lite_scan_lock::take(sqlite3* db, const std::string& sqlite_sql,
                                                     size_t lanes, int64_t block) {
    if (lanes < 2) return nullptr;
    std::string table = plain_scan_table(sqlite_sql);
    if (table.empty()) return nullptr;
    // The statement must take a snapshot of its own when it steps, and see nothing that only
    // this connection has written.
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE ||
        sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE) {
        return nullptr;
    }
    if (!plain_table_of_main(db, table)) return nullptr;
    // Most tables are too small to share: they cost two searches of their tree, not a lock's
    // connection and a query plan. The lock reads the bounds again, in the snapshot it holds.
    int64_t low = 0, high = 0;
    if (!rowid_bounds(db, table, low, high) || !spans(low, high, block, 2 * lanes) ||
        !scanned_in_rowid_order(db, sqlite_sql, table)) {
        return nullptr;
    }
    const char* file = sqlite3_db_filename(db, "main");
    if (file == nullptr || *file == '\0') return nullptr;
    sqlite3* lock = nullptr;
    if (sqlite3_open_v2(file, &lock, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(lock);
        return nullptr;
    }
    // Nobody waits for this lock, and it waits for nobody: with a writer at work the table is
    // read plainly.
    sqlite3_busy_timeout(lock, 0);
    if (sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(lock);
        return nullptr;
    }
    return std::unique_ptr<lite_scan_lock>(
        new lite_scan_lock(lock, file, std::move(table), sqlite_sql));
}

std::unique_ptr<lite_scan_parts> lite_scan_lock::open_parts(size_t lanes, int64_t block) const {
    int64_t low = 0, high = 0;
    if (lanes < 2 || !rowid_bounds(lock_, table_, low, high) ||
        !spans(low, high, block, 2 * lanes)) {
        return nullptr;
    }
    // The statement gave the row of the lowest rowid: the parts read the ones after it.
    const uint64_t after = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    auto parts = std::make_unique<lite_scan_parts>();
    parts->first = low + 1;
    parts->last = high;
    parts->block = block;
    parts->blocks = static_cast<int64_t>((after - 1) / static_cast<uint64_t>(block) + 1);
    parts->path = path_;
    parts->root_page = root_of(lock_, table_);
    const std::string scan = sql_ + " WHERE rowid BETWEEN ?1 AND ?2";
    for (size_t i = 0; i < lanes; ++i) {
        lite_scan_parts::part& p = parts->parts.emplace_back();
        if (sqlite3_open_v2(path_.c_str(), &p.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(p.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
            !lite_stmt::try_prepare(p.db, scan, p.scan)) {
            return nullptr;
        }
        sqlite3_busy_timeout(p.db, k_part_wait_ms);
        // An empty range: the part's read begins now, in the snapshot the lock holds, and lasts
        // until the part is closed.
        p.scan.num(1, 1).num(2, 0);
        const int rc = sqlite3_step(p.scan.get());
        sqlite3_reset(p.scan.get());
        if (rc != SQLITE_DONE || sqlite3_txn_state(p.db, "main") != SQLITE_TXN_READ) {
            return nullptr;
        }
    }
    return parts;
}
