// Replays for the board's tests, recorded from real one-game runs of the
// program on the headless machine, and a real PostgreSQL server in a
// temporary directory.
#pragma once

#include <filesystem>
#include <string>

#include "console/platform.h"
#include "replay/format.h"

namespace vk::test {

// A run from the title to the end of its `games`-th game, the replay of
// that last game: a pilot who chases the plane and fires every `keyEvery`
// passes, the name typed when the hiscore (at first `oldCount` planes)
// falls.
replay::Replay recordGame(TimeOfDay seed, int keyEvery, const std::string& nameTyped, int oldCount = 0,
                          int games = 1);

// initdb and pg_ctl from Debian's PostgreSQL, listening on a socket in its
// own directory only. As the superuser the server runs as "postgres".
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    // The database setting for the board.
    std::string setting() const;
    void stop();
    void start();

private:
    std::string pg(const std::string& args) const;
    std::filesystem::path dir_;
    std::string bin_;
    int port_;
};

}  // namespace vk::test
