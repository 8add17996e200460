// The board's server as its own process, killed with SIGKILL while four
// clients submit: started again on the same database, it has every entry
// it acknowledged.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
    BoardProcess(const std::string& database, int port) : port_(port) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string listen = "127.0.0.1:" + std::to_string(port);
            ::execl(VK_BOARD_PROGRAM, VK_BOARD_PROGRAM, "--listen", listen.c_str(), "--database", database.c_str(),
                    "--submissions-per-minute", "0", "--quiet", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        httplib::Client c("127.0.0.1", port);
        for (int i = 0; i < 200; ++i) {
            if (auto r = c.Get("/healthz"); r && r->status == 200) return;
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

private:
    pid_t pid_ = -1;
    int port_;
};

TEST(BoardDurability, EveryAcknowledgedEntrySurvivesAKillDuringSubmissions) {
    // A game without a new hiscore asks no name, so each copy with another
    // name in its header is a different, valid replay of the same game.
    const replay::Replay game = test::recordGame({11, 0, 0, 0}, 37, "", 999);
    test::TempDir dir;
    const std::string database = "sqlite:" + (dir.path() / "board.sqlite").string();
    const int port = 30000 + int(::getpid() % 20000);

    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<int> next{0};
    std::atomic<bool> killed{false};
    {
        BoardProcess board(database, port);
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
        for (int i = 0; i < 1000; ++i) {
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

    BoardProcess again(database, port);
    httplib::Client c("127.0.0.1", port);
    for (const std::string& hash : acknowledged) {
        auto r = c.Get("/api/replays/" + hash);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << "acknowledged entry " << hash << " was lost";
    }
}

}  // namespace
}  // namespace vk::board
