// Keys and wide rows end to end: text keys that Oracle holds apart stay apart in MySQL (case,
// accents, trailing blanks, characters outside the Basic Multilingual Plane), a row too wide for
// the server's row limit and keys longer than the old caps are still created, live and in a
// dump replayed into the test server, and a key the destination cannot hold is never lost
// without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TK/tk_utils.h"
#include "converter/converter_test_support.h"

namespace {

constexpr int k_wide_columns = 70;

// Nine keys that Oracle's binary comparison holds apart.
const std::vector<std::string> k_distinct_keys = {"abc",
                                                  "ABC",
                                                  "abc ",
                                                  "e",
                                                  "\xC3\xA9",
                                                  "ss",
                                                  "\xC3\x9F",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xF0\x9F\x98\x81"};

std::vector<std::string> keys_schema() {
    std::vector<std::string> script = {
        "CREATE TABLE KSET (K VARCHAR2(20) PRIMARY KEY, N NUMBER(4))",
        "CREATE TABLE LONGKEY (K VARCHAR2(255) PRIMARY KEY, V VARCHAR2(10))",
        "INSERT INTO LONGKEY VALUES ('" + std::string(255, 'k') + "', 'one')",
        "INSERT INTO LONGKEY VALUES ('" + std::string(254, 'k') + "K', 'two')",
        "CREATE TABLE MAIL (ID NUMBER(6) PRIMARY KEY, EMAIL VARCHAR2(80 CHAR), "
        "NOTE VARCHAR2(40))",
        "CREATE UNIQUE INDEX MAIL_EMAIL ON MAIL (EMAIL)",
        "INSERT INTO MAIL VALUES (1, 'a@example.com', 'x')",
        "INSERT INTO MAIL VALUES (2, 'A@example.com', 'y')",
        "CREATE TABLE PAIR (A VARCHAR2(255), B VARCHAR2(255))",
        "CREATE UNIQUE INDEX PAIR_AB ON PAIR (A, B)",
        "INSERT INTO PAIR VALUES ('" + std::string(255, 'p') + "', 'q')",
        "INSERT INTO PAIR VALUES ('" + std::string(255, 'p') + "', 'Q')",
    };
    for (std::size_t i = 0; i < k_distinct_keys.size(); ++i)
        script.push_back("INSERT INTO KSET VALUES ('" + k_distinct_keys[i] + "', " +
                         std::to_string(i) + ")");
    // A zero character is part of a key: cut off, 'x' and 'x' || CHR(0) would be one key.
    for (const char* key : {"'x'", "'x' || CHR(0)", "CHR(0) || 'y'"})
        script.push_back("INSERT INTO KSET VALUES (" + std::string(key) + ", " +
                         std::to_string(script.size()) + ")");
    std::string wide = "CREATE TABLE WIDE (ID NUMBER(6) PRIMARY KEY";
    std::string values = "INSERT INTO WIDE VALUES (1";
    for (int i = 1; i <= k_wide_columns; ++i) {
        wide += ", C" + std::to_string(i) + " VARCHAR2(255)";
        values += ", '" +
                  std::string(static_cast<std::size_t>(185 + i), static_cast<char>('a' + i % 26)) +
                  "'";
    }
    script.push_back(wide + ")");
    script.push_back(values + ")");
    return script;
}

class keys_fidelity_test : public conversion_test {
protected:
    static void SetUpTestSuite() {
        s_inst = std::make_unique<ora_test_instance>();
        s_inst->add_user("KEYS", "keys");
        s_inst->run("KEYS", "keys", keys_schema());
        s_inst->add_user("LOST", "lost");
        s_inst->run("LOST", "lost", too_long_key_schema());
        s_inst->add_user("BIN", "bin");
        s_inst->run("BIN", "bin",
                    {"CREATE TABLE CODES (CODE RAW(8) PRIMARY KEY, TAG RAW(4))",
                     "INSERT INTO CODES VALUES (HEXTORAW('0001FF'), HEXTORAW('0A0B0C0D'))",
                     "INSERT INTO CODES VALUES (HEXTORAW('0001FE00'), HEXTORAW('01020304'))"});
    }
    static void TearDownTestSuite() { s_inst.reset(); }

    // A unique key of four VARCHAR2(255) columns: 4080 bytes of utf8mb4, past every server's
    // 3072.
    static std::vector<std::string> too_long_key_schema() {
        return {
            "CREATE TABLE QUAD (A VARCHAR2(255), B VARCHAR2(255), C VARCHAR2(255), "
            "D VARCHAR2(255))",
            "CREATE UNIQUE INDEX QUAD_ALL ON QUAD (A, B, C, D)",
            "INSERT INTO QUAD VALUES ('a', 'b', 'c', 'd')"};
    }

    void SetUp() override {
        conversion_test::SetUp();
        REQUIRE_TEST_SERVER();
    }

    std::string scalar(const std::string& sql) {
        std::string out;
        EXPECT_EQ(run_client_sql(sql, out), 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The index names of a destination table, in name order, with the unique ones marked.
    std::string keys_of(const std::string& db, const std::string& table) {
        return scalar(
            "select group_concat(distinct concat(index_name, if(non_unique = 0, '!', '')) "
            "order by index_name) from information_schema.statistics where table_schema='" +
            db + "' and table_name='" + table + "'");
    }

    // Every KEYS table with every row and cell, and every key the source has but the ones
    // the run reported lost.
    void expect_keys_tables(const std::string& db, const std::vector<std::string>& lost) {
        SCOPED_TRACE(db);
        const auto kept = [&](const std::string& key) {
            return std::find(lost.begin(), lost.end(), key) == lost.end();
        };
        for (const char* table : {"KSET", "LONGKEY", "MAIL", "PAIR", "WIDE"}) {
            SCOPED_TRACE(table);
            EXPECT_TRUE(expect_same_table(*s_inst, "KEYS", "keys", table, db, table).empty());
        }
        EXPECT_EQ(server_count(db, "KSET"), static_cast<long long>(k_distinct_keys.size() + 3));
        EXPECT_EQ(scalar("select hex(K) from `" + db + "`.`KSET` where K like 'x%' order by K"),
                  "78\n7800");
        EXPECT_EQ(keys_of(db, "KSET"), "PRIMARY!");
        EXPECT_EQ(keys_of(db, "LONGKEY"), "PRIMARY!");
        EXPECT_EQ(keys_of(db, "MAIL"), kept("MAIL_EMAIL") ? "MAIL_EMAIL!,PRIMARY!" : "PRIMARY!");
        EXPECT_EQ(keys_of(db, "PAIR"), kept("PAIR_AB") ? "PAIR_AB!" : "NULL");
        EXPECT_EQ(keys_of(db, "WIDE"), "PRIMARY!");
        // The key still refuses what Oracle's would: the same text again.
        std::string out;
        EXPECT_NE(run_client_sql("insert into `" + db + "`.`KSET` (K, N) values ('abc', 99)", out),
                  0);
    }

    void convert_keys_both_ways(const char* stem) {
        connect_source(*s_inst, L"KEYS", L"keys");
        conv->selected_tables = {L"KSET", L"LONGKEY", L"MAIL", L"PAIR", L"WIDE"};
        const std::string dump = run_to_dump(stem);
        // A dump is written for servers whose keys may hold only 767 bytes: a longer key may be
        // left out, but never without its error.
        std::vector<std::string> lost;
        for (const auto& error : handler->errors) {
            bool known = false;
            for (const char* key : {"MAIL_EMAIL", "PAIR_AB"}) {
                if (error.text.find(std::string("'") + key + "'") == std::string::npos) continue;
                lost.push_back(key);
                known = true;
            }
            EXPECT_TRUE(known) << error.text;
        }
        const std::string replayed = database((std::string(stem) + "_dump").c_str());
        replay(dump, replayed);
        expect_keys_tables(replayed, lost);

        handler->errors.clear();
        const std::string live = database((std::string(stem) + "_live").c_str());
        to_server(live);
        (*conv)();
        EXPECT_TRUE(handler->errors.empty()) << handler->errors.front().text;
        expect_keys_tables(live, {});
    }

    static inline std::unique_ptr<ora_test_instance> s_inst;
};

}  // namespace

TEST_F(keys_fidelity_test, keys_oracle_holds_apart_stay_apart_and_wide_rows_are_created) {
    convert_keys_both_ways("keys");
    // Each change the destination needed was told once.
    bool told = false;
    for (const std::wstring& line : front->lines)
        if (line.find(L"'WIDE'") != std::wstring::npos && line.find(L"TEXT") != std::wstring::npos)
            told = true;
    EXPECT_TRUE(told);
}

TEST_F(keys_fidelity_test, case_sensitive_runs_keep_every_key_too) {
    conv->case_sensitive = true;
    convert_keys_both_ways("keys_cs");
}

TEST_F(keys_fidelity_test, binary_types_from_the_mapping_take_their_length) {
    connect_source(*s_inst, L"BIN", L"bin");
    sql_table_mutator& table = conv->get_table_mutator(L"CODES", L"CODES");
    table.update_field(L"CODE", L"CODE", sql_native_type{L"VARBINARY", L"", L"", 8, 0, 0});
    table.update_field(L"TAG", L"TAG", sql_native_type{L"BINARY", L"", L"", 4, 0, 0});
    conv->selected_tables = {L"CODES"};
    const std::string dump = run_to_dump("bin_codes");
    EXPECT_TRUE(handler->errors.empty()) << handler->errors.front().text;
    const std::string replayed = database("bin_dump");
    replay(dump, replayed);

    handler->errors.clear();
    const std::string live = database("bin_live");
    to_server(live);
    (*conv)();
    EXPECT_TRUE(handler->errors.empty()) << handler->errors.front().text;
    for (const std::string& db : {replayed, live}) {
        SCOPED_TRACE(db);
        EXPECT_EQ(scalar("select group_concat(column_type order by ordinal_position) from "
                         "information_schema.columns where table_schema='" +
                         db + "' and table_name='CODES'"),
                  "varbinary(8),binary(4)");
        EXPECT_TRUE(expect_same_table(*s_inst, "BIN", "bin", "CODES", db, "CODES").empty());
    }
}

TEST_F(keys_fidelity_test, a_key_the_destination_cannot_hold_is_an_error_and_its_rows_still_land) {
    connect_source(*s_inst, L"LOST", L"lost");
    conv->selected_tables = {L"QUAD"};
    const std::string live = database("lost_live");
    to_server(live);
    (*conv)();
    ASSERT_EQ(handler->errors.size(), 1u);
    EXPECT_NE(handler->errors[0].text.find(
                  "Table 'QUAD': the unique key 'QUAD_ALL' (A, B, C, D) was not created"),
              std::string::npos)
        << handler->errors[0].text;
    EXPECT_EQ(handler->errors[0].level, 0);
    EXPECT_EQ(server_count(live, "QUAD"), 1);
}
