#include "design/history.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/capture.h"
#include "support/transcript.h"

namespace {

class HistoryStore : public ::testing::Test {
protected:
    output_capture capture;
    static void SetUpTestSuite() { ASSERT_TRUE(create_store()); }
    void SetUp() override { reset_store(); }

    // Stores design number `tag` of the run: its z1 says which one it is.
    static void store(int tag, pad_kind kind = pad_kind::both) {
        r_triple t = {{1.0 * tag, 2.0 * tag, 3.0 * tag}};
        r_triple pi = {{-1.0 * tag, -2.0 * tag, -3.0 * tag}};
        ASSERT_EQ(inpmem(kind, float(tag), 75.0f, 10.0f, t, pi), 1);
    }
};

TEST_F(HistoryStore, TwentiethDesignBringsTheCaution) {
    for (int i = 1; i <= 19; ++i)
        store(i);
    EXPECT_EQ(capture.err(), "");
    store(20);
    EXPECT_EQ(resptr, 20);
    EXPECT_EQ(capture.out(), "\a");
    EXPECT_EQ(capture.err(), CAUTION);
}

// A full store drops its oldest design for each new one: after 25 designs it holds designs 6 to
// 25 as numbers 1 to 20, and the caution came with designs 20 to 25.
TEST_F(HistoryStore, FullStoreDropsTheOldest) {
    for (int i = 1; i <= 25; ++i)
        store(i);
    EXPECT_EQ(resptr, MAX_DESIGN);
    for (int k = 0; k < MAX_DESIGN; ++k) {
        EXPECT_EQ(att_attr[k].z1, float(k + 6));
        EXPECT_EQ(r_value[k].t_r3, float(3 * (k + 6)));
        EXPECT_EQ(r_value[k].pi_r1, float(-(k + 6)));
    }
    std::string cautions;
    for (int i = 0; i < 6; ++i)
        cautions += CAUTION;
    EXPECT_EQ(capture.err(), cautions);
    EXPECT_EQ(capture.out(), "\a\a\a\a\a\a");
}

TEST_F(HistoryStore, KindSetsTheSectionsAndLeavesTheOtherTriple) {
    store(7, pad_kind::pi);
    reset_store();
    store(8, pad_kind::t);
    EXPECT_EQ(att_attr[0].is_t, 1);
    EXPECT_EQ(att_attr[0].is_pi, 0);
    EXPECT_EQ(r_value[0].t_r1, 8.0f);
    EXPECT_EQ(r_value[0].pi_r1, -7.0f);  // not written for a T-only design
    r_triple none = {};
    EXPECT_EQ(inpmem(static_cast<pad_kind>(0), 1, 1, 1, none, none), 0);
    EXPECT_EQ(inpmem(static_cast<pad_kind>(31), 1, 1, 1, none, none), 0);
    EXPECT_EQ(resptr, 1);
}

TEST_F(HistoryStore, ResetAndCreateEmptyTheStore) {
    store(1);
    store(2);
    reset_store();
    EXPECT_EQ(resptr, 0);
    store(3);
    ASSERT_TRUE(create_store());
    EXPECT_EQ(resptr, 0);
    store(4);
    EXPECT_EQ(resptr, 1);
    EXPECT_EQ(att_attr[0].z1, 4.0f);
}

// Narrowing to single precision rounds to nearest; beyond its range the value becomes an
// infinity of its sign, below it zero.
TEST_F(HistoryStore, ValuesAreNarrowedToSinglePrecision) {
    r_triple t = {{1e39, -1e39, 1e-50}};
    r_triple pi = {{3.4028235e38, std::nan(""), 0.1}};
    ASSERT_EQ(inpmem(pad_kind::both, 50, 75, 10, t, pi), 1);
    EXPECT_TRUE(std::isinf(r_value[0].t_r1) && r_value[0].t_r1 > 0);
    EXPECT_TRUE(std::isinf(r_value[0].t_r2) && r_value[0].t_r2 < 0);
    EXPECT_EQ(r_value[0].t_r3, 0.0f);
    EXPECT_EQ(r_value[0].pi_r1, 3.4028235e38f);
    EXPECT_TRUE(std::isnan(r_value[0].pi_r2));
    EXPECT_EQ(r_value[0].pi_r3, 0.1f);
}

}  // namespace
