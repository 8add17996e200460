// The board's storage, the same cases against SQLite and a real PostgreSQL:
// what is kept, kept once, in which order, and what survives a reopening.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/board.h"
#include "board/recorded_game.h"
#include "support/temp_dir.h"

namespace vk::board {
namespace {

// Runs every case once per backend named in the suite's parameter. One PostgreSQL server serves
// the whole suite, while each test opens its own storage on empty data.
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { postgres_ = new test::PostgresServer; }
    static void TearDownTestSuite() {
        delete postgres_;
        postgres_ = nullptr;
    }
    void SetUp() override {
        // The server outlives the single test, so what the previous one stored must be dropped
        // first; SQLite gets a new path in the test's own directory. IF EXISTS lets the first run
        // pass, and a failed psql stops the test before any storage is opened.
        if (GetParam() == "postgresql") {
            setting_ = postgres_->setting();
            ASSERT_EQ(std::system(("psql -q '" + setting_ +
                                   "' -c 'DROP TABLE IF EXISTS entries, schema_version' >/dev/null 2>&1")
                                      .c_str()),
                      0);
        } else {
            setting_ = "sqlite:" + (dir_.path() / "board.sqlite").string();
        }
        storage_ = openStorage(setting_);
    }
    std::unique_ptr<Storage> storage_;
    std::string setting_;
    test::TempDir dir_;
    static test::PostgresServer* postgres_;
};
test::PostgresServer* StorageTest::postgres_ = nullptr;

// Every entry carries "1.0" as its last field; the tests vary only the other four.
Entry entry(std::string hash, std::string name, int count, std::int64_t date) {
    return Entry{std::move(hash), std::move(name), count, date, "1.0"};
}

TEST_P(StorageTest, KeepsAnEntryOnceAndItsReplayByteForByte) {
    // The explicit length of 12 keeps the zero byte and what follows; built from the literal
    // alone, the string would end after "VK".
    const std::string bytes("VK\0\x01\xff replay", 12);
    const auto first = storage_->add(entry("aa", "\x86\x84\x94 Lind", 17, 1000), bytes);
    EXPECT_TRUE(first.isNew);
    // The same hash again, claiming more: the kept entry answers, unchanged.
    const auto again = storage_->add(entry("aa", "Other", 99, 2000), "other bytes");
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(again.entry.count, 17);
    EXPECT_EQ(again.entry.name, "\x86\x84\x94 Lind") << "code page 437 bytes come back as they went in";
    EXPECT_EQ(again.entry.date, 1000);
    EXPECT_EQ(storage_->replay("aa"), bytes);
    EXPECT_EQ(storage_->best(0, 100).size(), 1u);
    // An unknown hash gives no value at all, which is distinct from an empty replay.
    EXPECT_EQ(storage_->replay("bb"), std::nullopt);
}

TEST_P(StorageTest, TheBoardIsMostPlanesFirstThenTheEarlierAndPlacesAgree) {
    // Added out of order on purpose. B and C tie at 10, so the dates decide: 100 comes before 300.
    storage_->add(entry("c", "C", 10, 300), "c");
    storage_->add(entry("a", "A", 25, 200), "a");
    storage_->add(entry("b", "B", 10, 100), "b");
    storage_->add(entry("d", "D", 3, 50), "d");
    std::vector<std::string> order;
    for (const Entry& e : storage_->best(0, 100)) order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(storage_->place(entry("a", "A", 25, 200)), 1);
    EXPECT_EQ(storage_->place(entry("b", "B", 10, 100)), 2);
    EXPECT_EQ(storage_->place(entry("c", "C", 10, 300)), 3);
    EXPECT_EQ(storage_->place(entry("d", "D", 3, 50)), 4);
    // Since a moment: only what came then or later; and the limit.
    order.clear();
    // From 200 on, A at exactly 200 is in and C at 300 too; B at 100 and D at 50 drop out.
    for (const Entry& e : storage_->best(200, 100)) order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(storage_->best(0, 2).size(), 2u);
}

TEST_P(StorageTest, SqlInAFieldIsJustText) {
    // The quote would close a string literal if a field were pasted into the statement. It serves
    // as hash, name and replay, so adding, reading and removing all meet it.
    const std::string evil = "'); DROP TABLE entries; --";
    storage_->add(entry(evil, evil, 5, 1), evil);
    EXPECT_EQ(storage_->replay(evil), evil);
    ASSERT_EQ(storage_->best(0, 100).size(), 1u);
    EXPECT_EQ(storage_->best(0, 100)[0].name, evil);
    EXPECT_TRUE(storage_->remove(evil));
    // The result tells whether an entry was there to remove.
    EXPECT_FALSE(storage_->remove(evil));
    EXPECT_TRUE(storage_->best(0, 100).empty());
}

TEST_P(StorageTest, TheSchemaIsMigratedOnceAndEntriesSurviveAReopening) {
    const int version = storage_->schemaVersion();
    // A new schema version has to change this number too.
    EXPECT_EQ(version, 3);
    storage_->add(entry("kept", "K", 8, 10), "bytes");
    // The old storage is closed before the same setting is opened; plain assignment would open the
    // second while the first still lived.
    storage_.reset();
    storage_ = openStorage(setting_);
    EXPECT_EQ(storage_->schemaVersion(), version);
    ASSERT_EQ(storage_->best(0, 100).size(), 1u);
    EXPECT_EQ(storage_->best(0, 100)[0].hash, "kept");
}

// The parameter doubles as the test's name suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST(BoardPeriods, DaysAndWeeksStartAtMidnightUtcAndOnMonday) {
    // 2026-12-21 is a Monday: 1797811200 is its midnight UTC.
    EXPECT_EQ(startOfDay(1797811200 + 3600 * 20), 1797811200);
    // Day 0 of Unix time was a Thursday, so cutting the seconds into blocks of seven days would
    // not land on Mondays.
    EXPECT_EQ(startOfWeek(1797811200 + 3600 * 20), 1797811200);
    // Sunday 2026-12-27 23:59:59 is still that week; the Monday after is not.
    EXPECT_EQ(startOfWeek(1797811200 + 7 * 86400 - 1), 1797811200);
    EXPECT_EQ(startOfWeek(1797811200 + 7 * 86400), 1797811200 + 7 * 86400);
}

TEST(BoardSetting, AnUnknownDatabaseSettingIsRefused) {
    EXPECT_THROW(openStorage("mysql://x"), std::runtime_error);
}

}  // namespace
}  // namespace vk::board
