// The hall of fame's request handler over a real socket: the board's own
// server (cpp-httplib) on a loopback port, its storage an SQLite database
// in memory, started once for the process and stopped at its end. An input
// that begins as a replay file does ("VKRP") is posted as a submission
// whole, and again sealed (its length and checksum made right); any other
// input's first byte picks what its other bytes become:
// raw bytes of a request (the HTTP parser), the body of a submission as it
// is or with its length and checksum made right, or the query, hash or
// headers of the board, a replay's fetch, a removal or a preflight.
//
// What must hold for every input:
// - the server answers, and closes a connection whose client has sent all
//   it will, within kAnswerSeconds;
// - an /api answer is never 500, and one of 4xx or 5xx is JSON with an
//   "error" field;
// - nothing is kept that the game's own verification would not keep with
//   that count: an accepted submission is played again here and its name,
//   count and hash compared with the answer; a refused one is not kept; a
//   fetched replay is the one its hash names; everything the board lists
//   is an accepted entry with its count;
// - removing takes the moderator's token, and an accepted entry is never
//   lost but by a removal;
// - /healthz answers afterwards.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "board/board.h"
#include "console/cp437.h"
#include "fuzz/sealed.h"
#include "replay/format.h"
#include "replay/verify.h"

namespace {

using nlohmann::json;
using vk::replay::Verdict;

// Far beyond what the slowest submission takes under the sanitizers (a
// replay played to the server's limit of three minutes of the machine's
// time, twice: by the server and again here).
constexpr int kAnswerSeconds = 30;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "fuzz_board: " << what << "\n";
    std::abort();
}

std::string sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) fail("SHA-256 failed");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[digest[i] / 16];
        hex += digits[digest[i] % 16];
    }
    return hex;
}

bool isHash(std::string_view s) {
    if (s.size() != 64) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Every byte but letters and digits as %XX: a well-formed path or query
// whatever the input holds.
std::string percentEncoded(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out += c;
        } else {
            static constexpr char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[b / 16];
            out += digits[b % 16];
        }
    }
    return out;
}

// The input's bytes as a header's value: printable ASCII only, and at most
// 1000 of them (cpp-httplib refuses a header line beyond 8 KB).
std::string headerValue(std::string_view bytes) {
    std::string out;
    for (const char c : bytes.substr(0, 1000)) out += static_cast<char>(32 + static_cast<unsigned char>(c) % 95);
    return out;
}

// What an accepted entry showed: the count and the name (UTF-8) the
// server answered with.
struct Accepted {
    int count = 0;
    std::string name;
};

class Board {
public:
    Board() : storage_(vk::board::openStorage("sqlite::memory:")) {
        std::random_device random;
        for (int i = 0; i < 32; ++i) token_ += "0123456789abcdef"[random() % 16];
        config_.port = 0;
        config_.log = false;
        config_.submissionsPerMinute = 0;
        config_.threads = 4;
        config_.moderatorToken = token_;
        server_ = std::make_unique<vk::board::Server>(config_, *storage_);
        if (!server_->bind()) fail("the board cannot bind a loopback port");
        thread_ = std::thread([this] { server_->run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_connection_timeout(kAnswerSeconds);
        client_->set_read_timeout(kAnswerSeconds);
        client_->set_write_timeout(kAnswerSeconds);
        client_->set_tcp_nodelay(true);
        // The first answer also says the server's loop runs, so that stop()
        // at the end has a loop to end.
        healthy("at the start");
    }
    // The server's loop ends and its pool's threads are joined (the client
    // keeps no connection open that a worker would wait on): nothing is
    // left running for the leak check at exit. Each request has its own
    // connection: kept alive, cpp-httplib's client waited 30 ms or more on
    // each answer here.
    ~Board() {
        client_.reset();
        server_->stop();
        thread_.join();
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    void run(std::string_view in) {
        if (in.substr(0, 4) == "VKRP") {
            submit(in);
            // And with its length and checksum made right, so that what the
            // fuzzer changed in a replay's parts reaches its playing.
            if (const std::string s = vk::fuzz::sealed(in); s != in) submit(s);
        } else if (!in.empty()) {
            const std::string_view rest = in.substr(1);
            switch (static_cast<unsigned char>(in[0]) % 7) {
                case 0: raw(rest); break;
                case 1: submit(rest); break;
                case 2: submit(vk::fuzz::sealed(rest)); break;
                case 3: board(rest); break;
                case 4: fetch(rest); break;
                case 5: remove(rest); break;
                case 6: preflight(rest); break;
            }
        }
        healthy("after the input");
    }

private:
    // An /api answer: there, never 500, and a refusal in JSON with its
    // word for programs.
    httplib::Response api(const httplib::Result& r, const std::string& request) {
        if (!r) fail(request + ": no answer (" + httplib::to_string(r.error()) + ")");
        if (r->status == 500) fail(request + ": answered 500: " + r->body);
        if (r->status >= 400) {
            const json j = json::parse(r->body, nullptr, false);
            if (!j.is_object() || !j.contains("error") || !j["error"].is_string())
                fail(request + ": answered " + std::to_string(r->status) + " without a JSON error: " + r->body);
        }
        return *r;
    }

    void healthy(const std::string& when) {
        const httplib::Result r = client_->Get("/healthz");
        if (!r) fail("/healthz " + when + ": no answer (" + httplib::to_string(r.error()) + ")");
        if (r->status != 200 || json::parse(r->body, nullptr, false) != json{{"status", "ok"}})
            fail("/healthz " + when + ": " + std::to_string(r->status) + " " + r->body);
    }

    // The replay played here as the board should have: kept only when it
    // matched, is one game of this version, shot what it claims and has a
    // name the game allows.
    Verdict playedHere(std::string_view bytes, const std::string& what) {
        const Verdict v = vk::replay::verify(bytes, vk::replay::Limits{config_.maxWorkTimeMicros});
        if (v.status != Verdict::Status::Matched) fail(what + ": kept a replay that does not verify: " + v.message);
        if (v.games != 1) fail(what + ": kept a run of " + std::to_string(v.games) + " games");
        if (v.gameVersion != VK_VERSION) fail(what + ": kept a replay of version " + v.gameVersion);
        if (v.count != v.claimedCount) fail(what + ": kept a replay whose header claims another count");
        if (!v.nameSaved.empty() && v.nameSaved != v.name) fail(what + ": kept a name other than the one typed");
        if (v.name.size() > 10) fail(what + ": kept a name of " + std::to_string(v.name.size()) + " characters");
        for (const char c : v.name)
            if (static_cast<unsigned char>(c) < 32 || c == 127) fail(what + ": kept a name with a control character");
        return v;
    }

    void submit(std::string_view body) {
        const std::string request = "POST /api/replays (" + std::to_string(body.size()) + " bytes)";
        const httplib::Response r = api(client_->Post("/api/replays", body.data(), body.size(),
                                                       "application/octet-stream"),
                                         request);
        const std::string hash = sha256(body);
        if (r.status == 200 || r.status == 201) {
            const Verdict v = playedHere(body, request);
            const json a = json::parse(r.body, nullptr, false);
            if (!a.is_object() || !a.contains("entry") || !a["entry"].is_object())
                fail(request + ": accepted without an entry: " + r.body);
            const json& e = a["entry"];
            if (e.value("count", -1) != v.count)
                fail(request + ": answered count " + e.value("count", json()).dump() + ", the game shot " +
                     std::to_string(v.count));
            if (e.value("name", json()) != vk::utf8FromCp437(v.name))
                fail(request + ": answered name " + e.value("name", json()).dump() + ", the replay's is \"" +
                     vk::utf8FromCp437(v.name) + "\"");
            if (e.value("hash", "") != hash) fail(request + ": answered hash " + e.value("hash", "") + ", not " + hash);
            if (e.value("gameVersion", "") != VK_VERSION) fail(request + ": answered another version");
            if (a.value("new", json()) != (r.status == 201)) fail(request + ": \"new\" is not the status's");
            if (!a.contains("place") || !a["place"].is_number_integer() || a["place"].get<long>() < 1)
                fail(request + ": no place: " + r.body);
            accepted_[hash] = Accepted{v.count, vk::utf8FromCp437(v.name)};
            return;
        }
        if (r.status != 400 && r.status != 413 && r.status != 422)
            fail(request + ": answered " + std::to_string(r.status) + ", neither kept nor refused");
        if (accepted_.count(hash)) fail(request + ": refused a replay it had accepted: " + r.body);
        const httplib::Response kept = api(client_->Get("/api/replays/" + hash), "GET after a refusal");
        if (kept.status != 404) fail(request + ": refused (" + r.body + ") but kept: " + std::to_string(kept.status));
    }

    // Everything listed is an entry accepted here with its count and name,
    // or one the raw requests made the server keep: that one's replay is
    // fetched and played.
    void board(std::string_view query) {
        const httplib::Response r = api(client_->Get("/api/board?q=" + percentEncoded(query)), "GET /api/board");
        // cpp-httplib takes a request line of at most 8 KB.
        if (r.status == 414) return;
        if (r.status != 200) fail("GET /api/board: " + std::to_string(r.status));
        const json b = json::parse(r.body, nullptr, false);
        for (const char* period : {"today", "week", "allTime"}) {
            if (!b.contains(period) || !b[period].is_array() || b[period].size() > 100)
                fail(std::string("GET /api/board: no list for ") + period + ": " + r.body);
            int previous = std::numeric_limits<int>::max();
            for (const json& e : b[period]) {
                const int count = e.value("count", -1);
                if (count > previous) fail(std::string("GET /api/board: ") + period + " is not best first");
                previous = count;
                const std::string hash = e.value("hash", "");
                if (!accepted_.count(hash)) {
                    const httplib::Response replay =
                        api(client_->Get("/api/replays/" + hash), "GET a listed replay");
                    if (replay.status != 200) fail("GET /api/board lists " + hash + ", whose replay is not kept");
                    const Verdict v = playedHere(replay.body, "GET /api/board");
                    accepted_[hash] = Accepted{v.count, vk::utf8FromCp437(v.name)};
                }
                const Accepted& a = accepted_[hash];
                if (count != a.count || e.value("name", json()) != a.name)
                    fail("GET /api/board: " + e.dump() + " was accepted with count " + std::to_string(a.count) +
                         " and name \"" + a.name + "\"");
            }
        }
    }

    // A hash of an accepted entry when the first byte says so and there is
    // one, the input itself when it is 64 characters, or else its SHA-256.
    std::string hashFrom(std::string_view in) {
        if (!in.empty() && static_cast<unsigned char>(in[0]) < 128 && !accepted_.empty()) {
            auto it = accepted_.begin();
            std::advance(it, static_cast<unsigned char>(in[0]) % accepted_.size());
            return it->first;
        }
        if (in.size() == 64) return std::string(in);
        return sha256(in);
    }

    void fetch(std::string_view in) {
        const std::string hash = hashFrom(in);
        const std::string request = "GET /api/replays/" + percentEncoded(hash);
        const httplib::Response r = api(client_->Get(request.substr(4)), request);
        if (r.status == 200) {
            if (!isHash(hash)) fail(request + ": answered 200 to a path that is no hash");
            if (sha256(r.body) != hash) fail(request + ": answered a replay whose hash is " + sha256(r.body));
        } else if (r.status == 404) {
            if (accepted_.count(hash)) fail(request + ": an accepted entry's replay is lost");
        } else {
            fail(request + ": answered " + std::to_string(r.status));
        }
    }

    void remove(std::string_view in) {
        const bool moderator = !in.empty() && (static_cast<unsigned char>(in[0]) & 1);
        const std::string hash = hashFrom(in.empty() ? in : in.substr(1));
        const std::string request = "DELETE /api/replays/" + percentEncoded(hash);
        const std::string given = moderator ? token_ : headerValue(in);
        const httplib::Response r =
            api(client_->Delete(request.substr(7), {{"Authorization", "Bearer " + given}}), request);
        if (!isHash(hash)) {
            if (r.status != 404) fail(request + ": answered " + std::to_string(r.status) + " to a path that is no hash");
        } else if (!moderator) {
            if (r.status != 403) fail(request + ": answered " + std::to_string(r.status) + " without the token");
        } else if (r.status == 200) {
            accepted_.erase(hash);
        } else if (r.status == 404) {
            if (accepted_.count(hash)) fail(request + ": an accepted entry cannot be found to remove");
        } else {
            fail(request + ": answered " + std::to_string(r.status) + " with the token");
        }
    }

    void preflight(std::string_view origin) {
        const httplib::Response r =
            api(client_->Options("/api/replays", {{"Origin", headerValue(origin)},
                                                  {"Access-Control-Request-Method", "POST"}}),
                "OPTIONS /api/replays");
        if (r.status != 204) fail("OPTIONS /api/replays: answered " + std::to_string(r.status));
    }

    // The first answer on a raw connection, past any "100 Continue".
    struct FirstAnswer {
        bool complete = false;
        int status = 0;
        std::string_view headers, body;
    };
    static FirstAnswer firstAnswer(std::string_view request, std::string_view answer) {
        FirstAnswer a;
        for (;;) {
            const std::size_t end = answer.find("\r\n\r\n");
            if (end == std::string_view::npos) return a;
            if (answer.substr(0, 9) != "HTTP/1.1 " || end < 12)
                fail("raw request: the answer is no HTTP answer: " + std::string(answer.substr(0, 80)));
            const int status = std::atoi(std::string(answer.substr(9, 3)).c_str());
            a.headers = answer.substr(0, end);
            answer.remove_prefix(end + 4);
            if (status != 100) {
                a.status = status;
                break;
            }
        }
        // A HEAD is answered without a body.
        std::size_t length = 0;
        if (const std::size_t at = a.headers.find("\r\nContent-Length: "); at != std::string_view::npos)
            length = std::strtoul(std::string(a.headers.substr(at + 18, 12)).c_str(), nullptr, 10);
        if (request.substr(0, 5) == "HEAD ") length = 0;
        a.body = answer.substr(0, length);
        a.complete = a.body.size() == length;
        return a;
    }

    // The bytes on a connection of their own, written whole. The connection
    // is shut for writing once the first answer is in, or when none has
    // begun for kQuietMillis (the request is not whole): the server then
    // answers what it read and closes. It must not wait for more than that:
    // cpp-httplib 0.11 answers nothing once it sees the client's end, and
    // drops the rest of an answer it is writing. The first answer is checked;
    // every answer's status is counted by the server's metrics, where no 500
    // may appear.
    void raw(std::string_view bytes) {
        constexpr int kQuietMillis = 20;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) fail("socket failed");
        timeval timeout{kAnswerSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            fail("cannot connect to the board");
        // The server may answer and close before it has read everything
        // (a body beyond its limit): then the rest is not sent.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        std::string answer;
        bool shut = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
        for (;;) {
            const FirstAnswer first = firstAnswer(bytes, answer);
            if (!shut && first.complete) {
                ::shutdown(fd, SHUT_WR);
                shut = true;
            }
            // Only a "100 Continue" so far: the server waits for the body.
            const bool waiting = !shut && first.status == 0;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd, POLLIN, 0};
            const int ready =
                ::poll(&p, 1, int(waiting ? std::min<long>(kQuietMillis, left) : std::max<long>(left, 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0 && waiting && left > 0) {
                ::shutdown(fd, SHUT_WR);
                shut = true;
                continue;
            }
            if (ready <= 0)
                fail("raw request: the server did not close the connection within " +
                     std::to_string(kAnswerSeconds) + " s; it answered " + std::to_string(answer.size()) +
                     " bytes: " + answer.substr(0, 200));
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) answer.append(buffer, std::size_t(n));
            if (n == 0 || (n < 0 && errno == ECONNRESET)) break;
        }
        ::close(fd);
        checkFirstAnswer(bytes, answer);
        const httplib::Result m = client_->Get("/metrics");
        if (!m || m->status != 200) fail("GET /metrics after a raw request: no answer");
        if (m->body.find("status=\"500\"") != std::string::npos)
            fail("raw request: one of its answers was 500:\n" + m->body);
    }

    // Its status, and a refusal's body is JSON with an "error" field, whole
    // whatever Range the request asked for.
    static void checkFirstAnswer(std::string_view request, std::string_view answer) {
        const FirstAnswer a = firstAnswer(request, answer);
        if (a.status == 500) fail("raw request: answered 500: " + std::string(answer.substr(0, 400)));
        if (!a.complete || a.status < 400 || request.substr(0, 5) == "HEAD ") return;
        const json j = json::parse(a.body, nullptr, false);
        if (!j.is_object() || !j.contains("error"))
            fail("raw request: answered " + std::to_string(a.status) + " without a JSON error: " +
                 std::string(answer.substr(0, 400)));
    }

    std::unique_ptr<vk::board::Storage> storage_;
    vk::board::Config config_;
    std::string token_;
    std::unique_ptr<vk::board::Server> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
    std::map<std::string, Accepted> accepted_;
};

// A forger edits a good replay's header: the claimed count, the name, the
// games, the version. Blind byte changes hardly ever make such an edit
// (a name's length and letters change together, and a changed byte anywhere
// but the header soon stops the game matching), so three in four changes to
// a replay are made to its header, decoded and written again; the rest are
// libFuzzer's own.
std::size_t forged(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::minstd_rand random(seed);
    if (in.substr(0, 4) != "VKRP" || random() % 4 == 0) return 0;
    const vk::replay::Decoded d = vk::replay::decode(in);
    if (!d.replay) return 0;
    vk::replay::Replay r = *d.replay;
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    switch (pick(5)) {
        case 0: r.count = std::int16_t(r.count + int(pick(7)) - 3); break;
        case 1: {
            // Another name of up to 12 letters, around the game's 10 most
            // often, printable, now and then with a control character.
            r.name.resize(pick(2) ? 8 + pick(5) : pick(13));
            for (char& c : r.name) c = char(32 + pick(95));
            if (!r.name.empty() && pick(4) == 0) r.name[pick(r.name.size())] = char(pick(32));
            break;
        }
        case 2: r.games = std::uint32_t(pick(4)); break;
        case 3: r.gameVersion = pick(2) ? std::string(VK_VERSION) : r.gameVersion + char('0' + pick(10)); break;
        case 4: r.date = std::int64_t(random()); break;
    }
    const std::string out = vk::replay::encode(r);
    if (out.size() > maxSize) return 0;
    std::copy(out.begin(), out.end(), data);
    return out.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    if (const std::size_t n = forged(data, size, maxSize, seed)) return n;
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer calls in with the inputs alone: the one board of the
    // process lives here, made at the first input and stopped at exit.
    static Board board;
    board.run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
