// The session token store over a scriptable keychain, and without one.

#include "tests/support/qt_printers.h"
#include "tests/ui/support/fake_keychain.h"
#include "ui/core/account/session_token_store.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace orvik::ui;
using orvik::test::FakeKeychain;

namespace {

using Reports = QList<std::pair<KeychainOperation, bool>>;

// Each store call reports its keychain operation and whether it worked into reports, in call
// order. The tests can then check the reports as well as the result.
class SessionTokenStoreTest : public ::testing::Test {
protected:
    FakeKeychain keychain;
    Reports reports;
    // Declared after keychain and reports, because members are built in declaration order. The
    // bridge and the callback's target must exist before the store.
    SessionTokenStore store{&keychain.bridge, [this](KeychainOperation op, bool ok) { reports.append({op, ok}); }};
};

TEST_F(SessionTokenStoreTest, SaveKeepsTheTrimmedTokenInTheKeychainAndInMemory)
{
    // The token is trimmed before it is written, so the keychain and the memory copy both hold
    // "tok".
    EXPECT_TRUE(QCoro::waitFor(store.save("  tok  ")));
    EXPECT_EQ(keychain.item, "tok");
    EXPECT_EQ(store.memoryToken(), "tok");
    EXPECT_EQ(reports, (Reports{{KeychainOperation::Save, true}}));
}

TEST_F(SessionTokenStoreTest, SavingBlanksRemovesTheStoredSession)
{
    ASSERT_TRUE(QCoro::waitFor(store.save("tok")));
    // A token that trims to nothing sends the clear command instead of saving an empty item. It is
    // still reported as a Save.
    EXPECT_TRUE(QCoro::waitFor(store.save("   ")));
    EXPECT_EQ(keychain.bridge.commandNames().last(), "orvik_secure_session_clear");
    EXPECT_TRUE(keychain.item.isEmpty());
    EXPECT_EQ(reports, (Reports{{KeychainOperation::Save, true}, {KeychainOperation::Save, true}}));
}

TEST_F(SessionTokenStoreTest, LoadReadsTheTrimmedKeychainToken)
{
    keychain.item = " stored ";
    EXPECT_EQ(QCoro::waitFor(store.load()), "stored");
    EXPECT_EQ(reports, (Reports{{KeychainOperation::Load, true}}));
}

TEST_F(SessionTokenStoreTest, AnUnreadableKeychainLoadsTheMemoryCopy)
{
    keychain.item = " stored ";
    ASSERT_EQ(QCoro::waitFor(store.load()), "stored");
    keychain.refuseReads = true;
    keychain.item = "other";
    // After a good load, the store keeps that token in memory. When a later read is refused, it
    // returns the remembered "stored", not the keychain's new "other", and reports Load false.
    EXPECT_EQ(QCoro::waitFor(store.load()), "stored");
    EXPECT_EQ(reports, (Reports{{KeychainOperation::Load, true}, {KeychainOperation::Load, false}}));
}

TEST_F(SessionTokenStoreTest, ARefusedSaveIsReportedAndTheTokenKeptInMemory)
{
    keychain.refuseWrites = true;
    // A refused write makes save return false, yet the new token still replaces the memory copy.
    EXPECT_FALSE(QCoro::waitFor(store.save("new")));
    EXPECT_EQ(store.memoryToken(), "new");
    EXPECT_EQ(reports, (Reports{{KeychainOperation::Save, false}}));
}

TEST_F(SessionTokenStoreTest, ANonTextAnswerCountsAsNoToken)
{
    // A keychain answer that is not text, here the number 42, loads as no token.
    keychain.bridge.answer("orvik_secure_session_load", QJsonValue(42));
    EXPECT_EQ(QCoro::waitFor(store.load()), "");
}

TEST(SessionTokenStore, WithoutANativeLayerTheTokenLivesInMemoryOnly)
{
    // With no bridge there is no keychain and no report callback. save still trims and keeps the
    // token, load reads it back, and clear empties it.
    SessionTokenStore memoryOnly(nullptr);
    EXPECT_FALSE(memoryOnly.hasKeychain());
    EXPECT_TRUE(QCoro::waitFor(memoryOnly.save(" t ")));
    EXPECT_EQ(QCoro::waitFor(memoryOnly.load()), "t");
    QCoro::waitFor(memoryOnly.clear());
    EXPECT_EQ(QCoro::waitFor(memoryOnly.load()), "");
}

}  // namespace
