// What a column accepts: each case states the answer Oracle gives for a value stored into a
// column, and checks the engine gives the same (the error, its text, or the value kept).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "lite_test_helpers.h"

namespace {

class LiteStoreChecks : public ::testing::Test {
protected:
    void SetUp() override {
        s_ = inst_.logon();
        s_->execute(
            "CREATE TABLE t (v VARCHAR2(5), vc VARCHAR2(3 CHAR), c CHAR(5), r RAW(2), "
            "n52 NUMBER(5,2), n2 NUMBER(2), n NUMBER, nm2 NUMBER(4,-2), f FLOAT, bd "
            "BINARY_DOUBLE)");
    }
    // The text of the error a statement fails with ("" when it runs).
    std::string error_of(const std::string& sql) {
        try {
            s_->execute(sql);
        } catch (const lite_error& e) {
            return e.what();
        }
        return {};
    }
    lite_scratch inst_;
    std::unique_ptr<lite_session> s_;
};

TEST_F(LiteStoreChecks, TextAndRawPastTheirLengthAreRefused) {
    EXPECT_EQ(error_of("INSERT INTO t (v) VALUES ('abcdefg')"),
              "ORA-12899: value too large for column \"APP\".\"T\".\"V\" (actual: 7, maximum: 5)");
    EXPECT_EQ(error_of("INSERT INTO t (c) VALUES ('abcdef')"),
              "ORA-12899: value too large for column \"APP\".\"T\".\"C\" (actual: 6, maximum: 5)");
    EXPECT_EQ(error_of("INSERT INTO t (r) VALUES ('AABBCC')"),
              "ORA-12899: value too large for column \"APP\".\"T\".\"R\" (actual: 3, maximum: 2)");
    // Byte semantics count bytes; CHAR semantics count characters.
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (v) VALUES ('\xC3\xA9\xC3\xA9\xC3\xA9')"), 12899);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (vc) VALUES ('\xC3\xA9\xC3\xA9\xC3\xA9')"), 0);
    EXPECT_EQ(error_of("INSERT INTO t (vc) VALUES ('abcd')"),
              "ORA-12899: value too large for column \"APP\".\"T\".\"VC\" (actual: 4, maximum: 3)");
    // What fits is stored as given.
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (v, c, r) VALUES ('abcde', 'ab', 'AABB')"), 0);
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE v = 'abcde' AND r = HEXTORAW('AABB')"),
              "1");
    // A number stored into text counts the characters of its text.
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (v) VALUES (123456)"), 12899);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (v) VALUES (12345)"), 0);
}

TEST_F(LiteStoreChecks, NumbersPastTheirPrecisionAreRefused) {
    const std::string too_large =
        "ORA-01438: value larger than specified precision allowed for this column";
    EXPECT_EQ(error_of("INSERT INTO t (n52) VALUES (99999)"), too_large);
    EXPECT_EQ(error_of("INSERT INTO t (n2) VALUES (100)"), too_large);
    EXPECT_EQ(error_of("INSERT INTO t (n52) VALUES (999.995)"), too_large);  // rounds to 1000.00
    EXPECT_EQ(error_of("INSERT INTO t (n2) VALUES (-100)"), too_large);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n2) VALUES (99.4)"), 0);  // rounds to 99
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n2) VALUES (99.5)"), 1438);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n52) VALUES (999.99)"), 0);
    // A negative scale rounds left of the point; the precision counts from there.
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (nm2) VALUES (123449)"), 0);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (nm2) VALUES (1234567)"), 1438);
    EXPECT_EQ(lite_cell(*s_, "SELECT nm2 FROM t WHERE nm2 IS NOT NULL"), "123400");
    EXPECT_EQ(lite_cell(*s_, "SELECT n2 FROM t WHERE n2 IS NOT NULL"), "99");
}

TEST_F(LiteStoreChecks, NumbersPastWhatANumberHoldsOverflow) {
    for (const char* value : {"1e126", "-1e126", "1e200", "'1e126'", "'-9.9e130'"}) {
        EXPECT_EQ(lite_fails_with(*s_, std::string("INSERT INTO t (n) VALUES (") + value + ")"),
                  1426)
            << value;
    }
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n) VALUES (9.99e125)"), 0);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n) VALUES ('-9.99e125')"), 0);
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t"), "2");
}

TEST_F(LiteStoreChecks, TextThatIsNoNumberIsRefused) {
    EXPECT_EQ(error_of("INSERT INTO t (n) VALUES ('x1')"), "ORA-01722: invalid number");
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n52) VALUES ('1.2.3')"), 1722);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n) VALUES (' 12.5 ')"), 0);
    EXPECT_EQ(lite_cell(*s_, "SELECT n FROM t"), "12.5");
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (f) VALUES ('abc')"), 1722);
}

TEST_F(LiteStoreChecks, ScaleRoundsWhatIsStored) {
    s_->execute("INSERT INTO t (n52) VALUES (1.005)");
    s_->execute("INSERT INTO t (n52) VALUES ('-2.675')");
    s_->execute("INSERT INTO t (n52) VALUES (3.14159)");
    // Stored rounded, not only shown so: equality and arithmetic see the rounded value.
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = 1.01"), "1");
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = -2.68"), "1");
    EXPECT_EQ(lite_cell(*s_, "SELECT n52 * 100 FROM t WHERE n52 > 3"), "314");
    s_->execute("INSERT INTO t (n2) VALUES (12.5)");
    EXPECT_EQ(lite_cell(*s_, "SELECT n2 FROM t WHERE n2 IS NOT NULL"), "13");
}

TEST_F(LiteStoreChecks, UpdateAndInsertSelectAreCheckedLikeInsert) {
    s_->execute("INSERT INTO t (v, n52, n2) VALUES ('ab', 1, 1)");
    EXPECT_EQ(error_of("UPDATE t SET v = 'abcdefg'"),
              "ORA-12899: value too large for column \"APP\".\"T\".\"V\" (actual: 7, maximum: 5)");
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE t SET n2 = n2 * 100"), 1438);
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE t SET n = 'x1'"), 1722);
    EXPECT_EQ(lite_cell(*s_, "SELECT v || ',' || n2 FROM t"), "ab,1");  // the failed ones left it
    s_->execute("UPDATE t SET n52 = 1.005");
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = 1.01"), "1");

    s_->execute("CREATE TABLE src (s VARCHAR2(20), x NUMBER)");
    s_->execute("INSERT INTO src VALUES ('abcdefg', 100)");
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (v) SELECT s FROM src"), 12899);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n2) SELECT x FROM src"), 1438);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO t (n) SELECT s FROM src"), 1722);
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t"), "1");
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE t SET (v, n2) = (SELECT 'ok', x FROM src)"), 1438);
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE t SET (n2, v) = (SELECT 5, s FROM src)"), 12899);
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE t SET (v, n52) = (SELECT 'ok', 2.345 FROM src)"), 0);
    EXPECT_EQ(lite_cell(*s_, "SELECT v || ',' || n52 FROM t"), "ok,2.35");
    s_->execute("UPDATE t SET n52 = 1.005");
    s_->execute("INSERT INTO t (n52, v) SELECT 1.005, substr(s, 1, 5) FROM src");
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = 1.01 AND v = 'abcde'"), "1");
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = 1.01"), "2");
}

TEST_F(LiteStoreChecks, BoundValuesAreCheckedToo) {
    auto st = s_->prepare("INSERT INTO t (v, n52) VALUES (:1, :2)");
    st->bind_text(1, "abcdef");
    st->bind_text(2, "1");
    try {
        st->execute();
        ADD_FAILURE() << "a six-byte text went into VARCHAR2(5)";
    } catch (const lite_error& e) {
        EXPECT_EQ(e.code(), 12899);
    }
    st->bind_text(1, "abc");
    st->bind_text(2, "1.005");
    st->execute();
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM t WHERE n52 = 1.01"), "1");
}

TEST_F(LiteStoreChecks, ALocalTimeZoneColumnKeepsTheInstantInTheSessionsZone) {
    // The session's zone is the process's: three hours east of UTC, with no daylight time.
    const char* const was = std::getenv("TZ");
    const std::string saved = was ? was : "";
    setenv("TZ", "XYZ-3", 1);
    tzset();
    s_->execute("CREATE TABLE l (id NUMBER, tl TIMESTAMP(0) WITH LOCAL TIME ZONE)");
    s_->execute("INSERT INTO l VALUES (1, TIMESTAMP '2024-03-04 10:11:12 +05:30')");
    s_->execute(
        "INSERT INTO l VALUES (2, TO_TIMESTAMP_TZ('2024-03-04 10:11:12 -08:00', "
        "'YYYY-MM-DD HH24:MI:SS TZH:TZM'))");
    s_->execute("INSERT INTO l VALUES (3, TIMESTAMP '2024-03-04 10:11:12')");
    EXPECT_EQ(lite_cell(*s_,
                        "SELECT listagg(TO_CHAR(tl, 'HH24:MI:SS'), ',') WITHIN GROUP "
                        "(ORDER BY id) FROM l"),
              "07:41:12,21:11:12,10:11:12");
    if (was)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(LiteStoreChecks, DatesAndTimestampsStoreWhatTheirTextMeansOrRefuseIt) {
    s_->execute(
        "CREATE TABLE d (id NUMBER, d DATE, t TIMESTAMP(3), z TIMESTAMP(0) WITH TIME ZONE)");
    // A text without a mask is read as the session's formats read it, or the ISO form.
    s_->execute("INSERT INTO d (id, d) VALUES (1, '15-JAN-24')");
    s_->execute("INSERT INTO d (id, t) VALUES (2, '04-MAR-24 10.11.12.500000 PM')");
    s_->execute("INSERT INTO d (id, d) VALUES (3, '2024-02-29 23:59:58')");
    s_->execute("INSERT INTO d (id, d) VALUES (4, SYSTIMESTAMP)");
    s_->execute("INSERT INTO d (id, z) VALUES (5, TIMESTAMP '2024-05-06 07:08:09.6 +05:30')");
    EXPECT_EQ(lite_cell(*s_, "SELECT TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS') FROM d WHERE id = 1"),
              "2024-01-15 00:00:00");
    EXPECT_EQ(lite_cell(*s_, "SELECT TO_CHAR(t, 'YYYY-MM-DD HH24:MI:SS.FF') FROM d WHERE id = 2"),
              "2024-03-04 22:11:12.500");
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM d WHERE d = DATE '2024-02-29' + 86398/86400"),
              "1");
    // A DATE keeps no fraction of a second and no zone.
    EXPECT_EQ(lite_cell(*s_,
                        "SELECT count(*) FROM d WHERE id = 4 AND d = TRUNC(d, 'MI') + "
                        "TO_NUMBER(TO_CHAR(d, 'SS')) / 86400"),
              "1");
    EXPECT_EQ(lite_cell(*s_,
                        "SELECT TO_CHAR(z, 'YYYY-MM-DD HH24:MI:SS TZH:TZM') FROM d "
                        "WHERE id = 5"),
              "2024-05-06 07:08:10 +05:30");
    // What makes no date is refused, never kept as the text it was.
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO d (id, d) VALUES (6, 'garbage')"), 1861);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO d (id, d) VALUES (6, '31-FEB-24')"), 1839);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO d (id, d) VALUES (6, 20240115)"), 932);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO d (id, t) VALUES (6, 'noon')"), 1861);
    EXPECT_EQ(lite_fails_with(*s_, "UPDATE d SET d = 'xyz' WHERE id = 1"), 1861);
    EXPECT_EQ(lite_fails_with(*s_, "INSERT INTO d (id, d) SELECT 6, 'garbage' FROM dual"), 1861);
    auto st = s_->prepare("INSERT INTO d (id, d) VALUES (6, :1)");
    st->bind_text(1, "not a date");
    try {
        st->execute();
        ADD_FAILURE() << "a bound text that is no date was stored";
    } catch (const lite_error& e) {
        EXPECT_EQ(e.code(), 1861);
    }
    EXPECT_EQ(lite_cell(*s_, "SELECT count(*) FROM d"), "5");
}

}  // namespace
