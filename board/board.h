// The hall of fame: a shared board of counts where no count is taken on
// trust. A submitted replay is played headless with the game's own code and
// the count the game shot is the one kept. The server (Server), its storage
// (Storage: SQLite or PostgreSQL behind one interface) and what a kept entry
// holds (Entry).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk::board {

struct Entry {
    std::string hash;         // SHA-256 of the replay's bytes, lower-case hex
    std::string name;         // code page 437, as the game allows it
    int count = 0;            // what the game shot when the board played it
    std::int64_t date = 0;    // when the board received it: seconds since 1970 UTC
    std::string gameVersion;  // the version that recorded and verified it
};

// The database cannot be reached now: answered 503, tried again later.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where entries are kept. Every call may throw Unavailable; one Storage is
// used from many threads at once.
class Storage {
public:
    virtual ~Storage() = default;
    // Keeps the entry and its replay unless one with its hash is kept:
    // then that one is returned and nothing is written. Returns when the
    // entry is durable.
    struct Added {
        Entry entry;
        bool isNew = false;
    };
    virtual Added add(const Entry& entry, std::string_view replayBytes) = 0;
    virtual std::optional<std::string> replay(const std::string& hash) = 0;
    // The best `limit` received at `since` or later: most planes first,
    // the earlier of equal counts first.
    virtual std::vector<Entry> best(std::int64_t since, int limit) = 0;
    // 1 for the best of all time.
    virtual long place(const Entry& entry) = 0;
    virtual bool remove(const std::string& hash) = 0;
    virtual bool healthy() = 0;
    // The schema version the database is at after migrating.
    virtual int schemaVersion() = 0;
};

// "sqlite:PATH" or a PostgreSQL address "postgresql://..." (or "postgres://").
// Creates or migrates the schema. Throws std::runtime_error on a bad setting
// and Unavailable when PostgreSQL cannot be reached.
std::unique_ptr<Storage> openStorage(const std::string& setting);

// The start of the UTC day and of the UTC week (Monday) containing `now`.
std::int64_t startOfDay(std::int64_t now);
std::int64_t startOfWeek(std::int64_t now);

struct Config {
    std::string host = "127.0.0.1";
    int port = 8026;                    // 0: any free port (tests)
    std::string allowedOrigin;          // the page's origin for CORS; empty: none
    std::size_t maxBodyBytes = 256 * 1024;
    std::int64_t maxWorkTimeMicros = 3LL * 60 * 1'000'000;  // one game and its screens
    double submissionsPerMinute = 30;   // per address; 0: no limit
    double burst = 10;
    // Connections served at once: each open connection holds a thread while
    // it is kept alive (up to 5 s idle), so a few idle browsers must not
    // take them all.
    int threads = 32;
    // Replays played at once; 0: one per processor. A submission waits up
    // to verifyWaitSeconds for its turn, then is answered 503 "busy": a
    // flood of submissions leaves threads and processors to read the board.
    int verifications = 0;
    int verifyWaitSeconds = 10;
    // The reverse proxy in front of the board (its address as the board sees
    // it): from there, the client is the last address of X-Forwarded-For.
    // From anywhere else that header is the client's own word and ignored.
    std::string trustedProxy;
    bool log = true;                    // one JSON line per request on stderr
    // DELETE /api/replays/HASH with "Authorization: Bearer TOKEN" removes an
    // entry; empty: nobody may. Read from a file, never the command line.
    std::string moderatorToken;
};

// The token in a file: its first line, without surrounding white space.
// Throws std::runtime_error when it cannot be read or is empty.
std::string readToken(const std::string& path);

class Server {
public:
    Server(Config config, Storage& storage);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    // Binds; false when the address cannot be taken. port() then says which.
    bool bind();
    int port() const;
    // Serves until stop().
    void run();
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vk::board
