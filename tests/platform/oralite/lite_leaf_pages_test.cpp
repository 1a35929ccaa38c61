// Where a table's rows lie in its file: the leaves of its tree in rowid order, each with the
// highest rowid it may hold, read from the file's interior pages, as SQLite's own account of
// its pages (the dbstat table) gives them; and nothing at all, never a crash, from a file that
// is not what it should be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lite_leaf_pages.h"

namespace fs = std::filesystem;

namespace {

class LiteLeafPages : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tw_leaves_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The connection first: closing a descriptor of its file would drop its locks.
        if (db_ != nullptr) sqlite3_close(db_);
        if (fd_ >= 0) ::close(fd_);
        fs::remove_all(dir_);
    }

    // Two tables and an index grown together, a row of each in turn, so that their pages
    // interleave in the file as they do in a schema loaded table beside table.
    void make_interleaved(int rows) {
        path_ = (dir_ / "t.db").string();
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
        exec("PRAGMA page_size = 1024");
        exec("CREATE TABLE a(id INTEGER PRIMARY KEY, v TEXT)");
        exec("CREATE TABLE b(id INTEGER PRIMARY KEY, v TEXT)");
        exec("CREATE INDEX a_v ON a(v)");
        exec("BEGIN");
        for (int i = 1; i <= rows; ++i) {
            const std::string n = std::to_string(i);
            // Gaps in the rowids, and texts of several lengths.
            exec("INSERT INTO a VALUES(" + std::to_string(i * 3) + ", printf('%0" +
                 std::to_string(10 + i % 40) + "d', " + n + "))");
            exec("INSERT INTO b VALUES(" + n + ", printf('%050d', " + n + "))");
        }
        exec("COMMIT");
        fd_ = ::open(path_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
    }
    void exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;
    }
    int64_t number(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        int64_t v = -1;
        if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }
    // The leaf pages of `name`'s tree in the order SQLite walks them.
    std::vector<uint32_t> leaves_by_sqlite(const std::string& name) {
        std::vector<uint32_t> pages;
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT pageno FROM dbstat WHERE name = '" + name +
                                "' AND pagetype = 'leaf' ORDER BY path";
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW)
            pages.push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
        sqlite3_finalize(s);
        return pages;
    }
    uint32_t root(const std::string& name) {
        return static_cast<uint32_t>(
            number("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'"));
    }

    fs::path dir_;
    std::string path_;
    sqlite3* db_ = nullptr;
    int fd_ = -1;
};

TEST_F(LiteLeafPages, ATablesLeavesComeInRowidOrderWithTheHighestRowidEachMayHold) {
    make_interleaved(3000);
    const std::vector<uint32_t> expected = leaves_by_sqlite("a");
    ASSERT_GT(expected.size(), 50u);        // a tree of three levels at least, on 1 KB pages
    EXPECT_EQ(lite_page_size(fd_), 1024u);  // as the file's header records it
    const std::vector<lite_leaf> leaves = lite_read_leaves(fd_, 1024, root("a"));
    std::vector<uint32_t> pages;
    for (const lite_leaf& l : leaves) pages.push_back(l.page);
    EXPECT_EQ(pages, expected);
    // The pages interleave with the other table's: consecutive leaves are not consecutive pages.
    size_t gaps = 0;
    for (size_t i = 1; i < pages.size(); ++i) gaps += pages[i] != pages[i - 1] + 1;
    EXPECT_GT(gaps, pages.size() / 4);
    // Every rowid of the table lies in the first leaf whose bound reaches it: the bounds rise,
    // and the last leaf takes any rowid.
    for (size_t i = 1; i < leaves.size(); ++i)
        EXPECT_LT(leaves[i - 1].last_rowid, leaves[i].last_rowid);
    EXPECT_EQ(leaves.back().last_rowid, std::numeric_limits<int64_t>::max());
    EXPECT_GE(leaves.front().last_rowid, 3);
    EXPECT_LT(leaves[leaves.size() - 2].last_rowid, 9000);

    // The leaves of a range of rowids are asked for: all of them, or the few that hold it.
    EXPECT_EQ(lite_advise_leaves(fd_, 1024, leaves, 1, 9000), leaves.size());
    const int64_t mid = leaves[10].last_rowid;
    EXPECT_EQ(lite_advise_leaves(fd_, 1024, leaves, mid, mid), 1u);
    EXPECT_EQ(lite_advise_leaves(fd_, 1024, leaves, mid, mid + 1), 2u);
    EXPECT_EQ(lite_advise_leaves(fd_, 1024, leaves, 100000, 200000), 1u);
}

TEST_F(LiteLeafPages, AnIndexOrASmallTableIsWalkedWhole) {
    make_interleaved(3000);
    const std::atomic<bool> go_on{false};
    EXPECT_EQ(lite_advise_tree(fd_, 1024, root("a_v"), go_on), leaves_by_sqlite("a_v").size());
    EXPECT_EQ(lite_advise_tree(fd_, 1024, root("a"), go_on), leaves_by_sqlite("a").size());
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(lite_advise_tree(fd_, 1024, root("a_v"), stopped), 0u);

    // A table of one page is its own leaf.
    exec("CREATE TABLE c(x)");
    exec("INSERT INTO c VALUES(1)");
    const std::vector<lite_leaf> one = lite_read_leaves(fd_, 1024, root("c"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].page, root("c"));
    // An index is not a table's tree, nor a table an index's.
    EXPECT_TRUE(lite_read_leaves(fd_, 1024, root("a_v")).empty());
}

TEST_F(LiteLeafPages, AFileThatIsNotWhatItShouldBeGivesNoPageOutsideIt) {
    make_interleaved(400);
    const uint32_t a = root("a");
    ASSERT_FALSE(lite_read_leaves(fd_, 1024, a).empty());
    // No such page, no page at all, a page size the file was not made with.
    const auto pages = static_cast<uint32_t>(fs::file_size(path_) / 1024);
    EXPECT_TRUE(lite_read_leaves(fd_, 1024, pages + 1).empty());
    EXPECT_TRUE(lite_read_leaves(fd_, 1024, 0).empty());
    EXPECT_TRUE(lite_read_leaves(fd_, 1000, a).empty());
    const std::atomic<bool> go_on{false};
    EXPECT_EQ(lite_advise_tree(fd_, 1024, pages + 5, go_on), 0u);

    // The same file, its root scribbled over: a child beyond the file, a cell offset past the
    // page, a child that is its own parent, random bytes.
    const std::vector<char> original = [&] {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }();
    const auto write = [&](const std::vector<char>& bytes) {
        std::ofstream out(dir_ / "bad.db", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        const int fd = ::open((dir_ / "bad.db").c_str(), O_RDONLY);
        std::vector<lite_leaf> got = lite_read_leaves(fd, 1024, a);
        const std::atomic<bool> on{false};
        lite_advise_tree(fd, 1024, a, on);
        ::close(fd);
        return got;
    };
    const size_t at = (a - 1) * size_t{1024};
    ASSERT_EQ(original[at], 0x05);  // the root is an interior page of a table
    {
        std::vector<char> bytes = original;
        bytes[at + 8] = bytes[at + 9] = bytes[at + 10] = bytes[at + 11] = '\x7F';
        EXPECT_TRUE(write(bytes).empty());
    }
    {
        std::vector<char> bytes = original;
        bytes[at + 12] = '\x7F';
        bytes[at + 13] = '\x00';
        EXPECT_TRUE(write(bytes).empty());
    }
    // Whatever the walk gives from the rest, it ends, and it gives pages of the file only.
    const auto within = [&](const std::vector<lite_leaf>& leaves) {
        for (const lite_leaf& l : leaves) {
            if (l.page < 1 || l.page > pages) return false;
        }
        return true;
    };
    {
        std::vector<char> bytes = original;
        // The right-most child: the root itself.
        bytes[at + 8] = static_cast<char>(a >> 24);
        bytes[at + 9] = static_cast<char>(a >> 16);
        bytes[at + 10] = static_cast<char>(a >> 8);
        bytes[at + 11] = static_cast<char>(a);
        EXPECT_TRUE(within(write(bytes)));
    }
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<char> bytes = original;
        for (int k = 0; k < 40; ++k) bytes[at + random() % 1024] = static_cast<char>(random());
        EXPECT_TRUE(within(write(bytes))) << "round " << round;
    }
}

}  // namespace
