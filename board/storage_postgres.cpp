// PostgreSQL, for several board servers sharing one database. One
// connection per server, used under a lock; when the database goes away
// each call says Unavailable (a 503) and the next one connects again.
#include <libpq-fe.h>

#include <cstring>
#include <mutex>

#include "board/board.h"
#include "board/storage_backends.h"

namespace vk::board {
namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A parameter: text, or bytes sent as they are (bytea).
struct Param {
    // The strings must outlive the libpq call, because run passes pointers into them. Text values
    // also rely on the zero byte that ends a std::string, since libpq ignores the length given for
    // a text parameter.
    std::string value;
    bool binary = false;
};

// Reads n bytes with the most significant first. A 4-byte value is narrowed to 32 bits to keep its
// sign: FF FF FF FE gives -2, where plain widening would give 4294967294. Callers must pass the
// column's real width: 4 for INTEGER, 8 for BIGINT and COUNT(*).
std::int64_t bigEndian(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    if (n == 4) return std::int32_t(std::uint32_t(v));
    return std::int64_t(v);
}

class PostgresStorage : public Storage {
public:
    explicit PostgresStorage(std::string conninfo) : conninfo_(std::move(conninfo)) {
        std::lock_guard lock(mutex_);
        connect();
        migrate();
    }
    ~PostgresStorage() override {
        if (conn_) PQfinish(conn_);
    }

    Added add(const Entry& e, std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        Result r = run("INSERT INTO entries (hash, name, count, date, game_version, replay) "
                       "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (hash) DO NOTHING",
                       {{e.hash}, {e.name, true}, {std::to_string(e.count)}, {std::to_string(e.date)},
                        {e.gameVersion}, {std::string(bytes), true}});
        // PQcmdTuples gives the affected rows as text: "1" after an insert, "0" when the hash was
        // already there. The select below then returns the kept row, so a repeated hash gets the
        // date and name of its first submission.
        const bool isNew = std::strcmp(PQcmdTuples(r.get()), "1") == 0;
        Result found = run(select("WHERE hash = $1"), {{e.hash}});
        if (PQntuples(found.get()) != 1) throw Unavailable("the entry just kept cannot be read back");
        return Added{entryAt(found.get(), 0), isNew};
    }

    std::optional<std::string> replay(const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Result r = run("SELECT replay FROM entries WHERE hash = $1", {{hash}});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return column(r.get(), 0, 0);
    }

    std::vector<Entry> best(std::int64_t since, int limit) override {
        std::lock_guard lock(mutex_);
        Result r = run(select("WHERE date >= $1 ORDER BY count DESC, date ASC, hash ASC LIMIT $2"),
                       {{std::to_string(since)}, {std::to_string(limit)}});
        std::vector<Entry> out;
        for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(entryAt(r.get(), i));
        return out;
    }

    long place(const Entry& e) override {
        std::lock_guard lock(mutex_);
        // Counts the entries strictly ahead of e in the order best uses, so e never counts itself.
        // With counts 50, 40 and 40 on the board, the later of the two 40s has two ahead of it and
        // gets place 3.
        Result r = run("SELECT COUNT(*) FROM entries WHERE count > $1 OR (count = $1 AND (date < $2 OR "
                       "(date = $2 AND hash < $3)))",
                       {{std::to_string(e.count)}, {std::to_string(e.date)}, {e.hash}});
        return long(bigEndian(PQgetvalue(r.get(), 0, 0), 8)) + 1;
    }

    bool remove(const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Result r = run("DELETE FROM entries WHERE hash = $1", {{hash}});
        return std::strcmp(PQcmdTuples(r.get()), "1") == 0;
    }

    bool healthy() override {
        std::lock_guard lock(mutex_);
        try {
            // run reconnects first if the connection was dropped, so this call can also restore
            // it. An error reported over a live connection is not Unavailable and passes through
            // to the caller.
            run("SELECT 1", {});
            return true;
        } catch (const Unavailable&) {
            return false;
        }
    }

    int schemaVersion() override {
        std::lock_guard lock(mutex_);
        Result r = run("SELECT version FROM schema_version", {});
        return int(bigEndian(PQgetvalue(r.get(), 0, 0), 4));
    }

private:
    // entryAt reads these columns by position, so the two must change together.
    static std::string select(const char* rest) {
        return std::string("SELECT hash, name, count, date, game_version FROM entries ") + rest;
    }
    static std::string column(PGresult* r, int row, int col) {
        return std::string(PQgetvalue(r, row, col), std::size_t(PQgetlength(r, row, col)));
    }
    static Entry entryAt(PGresult* r, int row) {
        return Entry{column(r, row, 0), column(r, row, 1), int(bigEndian(PQgetvalue(r, row, 2), 4)),
                     bigEndian(PQgetvalue(r, row, 3), 8), column(r, row, 4)};
    }

    void connect() {
        // PQstatus tells what the last use of the connection found and does not ask the server. A
        // connection lost while idle therefore shows up only when a query in run fails.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
        if (conn_) PQfinish(conn_);
        conn_ = PQconnectdb(conninfo_.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw Unavailable("PostgreSQL: " + why);
        }
        // The server's notices ("already exists, skipping") are no news for
        // the board's log; its errors come back with the results.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }

    // Results come back binary: bytea as its bytes, numbers big-endian.
    Result run(const std::string& sql, const std::vector<Param>& params) {
        // The caller must hold mutex_, as connect may replace conn_.
        connect();
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& p : params) {
            values.push_back(p.value.data());
            lengths.push_back(int(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // PQexecParams accepts one SQL command per call, so each schema step has to be a single
        // statement. With no types given, the server infers them from the query.
        Result r(PQexecParams(conn_, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                              formats.data(), 1));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
        const std::string why = PQerrorMessage(conn_);
        // Clearing conn_ makes the next run open a new connection. The failed statement is not
        // repeated here, and it may already have taken effect on the server.
        if (PQstatus(conn_) != CONNECTION_OK) {
            PQfinish(conn_);
            conn_ = nullptr;
            throw Unavailable("PostgreSQL went away: " + why);
        }
        throw std::runtime_error("PostgreSQL: " + why);
    }

    // Several servers may start at once: the migration runs under a lock
    // the database holds for the transaction.
    void migrate() {
        run("BEGIN", {});
        try {
            // Taken before the version is read: a second server waits here until the first one's
            // transaction ends, then finds the version already raised.
            run("SELECT pg_advisory_xact_lock(2026)", {});
            run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {});
            Result r = run("SELECT version FROM schema_version", {});
            int v = 0;
            if (PQntuples(r.get()) == 0)
                run("INSERT INTO schema_version VALUES (0)", {});
            else
                v = int(bigEndian(PQgetvalue(r.get(), 0, 0), 4));
            const auto& steps = schemaSteps();
            // A database at version 1 with three steps runs steps[1] and steps[2] and ends with v
            // at 3. They share one transaction, so a failing step undoes the earlier ones too.
            for (; v < int(steps.size()); ++v) run(steps[std::size_t(v)].postgres, {});
            run("UPDATE schema_version SET version = $1", {{std::to_string(v)}});
            run("COMMIT", {});
        } catch (...) {
            // conn_ is null if run lost the connection, and then there is no session left to roll
            // back. Calling PQexec directly keeps a failed ROLLBACK from throwing in place of the
            // first error.
            if (conn_) PQclear(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

    std::string conninfo_;
    PGconn* conn_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& conninfo) {
    return std::make_unique<PostgresStorage>(conninfo);
}

}  // namespace vk::board
