// vindkampen-board: the hall of fame's server, and the moderator's command
// that removes an entry.
//
//   vindkampen-board [--listen HOST:PORT] [--database sqlite:PATH|postgresql://...]
//                    [--origin https://page.example] [--threads N]
//                    [--submissions-per-minute N] [--burst N] [--moderator-token-file PATH]
//                    [--verifications N] [--trusted-proxy ADDRESS]
//   vindkampen-board remove HASH --token-file PATH [--server http://127.0.0.1:8026]
#include <httplib.h>

#include <csignal>
#include <iostream>
#include <thread>

#include "board/board.h"

namespace {

// Gives 2 as the exit status, apart from the 1 of failures after the arguments are read.
int usage() {
    std::cerr << "usage: vindkampen-board [--listen HOST:PORT] [--database sqlite:PATH|postgresql://...]\n"
                 "                        [--origin ORIGIN] [--threads N] [--submissions-per-minute N] [--burst N]\n"
                 "                        [--moderator-token-file PATH] [--verifications N]\n"
                 "                        [--trusted-proxy ADDRESS]\n"
                 "       vindkampen-board remove HASH --token-file PATH [--server URL]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vk::board;
    Config config;
    std::string database = "sqlite:board.sqlite";
    std::string removeHash, tokenFile, serverUrl = "http://127.0.0.1:8026";
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Moves i onto the option's value, so the loop's own step goes on to the next option.
            const auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--listen") {
                const std::string v = value();
                // The last colon splits, so a host with colons of its own stays whole: "::1:8026"
                // gives "::1" and 8026.
                const auto colon = v.rfind(':');
                if (colon == std::string::npos) throw std::invalid_argument("--listen takes HOST:PORT");
                config.host = v.substr(0, colon);
                config.port = std::stoi(v.substr(colon + 1));
            } else if (a == "--database") {
                database = value();
            } else if (a == "--origin") {
                config.allowedOrigin = value();
            } else if (a == "--threads") {
                config.threads = std::max(1, std::stoi(value()));
            } else if (a == "--submissions-per-minute") {
                config.submissionsPerMinute = std::stod(value());
            } else if (a == "--verifications") {
                // Raised to at least 1, so the 0 that means one per processor comes only from
                // leaving the option out.
                config.verifications = std::max(1, std::stoi(value()));
            } else if (a == "--trusted-proxy") {
                config.trustedProxy = value();
            } else if (a == "--burst") {
                config.burst = std::stod(value());
            } else if (a == "--moderator-token-file") {
                // Read while parsing: a missing or empty token file ends the program before a
                // database is opened.
                config.moderatorToken = readToken(value());
            } else if (a == "--token-file") {
                tokenFile = value();
            } else if (a == "--server") {
                serverUrl = value();
            } else if (a == "--quiet") {
                config.log = false;
            } else if (a == "remove" && i + 1 < argc) {
                removeHash = argv[++i];
            } else {
                return usage();
            }
        }
    } catch (const std::exception& e) {
        // Numbers that std::stoi or std::stod cannot read arrive here too, as do options without
        // their value.
        std::cerr << "vindkampen-board: " << e.what() << "\n";
        return usage();
    }

    // Both ways out of this block return, so removing an entry opens no database and binds no port
    // here; the running server does the work.
    if (!removeHash.empty()) {
        // The moderator's command: the token goes from its file to the
        // server, never through the command line or the environment.
        try {
            if (tokenFile.empty()) throw std::invalid_argument("remove needs --token-file PATH");
            httplib::Client client(serverUrl);
            auto r = client.Delete("/api/replays/" + removeHash, {{"Authorization", "Bearer " + readToken(tokenFile)}});
            if (!r) throw std::runtime_error("no answer from " + serverUrl);
            std::cout << r->status << " " << r->body << "\n";
            // An answer such as 403 or 404 is printed like a success, but the exit status tells a
            // script that nothing was removed.
            return r->status == 200 ? 0 : 1;
        } catch (const std::exception& e) {
            std::cerr << "vindkampen-board: " << e.what() << "\n";
            return 1;
        }
    }

    // SIGTERM and SIGINT end the server in order: waited for on a thread
    // of their own, never handled inside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads inherit this mask, so it is set before the server or the waiter starts any. A thread
    // with SIGTERM unblocked could take its default action, which ends the process without stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared before the server, which keeps a reference to it, and so destroyed after it.
    std::unique_ptr<Storage> storage;
    try {
        storage = openStorage(database);
    } catch (const std::exception& e) {
        std::cerr << "vindkampen-board: " << e.what() << "\n";
        return 1;
    }

    Server server(config, *storage);
    // Bound before the waiter exists: returning with a thread not yet joined would call
    // std::terminate.
    if (!server.bind()) {
        std::cerr << "vindkampen-board: cannot listen on " << config.host << ":" << config.port << "\n";
        return 1;
    }
    // Asks the server for the port, since a configured 0 lets the system choose one.
    std::cerr << "{\"event\":\"listening\",\"host\":\"" << config.host << "\",\"port\":" << server.port() << "}\n";
    // Sleeps until one of the blocked signals is pending; stop() then makes run() return on the
    // main thread.
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    server.run();
    // If run() came back without a signal, the waiter still sleeps in sigwait and join() would
    // hang. This signal wakes it; being blocked there, it does not kill the process.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
