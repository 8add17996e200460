// The board over HTTP, as the page and a forger see it: every kind of bad
// submission refused with its status and nothing kept, a good one kept once
// with the count the game shot, the board's order, the rate limit, CORS,
// and PostgreSQL going away and coming back.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <thread>

#include "board/board.h"
#include "board/gzip.h"
#include "board/recorded_game.h"
#include "replay/format.h"
#include "support/temp_dir.h"

namespace vk::board {
namespace {

using nlohmann::json;

// A server on a free port of this machine, in this process.
class RunningBoard {
public:
    // Port 0 lets the system choose, so tests can run side by side. Binding happens here and not
    // in the thread: a failure reaches the test as an exception, and the port is known before the
    // client is made. The caller's port and log settings are overwritten; the others are kept.
    RunningBoard(const std::string& setting, Config config = {}) : storage(openStorage(setting)) {
        config.port = 0;
        config.log = false;
        server = std::make_unique<Server>(config, *storage);
        if (!server->bind()) throw std::runtime_error("the board cannot bind");
        thread = std::thread([this] { server->run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    ~RunningBoard() {
        // Stop has to come before join, since run() holds the thread until then, and a std::thread
        // destroyed while still joinable ends the whole program.
        server->stop();
        thread.join();
    }
    // Sends the bytes as they are, with the content type the board expects of a replay. The result
    // may hold no answer at all, so tests that can lose the server check it before reading the
    // status.
    httplib::Result post(const std::string& bytes) {
        return client->Post("/api/replays", bytes, "application/octet-stream");
    }
    json board() {
        // The board is remade at most once a second: wait for a fresh one.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        auto r = client->Get("/api/board");
        return json::parse(r->body);
    }
    // Members are destroyed in reverse order, so the server goes before the storage it was given
    // by reference. Keep storage declared first.
    std::unique_ptr<Storage> storage;
    std::unique_ptr<Server> server;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
};

// Recorded once for the whole program: a minute of play each.
struct Games {
    // The hiscore to beat starts at 0, so a single plane shot is enough to be asked for a name.
    // Ada is therefore typed during the game as well as written in the header, and the two can be
    // checked against each other.
    replay::Replay good = test::recordGame({10, 20, 30, 40}, 37, "Ada");
    replay::Replay better = test::recordGame({9, 0, 0, 0}, 11, "<i>B</i>&");
    // No hiscore beaten: no name asked, so the header's name is the one kept.
    replay::Replay unnamed = test::recordGame({11, 0, 0, 0}, 37, "", 999);
    // The last argument plays a second game in the same run, which gives a replay the board must
    // refuse because it covers more than one game.
    replay::Replay second = test::recordGame({12, 0, 0, 0}, 37, "Two", 0, 2);
};
const Games& games() {
    // The static is built on the first call and shared from then on, so a run of tests that never
    // asks for it pays nothing. It is const: a test that wants a variant edits a copy.
    static const Games g;
    return g;
}

// GoogleTest makes a new fixture for each test, so each one starts with an empty directory and
// database. The setting is built from the directory's path, so dir must stay declared before it.
class BoardServer : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string setting = "sqlite:" + (dir.path() / "board.sqlite").string();
};

// Follows one replay through its whole life: 201 when new, 200 when sent again, then fetched back
// by its hash. The count in the answer is compared with the recorded game's, and the check for
// more than 0 keeps a pilot who hits nothing from passing unnoticed.
TEST_F(BoardServer, AGoodReplayIsKeptOnceWithTheCountTheGameShot) {
    RunningBoard b(setting);
    const std::string bytes = replay::encode(games().good);
    auto r = b.post(bytes);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    const json answer = json::parse(r->body);
    EXPECT_EQ(answer["entry"]["count"], games().good.count);
    EXPECT_GT(games().good.count, 0);
    EXPECT_EQ(answer["entry"]["name"], "Ada");
    EXPECT_EQ(answer["entry"]["gameVersion"], VK_VERSION);
    EXPECT_EQ(answer["place"], 1);
    const std::string hash = answer["entry"]["hash"];
    EXPECT_EQ(hash.size(), 64u);

    // Sent again: the same entry, not a second one.
    auto again = b.post(bytes);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(json::parse(again->body)["entry"], answer["entry"]);
    EXPECT_EQ(b.board()["allTime"].size(), 1u);

    auto replay = b.client->Get("/api/replays/" + hash);
    ASSERT_EQ(replay->status, 200);
    EXPECT_EQ(replay->body, bytes) << "the page watches the very bytes that were verified";
    // Sixty-four zeros have the length of a real hash, so this asks for a well-formed address that
    // no entry has.
    EXPECT_EQ(b.client->Get("/api/replays/" + std::string(64, '0'))->status, 404);
}

TEST_F(BoardServer, TheBoardShowsTheBestFirstTodayThisWeekAndOfAllTime) {
    RunningBoard b(setting);
    // Two equal counts would satisfy the comparison below in either order, so the test would prove
    // nothing about sorting.
    ASSERT_NE(games().good.count, games().better.count) << "the two pilots must shoot different counts";
    ASSERT_EQ(b.post(replay::encode(games().good))->status, 201);
    ASSERT_EQ(b.post(replay::encode(games().better))->status, 201);
    const json board = b.board();
    // Both entries were sent moments ago, so each of the three periods has to list both of them.
    for (const char* period : {"today", "week", "allTime"}) {
        SCOPED_TRACE(period);
        ASSERT_EQ(board[period].size(), 2u);
        EXPECT_GE(board[period][0]["count"], board[period][1]["count"]);
    }
    // Markup in a name is kept as the letters typed: the page shows text.
    bool markupKept = false;
    for (const json& e : board["allTime"]) markupKept |= e["name"] == "<i>B</i>&";
    EXPECT_TRUE(markupKept) << board.dump();
}

// One bad submission and the answer it must get. The bytes come from a function, so they are built
// when the case is run. A null error means that just the status is checked, for a case where the
// exact word does not matter.
struct BadCase {
    const char* what;
    std::function<std::string()> bytes;
    int status;
    const char* error;
};

TEST_F(BoardServer, EveryForgeryIsRefusedWithAClearAnswerAndNothingIsKept) {
    // Turns a small change into a whole submission: copy the good replay, apply the edit, encode
    // it again. The result is still a readable replay, so the refusal has to come from what it
    // says and not from broken bytes. That is why these cases expect 422, while bytes that cannot
    // be read as a replay expect 400.
    const auto edited = [](std::function<void(replay::Replay&)> edit) {
        return [edit] {
            replay::Replay r = games().good;
            edit(r);
            return replay::encode(r);
        };
    };
    const std::vector<BadCase> cases = {
        {"a header that claims more planes", edited([](replay::Replay& r) { r.count += 5; }), 422, nullptr},
        {"a key taken out", edited([](replay::Replay& r) {
             r.keys.erase(r.keys.begin() + std::ptrdiff_t(r.keys.size() / 2));
         }),
         422, "mismatch"},
        {"another version of the game", edited([](replay::Replay& r) { r.gameVersion = "0.9"; }), 422,
         "other_version"},
        {"a run of two games", [] { return replay::encode(games().second); }, 422, "more_than_one_game"},
        {"cut short", [] {
             // Half of the encoded bytes begin like a real replay and then stop, so reading gets
             // started and must notice the missing end.
             const std::string b = replay::encode(games().good);
             return b.substr(0, b.size() / 2);
         },
         400, "not_a_replay"},
        {"gigantic", [] { return std::string(300 * 1024, 'x'); }, 413, "too_large"},
        {"not a replay", [] { return std::string("<html><script>alert(1)</script></html>"); }, 400, "not_a_replay"},
        {"empty", [] { return std::string(); }, 400, "not_a_replay"},
        {"a control character in the name", [] {
             // The unnamed game is used for the bad names because no name was typed in it. With
             // the good game, a changed name would also disagree with the typed one, and the
             // answer could be mismatch instead of bad_name.
             replay::Replay r = games().unnamed;
             r.name = "A\x1b[2JB";
             return replay::encode(r);
         },
         422, "bad_name"},
        {"a name longer than the game allows", [] {
             replay::Replay r = games().unnamed;
             r.name = "ABCDEFGHIJKLMNOP";
             return replay::encode(r);
         },
         422, "bad_name"},
        {"a name other than the one typed", edited([](replay::Replay& r) { r.name = "Eve"; }), 422, "mismatch"},
    };
    Config config;
    // Zero lifts the rate limit. Without that, the eleven cases sent one after another from the
    // same address would soon be answered 429.
    config.submissionsPerMinute = 0;
    RunningBoard b(setting, config);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = b.post(c.bytes());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        const json answer = json::parse(r->body);
        if (c.error) {
            EXPECT_EQ(answer["error"], std::string(c.error)) << r->body;
        }
        // Each refusal carries a sentence for people beside the code for programs.
        // get<std::string> throws if the message is absent or is not a string, which fails the
        // test as well.
        EXPECT_FALSE(answer["message"].get<std::string>().empty());
    }
    EXPECT_TRUE(b.storage->best(0, 100).empty()) << "nothing refused is kept";
    // The unnamed game itself is good and kept with its header's name.
    EXPECT_EQ(b.post(replay::encode(games().unnamed))->status, 201);
}

// Bytes flipped all through a good replay: every answer is a clear JSON
// answer, and whatever is kept still has the count the game shot.
TEST_F(BoardServer, AReplayDamagedAnywhereIsAnsweredAndNeverKeptWithAnotherCount) {
    Config config;
    config.submissionsPerMinute = 0;
    RunningBoard b(setting, config);
    const std::string good = replay::encode(games().good);
    // Spreads about sixty damaged copies over the replay, whatever its length: 3000 bytes give a
    // step of 50 and 60 submissions. The lower bound of 1 matters for a replay under 60 bytes,
    // where the division gives 0 and the loop would never advance.
    const std::size_t step = std::max<std::size_t>(1, good.size() / 60);
    for (std::size_t at = 0; at < good.size(); at += step) {
        SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(good.size()));
        std::string bytes = good;
        // Flips a single bit, and a different one from place to place: with a step of 50, byte 0
        // loses or gains bit 0, byte 50 bit 2 and byte 100 bit 4.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
        auto r = b.post(bytes);
        ASSERT_TRUE(r) << "the server stopped answering";
        // A damaged replay may still be accepted if the flipped bit does not alter the game. The
        // count check after the loop covers those: whatever was kept must show the count of the
        // undamaged game.
        EXPECT_TRUE(r->status == 201 || r->status == 200 || r->status == 400 || r->status == 422) << r->body;
        EXPECT_TRUE(json::accept(r->body)) << r->body;
    }
    for (const Entry& e : b.storage->best(0, 1000)) EXPECT_EQ(e.count, games().good.count) << e.hash;
}

TEST_F(BoardServer, AFloodFromOneAddressIsAnswered429WithRetryAfter) {
    Config config;
    // Six a minute refills one submission every ten seconds, and the burst allows two at once. The
    // two junk posts use up the burst, so the third is refused unless ten seconds have passed in
    // between.
    config.submissionsPerMinute = 6;
    config.burst = 2;
    // The replay is made first: on a slow build (the sanitizers') making it
    // takes long enough for the bucket to fill again.
    const std::string good = replay::encode(games().good);
    RunningBoard b(setting, config);
    EXPECT_EQ(b.post("junk")->status, 400);
    EXPECT_EQ(b.post("junk")->status, 400);
    // The third submission is a replay that would otherwise be kept. The empty storage afterwards
    // shows that the limit is applied before anything is stored, and that junk counts toward it
    // too.
    auto r = b.post(good);
    EXPECT_EQ(r->status, 429);
    EXPECT_GE(std::stoi(r->get_header_value("Retry-After")), 1);
    EXPECT_TRUE(b.storage->best(0, 100).empty());
}

TEST_F(BoardServer, BehindItsProxyEachPlayerHasALimitOfTheirOwnAndAForgedAddressNone) {
    Config config;
    config.submissionsPerMinute = 6;
    config.burst = 2;
    // Junk is enough here, because just two outcomes matter: 400 means that the submission got
    // past the limit and was read, 429 that it was held back.
    const auto from = [](RunningBoard& b, const std::string& forwarded) {
        return b.client->Post("/api/replays", {{"X-Forwarded-For", forwarded}}, "junk", "application/octet-stream")
            ->status;
    };
    {
        // The test's client connects from this address, so the board takes it for the proxy and
        // reads the player's address from the header.
        config.trustedProxy = "127.0.0.1";
        RunningBoard b(setting, config);
        EXPECT_EQ(from(b, "203.0.113.1"), 400);
        EXPECT_EQ(from(b, "203.0.113.1"), 400);
        EXPECT_EQ(from(b, "203.0.113.1"), 429) << "the third submission in a row from one player";
        EXPECT_EQ(from(b, "203.0.113.2"), 400) << "another player behind the same proxy is held back too";
        // The proxy adds the address it saw last; what comes before it is
        // whatever the player sent.
        EXPECT_EQ(from(b, "198.51.100.7, 203.0.113.1"), 429) << "a made-up first address escapes the limit";
    }
    {
        // With no proxy named, the header is ignored and all three requests count for the
        // connecting address. The burst of two is spent by the first two, whatever they claim. A
        // new board is started so that the limits used up above do not carry over.
        config.trustedProxy.clear();
        RunningBoard b(setting, config);
        EXPECT_EQ(from(b, "203.0.113.1"), 400);
        EXPECT_EQ(from(b, "203.0.113.2"), 400);
        EXPECT_EQ(from(b, "203.0.113.3"), 429) << "without a proxy, a forged header escapes the limit";
    }
}

TEST_F(BoardServer, ReplaysBeyondThoseItPlaysAtOnceAreAnsweredBusyAndNothingIsKept) {
    Config config;
    // One replay is played at a time and a second does not wait for its turn, so the refusal comes
    // at once instead of after the long run.
    config.verifications = 1;
    config.verifyWaitSeconds = 0;
    // An hour in microseconds is 3,600,000,000, more than a 32-bit int can hold. The LL on the
    // first factor makes the whole product 64 bits wide.
    config.maxWorkTimeMicros = 60LL * 60 * 1'000'000;
    // A run of many games takes the board a while to play through before it
    // refuses it as more than one game: long enough to send another beside it.
    const std::string slow = replay::encode(test::recordGame({13, 0, 0, 0}, 37, "", 999, 10));
    const std::string good = replay::encode(games().good);
    RunningBoard b(setting, config);
    // The long submission needs a client of its own, since this thread goes on using b.client
    // while that one waits for its answer. Its read timeout is long because the answer comes after
    // the games have been played through.
    httplib::Client other("127.0.0.1", b.server->port());
    other.set_read_timeout(std::chrono::minutes(5));
    std::atomic<int> slowStatus{0};
    std::thread sender([&] { slowStatus = other.Post("/api/replays", slow, "application/octet-stream")->status; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sending the good replay too early would let it take the one place itself, so the test polls
    // until the board reports a replay being played. A slowStatus other than 0 means that the long
    // run has already been answered and the chance is gone.
    while (b.client->Get("/metrics")->body.find("board_verifications_running 1\n") == std::string::npos) {
        ASSERT_EQ(slowStatus.load(), 0) << "the board played the long run before a second replay could be sent";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the board never started playing the long run";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto busy = b.post(good);
    const int busyStatus = busy->status;
    const std::string busyBody = busy->body, retry = busy->get_header_value("Retry-After");
    sender.join();
    EXPECT_EQ(slowStatus.load(), 422);
    EXPECT_EQ(busyStatus, 503) << busyBody;
    EXPECT_EQ(json::parse(busyBody)["error"], "busy");
    EXPECT_FALSE(retry.empty());
    EXPECT_TRUE(b.storage->best(0, 100).empty());
    // The same replay that was refused as busy is now accepted as new, so the refusal left no
    // trace and the place was given back after the long run.
    EXPECT_EQ(b.post(good)->status, 201) << "once the board is free again";
    EXPECT_NE(b.client->Get("/metrics")->body.find("board_verifications_running 0\n"), std::string::npos);
}

TEST_F(BoardServer, ASecondBoardCannotTakeThePortOfARunningOne) {
    RunningBoard first(setting);
    // The second board gets a database of its own, so the port is the one thing the two have in
    // common and the one reason for bind to fail.
    auto storage = openStorage("sqlite:" + (dir.path() / "second.sqlite").string());
    Config config;
    config.port = first.server->port();
    config.log = false;
    Server second(config, *storage);
    // On Linux, sockets that both ask for SO_REUSEPORT can listen on one port, and the kernel then
    // divides the connections between them. The bind has to fail instead, so that a second board
    // started by mistake is noticed.
    EXPECT_FALSE(second.bind()) << "two boards share port " << config.port << ", each answering half the requests";
}

// A stop that comes as the board starts (a SIGTERM just after it listens)
// must end it, whether the serving has begun or not: before, httplib did
// nothing with a stop until its loop ran, and the board served on, and the
// test that waited for it hung. Each case runs the board in a thread and
// gives it a deadline; a board still serving after it is stopped again,
// for the test to end, and the case fails.
TEST_F(BoardServer, AStopAsTheBoardStartsEndsIt) {
    auto storage = openStorage(setting);
    struct Case {
        const char* when;
        bool stopFirst;
        int times;
    };
    for (const Case& c : {Case{"stopped before it serves", true, 1}, Case{"stopped as it begins to serve", false, 200}}) {
        SCOPED_TRACE(c.when);
        for (int i = 0; i < c.times; ++i) {
            Config config;
            config.port = 0;
            config.log = false;
            Server server(config, *storage);
            ASSERT_TRUE(server.bind());
            std::atomic<bool> ended{false};
            if (c.stopFirst) server.stop();
            std::thread serving([&] {
                server.run();
                ended = true;
            });
            if (!c.stopFirst) server.stop();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!ended && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const bool endedInTime = ended;
            EXPECT_TRUE(endedInTime) << "the board on port " << server.port() << " still serves 10 s after it was "
                                     << c.when << " (try " << i + 1 << ")";
            while (!ended) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            serving.join();
            if (!endedInTime) break;
        }
    }
}

// Unpacks one complete gzip stream in a single call. The output is limited to 1 MiB; a longer body
// does not reach the end of the stream and gives the error text. Neither error text is valid JSON,
// so a failure shows up as a mismatch when the caller parses the result.
std::string gunzip(const std::string& bytes) {
    z_stream z{};
    // A window of 15 bits is zlib's largest, and adding 16 makes it accept the gzip wrapper alone,
    // so a bare zlib stream fails.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "(zlib cannot start)";
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : "(not a whole gzip stream)";
}

TEST_F(BoardServer, ABrowsersBoardComesGzippedOnceMadeAndOtherAnswersPlain) {
    RunningBoard b(setting);
    ASSERT_EQ(b.post(replay::encode(games().good))->status, 201);
    ASSERT_EQ(b.post(replay::encode(games().better))->status, 201);
    b.board();  // a fresh board, made after both
    httplib::Client raw("127.0.0.1", b.server->port());
    // The client would otherwise unpack the body by itself, and the test could not see what was
    // really sent.
    raw.set_decompress(false);
    const auto get = [&](const std::string& accept) {
        httplib::Headers h;
        if (!accept.empty()) h.emplace("Accept-Encoding", accept);
        return raw.Get("/api/board", h);
    };
    auto plain = get("");
    ASSERT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    const json board = json::parse(plain->body);
    ASSERT_EQ(board["allTime"].size(), 2u);
    // The second header prefers br, yet gzip is still expected: it is accepted at a lower weight,
    // and a weight above 0 is enough.
    for (const std::string accept : {"gzip, deflate, br", "br;q=1, gzip;q=0.5"}) {
        auto zipped = get(accept);
        EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip") << accept;
        // Vary tells caches to keep the packed and the plain answer apart, so that a client
        // without gzip is not handed the packed one.
        EXPECT_NE(zipped->get_header_value("Vary").find("Accept-Encoding"), std::string::npos) << accept;
        EXPECT_LT(zipped->body.size(), plain->body.size()) << accept;
        // Parsing with exceptions off turns bad input into a discarded value, which differs from
        // the board, so the failure is reported with the header that caused it.
        EXPECT_EQ(json::parse(gunzip(zipped->body), nullptr, false), board) << accept;
    }
    // A weight of 0 means not acceptable in HTTP, so a mere search for the word gzip in the header
    // would give the wrong answer here.
    EXPECT_EQ(get("gzip;q=0, br")->get_header_value("Content-Encoding"), "")
        << "a browser that refuses gzip is sent it";
    // Small answers are not worth compressing for each request.
    auto refused = raw.Post("/api/replays", {{"Accept-Encoding", "gzip, deflate, br"}}, "junk",
                            "application/octet-stream");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(json::parse(refused->body)["error"], "not_a_replay");
}

// What a client asks of an answer's form changes nothing of what a refusal
// says: a Range is answered with the whole, and a replay sent as a form
// (curl's default type) is told how to send it.
TEST_F(BoardServer, ARefusalIsWholeJsonWhateverTheRequestAsksOfItsForm) {
    RunningBoard b(setting);
    // Asks for the first four bytes. If it were honoured, the client would get a fragment of the
    // JSON that cannot be parsed.
    const httplib::Headers range{{"Range", "bytes=0-3"}};
    // The requests are sent while this array is being filled, in the order written, and the loop
    // afterwards just looks at the results. The form's 9000 letters are more than the 8192 bytes
    // httplib takes in a form by default, so even a form of that size must get the board's own
    // explanation.
    const struct {
        const char* what;
        httplib::Result result;
        const char* error;
    } cases[] = {
        {"a missing replay", b.client->Get("/api/replays/" + std::string(64, '0'), range), "not_found"},
        {"no such path", b.client->Get("/nothing/here", range), "not_found"},
        {"junk sent", b.client->Post("/api/replays", range, "junk", "application/octet-stream"), "not_a_replay"},
        {"too large", b.client->Post("/api/replays", range, std::string(300 * 1024, 'x'), "application/octet-stream"),
         "too_large"},
        {"a form", b.client->Post("/api/replays", std::string(9000, 'x'), "application/x-www-form-urlencoded"),
         "sent_as_form"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.result) << c.what;
        const json j = json::parse(c.result->body, nullptr, false);
        // The object check has to come first, because value() throws on anything else, including
        // the discarded value that a failed parse gives.
        EXPECT_TRUE(j.is_object() && j.value("error", "") == c.error)
            << c.what << ": answered " << c.result->status << " " << c.result->body;
        EXPECT_EQ(c.result->get_header_value("Content-Range"), "") << c.what;
    }
}

// Covers the rules that are easy to miss: case does not matter, spaces around the weight are
// allowed, and 0.000 refuses as 0 does. A star stands for codings not named, so an explicit
// gzip;q=0 wins over it even when the star comes first. The similar name x-gzip does not count as
// gzip.
TEST(BoardCoding, AcceptEncodingIsReadAsBrowsersWriteIt) {
    const struct {
        const char* header;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br", true}, {"br", false},          {"", false},        {"GZip", true},
        {"gzip;q=0", false},         {"gzip; q=0.000", false}, {"gzip;q=0.5", true}, {"*", true},
        {"*, gzip;q=0", false},      {"*;q=0", false},        {"x-gzip", false},  {"deflate,gzip", true},
    };
    for (const auto& c : cases) EXPECT_EQ(acceptsCoding(c.header, "gzip"), c.gzip) << "Accept-Encoding: " << c.header;
}

TEST_F(BoardServer, ThePagesOriginIsAllowedAndTheMetricsCountWhatHappened) {
    Config config;
    config.allowedOrigin = "https://play.example";
    RunningBoard b(setting, config);
    // This is the question a browser asks before it posts from another origin. The answer needs no
    // body, and without the allowed origin in it the browser would not send the replay.
    auto pre = b.client->Options("/api/replays", {{"Origin", "https://play.example"}});
    EXPECT_EQ(pre->status, 204);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    auto bad = b.post("junk");
    EXPECT_EQ(bad->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    // Named twice, a browser refuses the answer and the page cannot say why.
    EXPECT_EQ(bad->get_header_value_count("Access-Control-Allow-Origin"), 1u);
    EXPECT_EQ(bad->get_header_value_count("Vary"), 1u);
    EXPECT_EQ(b.client->Get("/healthz")->status, 200);
    // A request is counted once its answer is sent, which the client may
    // see first: on a busy machine the count comes a moment later.
    std::string metrics;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the count appears or ten seconds pass. The condition stops at its first false
    // part, so no sleep follows a hit. sleep_for returns nothing, and the comma with true after it
    // gives the loop a value to go on with.
    do {
        metrics = b.client->Get("/metrics")->body;
    } while (metrics.find("board_requests_total{route=\"submit\",status=\"400\"} 1") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline &&
             (std::this_thread::sleep_for(std::chrono::milliseconds(10)), true));
    // Checked once more after the loop, since the loop also ends when time runs out. One junk post
    // was made, so the submit, outcome and timing counts are each 1.
    EXPECT_NE(metrics.find("board_requests_total{route=\"submit\",status=\"400\"} 1"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("board_verifications_total{outcome=\"not_a_replay\"} 1"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("board_verification_seconds_count 1"), std::string::npos) << metrics;
}

TEST_F(BoardServer, OnlyTheModeratorsTokenRemovesAnEntry) {
    Config config;
    config.moderatorToken = "s3cret-token";
    RunningBoard b(setting, config);
    auto kept = b.post(replay::encode(games().good));
    ASSERT_EQ(kept->status, 201);
    const std::string path = "/api/replays/" + json::parse(kept->body)["entry"]["hash"].get<std::string>();
    EXPECT_EQ(b.client->Delete(path)->status, 403);
    // The wrong token has the right length and differs in its last letter alone, so a comparison
    // that looked at the length or the beginning would let it through.
    EXPECT_EQ(b.client->Delete(path, {{"Authorization", "Bearer s3cret-tokeX"}})->status, 403);
    EXPECT_EQ(b.client->Get(path)->status, 200) << "a wrong token removes nothing";
    EXPECT_EQ(b.client->Delete(path, {{"Authorization", "Bearer s3cret-token"}})->status, 200);
    EXPECT_EQ(b.client->Get(path)->status, 404);
    EXPECT_TRUE(b.board()["allTime"].empty());

    // Spaces and the line end around the token are dropped, so a file written with an editor or
    // echo works. A file with nothing else in it throws, instead of giving an empty token to
    // compare against.
    test::writeFile(dir.path() / "token", "  s3cret-token \n");
    EXPECT_EQ(readToken((dir.path() / "token").string()), "s3cret-token");
    test::writeFile(dir.path() / "empty", "\n");
    EXPECT_THROW(readToken((dir.path() / "empty").string()), std::runtime_error);
}

TEST(BoardOnPostgres, ADatabaseThatGoesAwayGives503AndTheBoardRecovers) {
    // The database is declared before the board and so destroyed after it, which keeps it in place
    // while the board shuts down.
    test::PostgresServer postgres;
    RunningBoard b(postgres.setting());
    ASSERT_EQ(b.post(replay::encode(games().good))->status, 201);
    // The board itself keeps running through the outage. The replay sent meanwhile gets 503 with a
    // time to retry, and the health check reports the failure too.
    postgres.stop();
    auto down = b.post(replay::encode(games().better));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503) << down->body;
    EXPECT_FALSE(down->get_header_value("Retry-After").empty());
    EXPECT_EQ(b.client->Get("/healthz")->status, 503);
    postgres.start();
    // The replay refused during the outage is sent again and must be new, which gives 201; a 200
    // would mean that it had been kept after all. The board has to reach the database again
    // without being restarted.
    auto up = b.post(replay::encode(games().better));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 201) << up->body;
    EXPECT_EQ(b.client->Get("/healthz")->status, 200);
    // Two entries show that the first one, acknowledged before the database was stopped without a
    // clean shutdown, is still there.
    EXPECT_EQ(b.board()["allTime"].size(), 2u);
}

}  // namespace
}  // namespace vk::board
