// The board's server as its own process, killed with SIGKILL while four
// clients submit: started again on the same database, it has every entry
// it acknowledged. With SQLite and with a real PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "board/recorded_game.h"
#include "replay/format.h"
#include "support/temp_dir.h"

namespace vk::board {
namespace {

class BoardProcess {
public:
    // On a free port: the server says which in its first line.
    explicit BoardProcess(const std::string& database) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 2);
            ::close(out[0]);
            ::execl(VK_BOARD_PROGRAM, VK_BOARD_PROGRAM, "--listen", "127.0.0.1:0", "--database", database.c_str(),
                    "--submissions-per-minute", "0", "--quiet", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (line.find('}') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        const auto at = line.find("\"port\":");
        if (at == std::string::npos) throw std::runtime_error("the board did not start: " + line);
        port = std::stoi(line.substr(at + 7));
        httplib::Client client("127.0.0.1", port);
        for (int i = 0; i < 200; ++i) {
            if (auto r = client.Get("/healthz"); r && r->status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw std::runtime_error("the board did not answer /healthz within 5 s");
    }
    ~BoardProcess() {
        if (pid_ > 0) kill(SIGTERM);
    }
    void kill(int sig) {
        ::kill(pid_, sig);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    int port = 0;

private:
    pid_t pid_ = -1;
};

class BoardDurability : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardDurability, EveryAcknowledgedEntrySurvivesAKillDuringSubmissions) {
    // A game without a new hiscore asks no name, so each copy with another
    // name in its header is a different, valid replay of the same game.
    const replay::Replay game = test::recordGame({11, 0, 0, 0}, 37, "", 999);
    test::TempDir dir;
    std::unique_ptr<test::PostgresServer> postgres;
    std::string database = "sqlite:" + (dir.path() / "board.sqlite").string();
    if (GetParam() == "postgresql") {
        postgres = std::make_unique<test::PostgresServer>();
        database = postgres->setting();
    }

    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<int> next{0};
    std::atomic<bool> killed{false};
    {
        BoardProcess board(database);
        const int port = board.port;
        std::vector<std::thread> clients;
        for (int t = 0; t < 4; ++t)
            clients.emplace_back([&] {
                httplib::Client c("127.0.0.1", port);
                c.set_read_timeout(5);
                while (!killed) {
                    replay::Replay r = game;
                    r.name = "P" + std::to_string(next++);
                    auto res = c.Post("/api/replays", replay::encode(r), "application/octet-stream");
                    if (res && (res->status == 201 || res->status == 200)) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(nlohmann::json::parse(res->body)["entry"]["hash"]);
                    }
                }
            });
        // Up to a minute: a sanitizer's build verifies a game in a good part
        // of a second.
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 40) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        board.kill(SIGKILL);
        killed = true;
        for (auto& c : clients) c.join();
    }
    ASSERT_GE(acknowledged.size(), 40u) << "the clients were still submitting when the server was killed";
    ASSERT_GT(next.load(), int(acknowledged.size())) << "submissions were cut off in flight";

    BoardProcess again(database);
    httplib::Client c("127.0.0.1", again.port);
    for (const std::string& hash : acknowledged) {
        auto r = c.Get("/api/replays/" + hash);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << "acknowledged entry " << hash << " was lost";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardDurability, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

}  // namespace
}  // namespace vk::board
