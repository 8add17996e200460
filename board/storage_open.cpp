// The one setting that picks the database, the schema's history, and the
// board's days and weeks.
#include "board/board.h"
#include "board/storage_backends.h"

namespace vk::board {

const std::vector<SchemaStep>& schemaSteps() {
    // Names are code page 437 bytes, so they are kept as bytes (a blob, a
    // bytea), never as text in some other encoding.
    static const std::vector<SchemaStep> steps = {
        {"CREATE TABLE entries (hash TEXT PRIMARY KEY, name BLOB NOT NULL, count INTEGER NOT NULL, "
         "date INTEGER NOT NULL, game_version TEXT NOT NULL, replay BLOB NOT NULL)",
         "CREATE TABLE entries (hash TEXT PRIMARY KEY, name BYTEA NOT NULL, count INTEGER NOT NULL, "
         "date BIGINT NOT NULL, game_version TEXT NOT NULL, replay BYTEA NOT NULL)"},
        {"CREATE INDEX entries_by_date ON entries (date, count DESC)",
         "CREATE INDEX entries_by_date ON entries (date, count DESC)"},
        {"CREATE INDEX entries_by_count ON entries (count DESC, date ASC, hash ASC)",
         "CREATE INDEX entries_by_count ON entries (count DESC, date ASC, hash ASC)"},
    };
    return steps;
}

std::unique_ptr<Storage> openStorage(const std::string& setting) {
    if (setting.rfind("sqlite:", 0) == 0) return openSqlite(setting.substr(7));
    if (setting.rfind("postgresql://", 0) == 0 || setting.rfind("postgres://", 0) == 0) return openPostgres(setting);
    throw std::runtime_error("the database setting is sqlite:PATH or postgresql://...: not \"" + setting + "\"");
}

std::int64_t startOfDay(std::int64_t now) {
    constexpr std::int64_t day = 86400;
    return now - ((now % day) + day) % day;
}

std::int64_t startOfWeek(std::int64_t now) {
    // 1970-01-01 was a Thursday: Monday is three days later in the week.
    constexpr std::int64_t day = 86400, week = 7 * day, monday = 4 * day;
    return now - (((now - monday) % week) + week) % week;
}

}  // namespace vk::board
