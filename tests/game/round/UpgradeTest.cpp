/*
 * Checks that a purchase costs the price of the current level and raises that level alone, and
 * that too few coins leave the record as it was.
 */
#include <gtest/gtest.h>

#include "game/round/Formula.hpp"
#include "game/round/Upgrade.hpp"

namespace {

TEST(Upgrade, BuysAtTheFormulaPriceWithEnoughCoinsAndOtherwiseChangesNothing) {
    Skarden::UserData record;
    record.Coin = 1000;  // exactly the price of level 0 -> 1
    ASSERT_TRUE(Skarden::Upgrade::Buy(record, Skarden::UpgradeKind::Propeller));
    EXPECT_EQ(record.PropellerLevel, 1);
    EXPECT_EQ(record.Coin, 0);
    EXPECT_EQ(Skarden::Upgrade::Cost(record, Skarden::UpgradeKind::Propeller), 1048);

    // One coin short of the 1048 asked at level 1.
    record.Coin = 1047;
    EXPECT_FALSE(Skarden::Upgrade::Buy(record, Skarden::UpgradeKind::Propeller));
    EXPECT_EQ(record.PropellerLevel, 1);
    EXPECT_EQ(record.Coin, 1047);

    // Two purchases empty this sum only if the second is charged at level 1.
    record.Coin = Skarden::Formula::UpgradeCost(0) + Skarden::Formula::UpgradeCost(1);
    EXPECT_TRUE(Skarden::Upgrade::Buy(record, Skarden::UpgradeKind::OfflineEarn));
    EXPECT_TRUE(Skarden::Upgrade::Buy(record, Skarden::UpgradeKind::OfflineEarn));
    EXPECT_EQ(record.OfflineEarnLevel, 2);
    EXPECT_EQ(record.Coin, 0);
    EXPECT_EQ(record.N2OSystemLevel, 0);
}

}  // namespace
