// The mutexes the engine gives SQLite: re-entered by their holder without waiting, and exclusive
// against every other thread until the holder has left as often as it entered. And its memory:
// whole cache lines a block, which keep what they held when they grow.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lite_mutex.h"

namespace {

bool others_may_enter(sqlite3_mutex* m) {
    return std::async(std::launch::async,
                      [m] {
                          if (sqlite3_mutex_try(m) != SQLITE_OK) return false;
                          sqlite3_mutex_leave(m);
                          return true;
                      })
        .get();
}

class LiteMutex : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lite_configure_sqlite();
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    }
};

TEST_F(LiteMutex, TheHolderReentersAndOthersWaitUntilItHasLeftAsOftenAsItEntered) {
    sqlite3_mutex* m = sqlite3_mutex_alloc(SQLITE_MUTEX_RECURSIVE);
    ASSERT_NE(m, nullptr);
    sqlite3_mutex_enter(m);
    sqlite3_mutex_enter(m);
    ASSERT_EQ(sqlite3_mutex_try(m), SQLITE_OK);
    sqlite3_mutex_leave(m);
    sqlite3_mutex_leave(m);
    EXPECT_FALSE(others_may_enter(m));
    sqlite3_mutex_leave(m);
    EXPECT_TRUE(others_may_enter(m));
    sqlite3_mutex_free(m);
}

TEST_F(LiteMutex, EveryKindKeepsThreadsApart) {
    for (const int id : {SQLITE_MUTEX_FAST, SQLITE_MUTEX_RECURSIVE, SQLITE_MUTEX_STATIC_MAIN,
                         SQLITE_MUTEX_STATIC_VFS3}) {
        SCOPED_TRACE(id);
        sqlite3_mutex* m = sqlite3_mutex_alloc(id);
        ASSERT_NE(m, nullptr);
        long counter = 0;
        std::vector<std::thread> threads;
        threads.reserve(4);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    sqlite3_mutex_enter(m);
                    counter = counter + 1;
                    sqlite3_mutex_leave(m);
                }
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(counter, 80000);
        sqlite3_mutex_enter(m);
        EXPECT_FALSE(others_may_enter(m));
        sqlite3_mutex_leave(m);
        sqlite3_mutex_free(m);
    }
}

TEST_F(LiteMutex, MemoryComesInWholeLinesAndKeepsItsBytesWhenItGrows) {
    const auto on_a_line = [](const void* p) {
        return reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
    };
    for (const int n : {1, 63, 64, 65, 1000, 1 << 20}) {
        SCOPED_TRACE(n);
        void* p = sqlite3_malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(on_a_line(p));
        // Nothing else may start on the block's last line: its size is whole lines.
        EXPECT_EQ(sqlite3_msize(p) % 64, 0u);
        EXPECT_GE(sqlite3_msize(p), static_cast<sqlite3_uint64>(n));
        sqlite3_free(p);
    }
    // A text grown past its block, as a statement's values grow, is carried whole; shrinking
    // keeps it in place.
    const std::string text(100, 'q');
    auto* p = static_cast<char*>(sqlite3_malloc(static_cast<int>(text.size())));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, text.data(), text.size());
    p = static_cast<char*>(sqlite3_realloc(p, 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(on_a_line(p));
    EXPECT_EQ(std::string(p, text.size()), text);
    char* same = static_cast<char*>(sqlite3_realloc(p, 10));
    EXPECT_EQ(same, p);
    EXPECT_EQ(std::string(same, 10), text.substr(0, 10));
    sqlite3_free(same);
    // A query runs on this memory from start to end.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 5000) SELECT group_concat(i, ',') FROM n",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::string all(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    EXPECT_EQ(all.substr(0, 8), "1,2,3,4,");
    EXPECT_EQ(all.substr(all.size() - 9), "4999,5000");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace
