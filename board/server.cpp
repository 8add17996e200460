// The board's HTTP side on cpp-httplib: the routes, their JSON (nlohmann),
// CORS for the page's origin, a token bucket per address on submissions,
// one JSON log line per request and the metrics.
#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <thread>

#include "board/board.h"
#include "board/gzip.h"
#include "board/metrics.h"
#include "board/rate_limiter.h"
#include "board/submission.h"
#include "console/cp437.h"

namespace vk::board {

using nlohmann::json;

namespace {

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Names go out as UTF-8: the page shows them as text, escaped, so markup
// in a name stays letters.
json entryJson(const Entry& e) {
    return json{{"hash", e.hash},
                {"name", utf8FromCp437(e.name)},
                {"count", e.count},
                {"date", e.date},
                {"gameVersion", e.gameVersion},
                {"replay", "/api/replays/" + e.hash}};
}

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// With its charset named, which also keeps httplib from compressing the
// answer again for each request: the board's answer comes compressed once.
constexpr const char* kJson = "application/json; charset=utf-8";

void sendJson(httplib::Response& res, int status, const json& j) {
    res.status = status;
    res.set_content(dump(j), kJson);
}

void sendError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
    sendJson(res, status, json{{"error", error}, {"message", message}});
}

std::string routeOf(const httplib::Request& req) {
    const std::string& p = req.path;
    if (p == "/api/replays") return "submit";
    if (p.rfind("/api/replays/", 0) == 0) return "replay";
    if (p == "/api/board") return "board";
    if (p == "/healthz") return "healthz";
    if (p == "/metrics") return "metrics";
    return "other";
}

}  // namespace

struct Server::Impl {
    Config config;
    Storage& storage;
    httplib::Server http;
    Metrics metrics;
    RateLimiter limiter;
    std::counting_semaphore<> verifySlots;
    int port = -1;
    int listenSocket = -1;
    // httplib's stop() does nothing until its loop has begun, so a stop
    // that came between bind() and run() (a SIGTERM as the board starts)
    // was lost and the board served on. The board keeps its own handle on
    // the listening socket to shut it down, which ends a loop about to
    // begin; its own, so that it never shuts a descriptor httplib has
    // closed and the system has given out again.
    std::mutex stopping;
    bool stopped = false;
    int stopSocket = -1;

    static int slots(const Config& c) {
        if (c.verifications > 0) return c.verifications;
        return int(std::max(1u, std::thread::hardware_concurrency()));
    }

    Impl(Config c, Storage& s)
        : config(std::move(c)),
          storage(s),
          limiter(config.submissionsPerMinute, config.burst),
          verifySlots(slots(config)) {}

    // Who sent the request: the peer, or behind the trusted proxy the
    // address the proxy added last (what came before it the client wrote).
    std::string client(const httplib::Request& req) const {
        if (config.trustedProxy.empty() || req.remote_addr != config.trustedProxy) return req.remote_addr;
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        const auto comma = forwarded.rfind(',');
        std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        const auto first = last.find_first_not_of(" \t");
        if (first == std::string::npos) return req.remote_addr;
        last = last.substr(first, last.find_last_not_of(" \t") - first + 1);
        return last.size() <= 64 ? last : req.remote_addr;
    }

    // Once: a refusal passes the route and the error handler, and a browser
    // takes no answer that names its origin twice.
    void cors(httplib::Response& res) {
        if (config.allowedOrigin.empty() || res.has_header("Access-Control-Allow-Origin")) return;
        res.set_header("Access-Control-Allow-Origin", config.allowedOrigin);
        const std::string vary = res.get_header_value("Vary");
        res.headers.erase("Vary");
        res.set_header("Vary", vary.empty() ? "Origin" : vary + ", Origin");
    }

    // The board is asked for far more often than it changes: it is made once
    // a second, or at once after a new entry here, and shared by the answers
    // (each copies it once, outside the lock).
    struct BoardAnswer {
        std::string json, gzipped;
    };
    std::mutex boardMutex;
    std::shared_ptr<const BoardAnswer> boardJson;
    std::chrono::steady_clock::time_point boardMade{};

    std::shared_ptr<const BoardAnswer> board() {
        std::lock_guard lock(boardMutex);
        const auto now = std::chrono::steady_clock::now();
        if (boardJson && now - boardMade < std::chrono::seconds(1)) return boardJson;
        const std::int64_t t = secondsNow();
        const auto list = [&](std::int64_t since) {
            json a = json::array();
            for (const Entry& e : storage.best(since, 100)) a.push_back(entryJson(e));
            return a;
        };
        std::string made = dump(json{{"today", list(startOfDay(t))},
                                     {"week", list(startOfWeek(t))},
                                     {"allTime", list(std::numeric_limits<std::int64_t>::min())},
                                     {"made", t}});
        std::string gzipped = gzip(made);
        boardJson = std::make_shared<const BoardAnswer>(BoardAnswer{std::move(made), std::move(gzipped)});
        boardMade = now;
        return boardJson;
    }
    void boardChanged() {
        std::lock_guard lock(boardMutex);
        boardJson.reset();
    }

    // Compared in time independent of where the strings differ.
    bool moderator(const httplib::Request& req) const {
        const std::string& token = config.moderatorToken;
        if (token.empty()) return false;
        const std::string given = req.get_header_value("Authorization");
        const std::string wanted = "Bearer " + token;
        if (given.size() != wanted.size()) return false;
        unsigned char differ = 0;
        for (std::size_t i = 0; i < given.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ wanted[i]);
        return differ == 0;
    }

    void submit(const httplib::Request& req, httplib::Response& res) {
        if (const int wait = limiter.take(client(req))) {
            res.set_header("Retry-After", std::to_string(wait));
            return sendError(res, 429, "rate_limited",
                             "too many submissions from this address: try again in " + std::to_string(wait) + " s");
        }
        const std::int64_t now = secondsNow();
        if (!verifySlots.try_acquire_for(std::chrono::seconds(config.verifyWaitSeconds))) {
            res.set_header("Retry-After", "5");
            return sendError(res, 503, "busy", "the board is playing many games now; try again in a few seconds");
        }
        const auto started = std::chrono::steady_clock::now();
        const Checked c = [&] {
            const struct Slot {
                Impl& owner;
                explicit Slot(Impl& o) : owner(o) { owner.metrics.verifying(+1); }
                ~Slot() {
                    owner.metrics.verifying(-1);
                    owner.verifySlots.release();
                }
            } slot{*this};
            return check(req.body, now, config.maxWorkTimeMicros);
        }();
        metrics.verification(c.entry ? "kept" : c.refusal.error,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!c.entry) return sendError(res, c.refusal.status, c.refusal.error, c.refusal.message);
        const Storage::Added added = storage.add(*c.entry, req.body);
        if (added.isNew) boardChanged();
        sendJson(res, added.isNew ? 201 : 200,
                 json{{"entry", entryJson(added.entry)}, {"place", storage.place(added.entry)}, {"new", added.isNew}});
    }

    void setUp() {
        http.set_payload_max_length(config.maxBodyBytes);
        // Answers go out at once (a head and a body are two writes, which
        // Nagle's algorithm would hold for the client's delayed ack), and a
        // client keeps its connection for many requests, not httplib's five.
        http.set_tcp_nodelay(true);
        http.set_keep_alive_max_count(1000);
        // The address once free, not shared: a second board started on the
        // same port fails to start instead of taking half the requests.
        // The socket is kept to give it a longer queue of connections.
        http.set_socket_options([this](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listenSocket = sock;
        });
        http.new_task_queue = [n = config.threads] { return new httplib::ThreadPool(std::size_t(n)); };
        // A database that went away is a 503 and a try again later; anything
        // else unexpected a 500, and the server goes on.
        http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            try {
                std::rethrow_exception(ep);
            } catch (const Unavailable& e) {
                res.set_header("Retry-After", "5");
                sendError(res, 503, "unavailable", "the board's database cannot be reached now; try again later");
                if (config.log) std::cerr << dump(json{{"event", "unavailable"}, {"message", e.what()}}) << "\n";
            } catch (const std::exception& e) {
                sendError(res, 500, "internal", "the board failed on this request");
                if (config.log) std::cerr << dump(json{{"event", "error"}, {"message", e.what()}}) << "\n";
            }
            cors(res);
        });
        // No answer here is served in parts: httplib would cut any answer to
        // a request's Range, a refusal's JSON too ("bytes=0-3" of a 404 is
        // {"er). A server may always answer a Range with the whole.
        http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            // The request is httplib's own, not a const object: its parsed
            // ranges are cleared before any route or error sees them.
            const_cast<httplib::Request&>(req).ranges.clear();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            // A refusal before routing (a body too large) passed no
            // pre-routing: its ranges go here.
            const_cast<httplib::Request&>(req).ranges.clear();
            if (res.body.empty()) {
                // httplib takes at most 8 KB as a form; a replay sent as one
                // (curl's default type) is not too large, it is sent wrong.
                if (res.status == 413 &&
                    req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
                    sendError(res, 413, "sent_as_form",
                              "send the replay as it is, with Content-Type: application/octet-stream");
                else if (res.status == 413)
                    sendError(res, 413, "too_large",
                              "a replay is at most " + std::to_string(config.maxBodyBytes) + " bytes");
                else if (res.status == 404)
                    sendError(res, 404, "not_found", "no such thing here");
                else
                    sendError(res, res.status, "http_" + std::to_string(res.status), "the request was not understood");
            }
            cors(res);
        });
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            metrics.request(routeOf(req), res.status);
            if (!config.log) return;
            std::cerr << dump(json{{"time", secondsNow()},
                                   {"remote", client(req)},
                                   {"method", req.method},
                                   {"path", req.path},
                                   {"status", res.status},
                                   {"bytes", res.body.size()}})
                      << "\n";
        });

        http.Post("/api/replays", [this](const httplib::Request& req, httplib::Response& res) {
            submit(req, res);
            cors(res);
        });
        http.Options("/api/replays", [this](const httplib::Request&, httplib::Response& res) {
            cors(res);
            res.set_header("Access-Control-Allow-Methods", "POST, GET");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", "86400");
            res.status = 204;
        });
        http.Get("/api/board", [this](const httplib::Request& req, httplib::Response& res) {
            const auto answer = board();
            if (acceptsCoding(req.get_header_value("Accept-Encoding"), "gzip")) {
                res.body = answer->gzipped;
                res.set_header("Content-Encoding", "gzip");
            } else {
                res.body = answer->json;
            }
            res.set_header("Content-Type", kJson);
            res.set_header("Vary", "Accept-Encoding");
            cors(res);
        });
        http.Get(R"(/api/replays/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
            cors(res);
            const auto bytes = storage.replay(req.matches[1]);
            if (!bytes) return sendError(res, 404, "not_found", "no replay with this hash is kept here");
            res.set_header("Cache-Control", "public, max-age=31536000, immutable");
            res.set_content(*bytes, "application/octet-stream");
        });
        http.Delete(R"(/api/replays/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
            if (!moderator(req)) return sendError(res, 403, "forbidden", "removing an entry takes the moderator's token");
            if (!storage.remove(req.matches[1])) return sendError(res, 404, "not_found", "no such entry");
            boardChanged();
            sendJson(res, 200, json{{"removed", req.matches[1].str()}});
        });
        http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
            if (storage.healthy())
                sendJson(res, 200, json{{"status", "ok"}});
            else
                sendError(res, 503, "unavailable", "the board's database cannot be reached now");
        });
        http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(metrics.text(), "text/plain; version=0.0.4");
        });
    }
};

std::string readToken(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) throw std::runtime_error("cannot read the token file " + path);
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) throw std::runtime_error("the token file " + path + " is empty");
    return line.substr(first, last - first + 1);
}

Server::Server(Config config, Storage& storage) : impl_(std::make_unique<Impl>(std::move(config), storage)) {
    impl_->setUp();
}
Server::~Server() {
    stop();
    if (impl_ && impl_->stopSocket >= 0) ::close(impl_->stopSocket);
}

bool Server::bind() {
    impl_->port = impl_->config.port == 0 ? impl_->http.bind_to_any_port(impl_->config.host)
                                          : (impl_->http.bind_to_port(impl_->config.host, impl_->config.port)
                                                 ? impl_->config.port
                                                 : -1);
    // httplib listens with a queue of 5 connections: a burst of clients
    // connecting at once would see their SYNs dropped and wait a second to
    // try again. Listening again on a listening socket sets the queue.
    if (impl_->port > 0 && impl_->listenSocket >= 0) {
        ::listen(impl_->listenSocket, SOMAXCONN);
        std::lock_guard lock(impl_->stopping);
        if (impl_->stopSocket < 0) impl_->stopSocket = ::fcntl(impl_->listenSocket, F_DUPFD_CLOEXEC, 0);
    }
    return impl_->port > 0;
}
int Server::port() const { return impl_->port; }
void Server::run() {
    {
        std::lock_guard lock(impl_->stopping);
        if (impl_->stopped) return;
    }
    impl_->http.listen_after_bind();
}
void Server::stop() {
    if (!impl_) return;
    std::lock_guard lock(impl_->stopping);
    impl_->stopped = true;
    if (impl_->http.is_running()) {
        impl_->http.stop();
    } else if (impl_->stopSocket >= 0) {
        // Not yet serving, or only just begun: a shut listening socket
        // fails the loop's next accept, and the loop ends on that (closing
        // its socket itself: httplib's stop() is then not called, which
        // would close it a second time).
        ::shutdown(impl_->stopSocket, SHUT_RDWR);
    }
}

}  // namespace vk::board
