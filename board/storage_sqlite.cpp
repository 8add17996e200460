// The embedded default: one SQLite file in WAL mode with synchronous=FULL,
// so an entry the server acknowledged is on the disk before the answer goes
// out and survives the process being killed at any moment.
#include <sqlite3.h>

#include <mutex>

#include "board/board.h"
#include "board/storage_backends.h"

namespace vk::board {
namespace {

// Owns one prepared statement and finalizes it when the scope ends. Copying is off because two
// owners would finalize the same handle. Bind positions start at 1, column positions at 0.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(int i, std::string_view s) {
        // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the view need not live
        // until step.
        sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int i, std::string_view s) {
        sqlite3_bind_blob(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(sqlite3_db_handle(st_)));
    }
    std::string columnText(int i) const {
        // Serves blob columns as well as text: reading as a blob leaves the bytes unconverted, and
        // the explicit length keeps zero bytes inside them. SQLite returns a null pointer for an
        // empty blob, which becomes an empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(st_, i))) : std::string();
    }
    std::int64_t columnInt(int i) const { return sqlite3_column_int64(st_, i); }

private:
    sqlite3_stmt* st_ = nullptr;
};

// entryFrom reads these by position, so a change of order here needs the same change there.
constexpr const char* kEntryColumns = "hash, name, count, date, game_version";

Entry entryFrom(const Statement& st) {
    return Entry{st.columnText(0), st.columnText(1), int(st.columnInt(2)), st.columnInt(3), st.columnText(4)};
}

class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still hand back a handle, which carries the message and has to be
            // closed. The text is copied first because closing frees it.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open the board's database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        migrate();
    }
    ~SqliteStorage() override { sqlite3_close(db_); }

    Added add(const Entry& e, std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        Statement insert(db_,
                         "INSERT INTO entries (hash, name, count, date, game_version, replay) VALUES (?,?,?,?,?,?) "
                         "ON CONFLICT (hash) DO NOTHING");
        insert.text(1, e.hash).blob(2, e.name).integer(3, e.count).integer(4, e.date).text(5, e.gameVersion);
        insert.blob(6, bytes).step();
        // The count belongs to the connection, not to the statement. Without mutex_ held since the
        // insert, another thread's write could replace it. It is 0 when the hash was already
        // there.
        const bool isNew = sqlite3_changes(db_) == 1;
        return Added{*find(e.hash), isNew};
    }

    std::optional<std::string> replay(const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT replay FROM entries WHERE hash = ?");
        st.text(1, hash);
        if (!st.step()) return std::nullopt;
        return st.columnText(0);
    }

    std::vector<Entry> best(std::int64_t since, int limit) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, (std::string("SELECT ") + kEntryColumns +
                           " FROM entries WHERE date >= ? ORDER BY count DESC, date ASC, hash ASC LIMIT ?")
                              .c_str());
        st.integer(1, since).integer(2, limit);
        std::vector<Entry> out;
        while (st.step()) out.push_back(entryFrom(st));
        return out;
    }

    long place(const Entry& e) override {
        std::lock_guard lock(mutex_);
        // Each question mark takes its own value, so count and date are bound twice. The
        // comparison follows the order in best: if one entry has a higher count and another the
        // same count but an earlier date, e gets place 3.
        Statement st(db_,
                     "SELECT COUNT(*) FROM entries WHERE count > ? OR (count = ? AND (date < ? OR (date = ? AND "
                     "hash < ?)))");
        st.integer(1, e.count).integer(2, e.count).integer(3, e.date).integer(4, e.date).text(5, e.hash).step();
        return long(st.columnInt(0)) + 1;
    }

    bool remove(const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "DELETE FROM entries WHERE hash = ?");
        st.text(1, hash).step();
        // hash is the primary key, so a delete changes one row or none.
        return sqlite3_changes(db_) == 1;
    }

    bool healthy() override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT 1");
        return st.step();
    }

    int schemaVersion() override {
        std::lock_guard lock(mutex_);
        return version();
    }

private:
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string why = err ? err : "unknown";
            sqlite3_free(err);
            throw std::runtime_error("SQLite: " + why);
        }
    }
    int version() {
        // user_version is a number SQLite keeps in the database file. It is 0 in a new one, which
        // makes migrate run the steps from the first.
        Statement st(db_, "PRAGMA user_version");
        st.step();
        return int(st.columnInt(0));
    }
    // Each step brings the schema one version on, in one transaction.
    void migrate() {
        const auto& steps = schemaSteps();
        for (int v = version(); v < int(steps.size()); ++v) {
            exec("BEGIN IMMEDIATE");
            try {
                exec(steps[std::size_t(v)].sqlite);
                exec(("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
                exec("COMMIT");
            } catch (...) {
                // Goes past exec, which would throw if the rollback failed and hide the error that
                // led here.
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;

    // Takes no lock itself: add calls it while holding mutex_, which the same thread cannot lock a
    // second time.
    std::optional<Entry> find(const std::string& hash) {
        Statement st(db_, (std::string("SELECT ") + kEntryColumns + " FROM entries WHERE hash = ?").c_str());
        st.text(1, hash);
        if (!st.step()) return std::nullopt;
        return entryFrom(st);
    }
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

}  // namespace vk::board
