// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// orvanta-serve: the pictures of the house's displays over HTTP, for any client and for
// the TRMNL device API.
#include "config.hpp"
#include "service.hpp"

#include "orvanta/errors.hpp"
#include "orvanta/job.hpp"
#include "orvanta/platform.hpp"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>

using namespace orvanta;

namespace {

constexpr const char* kHelp = "Aufruf: orvanta-serve [OPTION]...\n"
                              "Liefert die Bilder der Anzeigen aus panels.conf über HTTP: GET /panel/NAME für jedes\n"
                              "Gerät, das eine Adresse abruft, und die Geräte-Schnittstelle von TRMNL (/api/setup,\n"
                              "/api/display, /api/log).\n"
                              "\n"
                              "      --config=DATEI       die Konfiguration (Vorgabe: ~/.config/Orvanta/panels.conf)\n"
                              "      --listen=ADRESSE:PORT  statt listen der Datei, etwa 127.0.0.1:8080\n"
                              "      --today=JJJJ-MM-TT   dieses Datum statt des heutigen\n"
                              "  -h, --help               diese Hilfe\n"
                              "  -V, --version            Versionsnummer\n"
                              "\n"
                              "SIGHUP liest die Konfiguration neu, SIGTERM beendet nach den laufenden Anfragen.\n";

// Usage errors exit with 2; the message may hold argv text, so it is escaped before it reaches the
// terminal.
int Usage(const std::string& text) {
    std::cerr << "orvanta-serve: " << cli::EscapeForTerminal(text) << "\nAufruf: orvanta-serve --help\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, writing to a connection the peer closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    serve::TServiceOptions options;
    options.ConfigPath = serve::DefaultConfigPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes "--name=VALUE" or "--name VALUE"; the second form consumes the next argument
        // through ++i, and "--name" as the last argument yields an empty value left to each
        // option's check.
        const auto value = [&](const char* name) -> std::optional<std::string> {
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            if (arg == name) {
                if (i + 1 >= argc) return std::string();
                return std::string(argv[++i]);
            }
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            // Exit status 1 when stdout cannot be flushed, as on a closed pipe.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version" || arg == "-V") {
            std::fputs("orvanta-serve " ORVANTA_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        try {
            if (auto v = value("--config")) {
                if (v->empty()) return Usage("--config braucht eine Datei");
                options.ConfigPath = *v;
            } else if (auto l = value("--listen")) {
                std::string host;
                std::uint16_t port = 0;
                // Parsed here only so a bad address is a usage error; host and port are discarded
                // and the raw text is kept.
                serve::ParseListen("--listen", *l, host, port);
                options.Listen = *l;
            } else if (auto t = value("--today")) {
                options.Today = cli::ParseDate("--today", *t);
            } else {
                // Only the part before '=' is echoed, so "--foo=bar" shows as "--foo=…" and no
                // value reaches the terminal.
                const std::size_t eq = arg.find('=');
                return Usage("unbekannte Option: \"" + (eq == std::string::npos ? arg : arg.substr(0, eq) + "=…") +
                             "\"");
            }
        } catch (const Error& e) { return Usage(e.what()); }
    }

    // The signals are taken by this thread alone, the server's threads are made after it.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, s);
    // Threads inherit the mask of the thread that creates them, so blocking here before TService
    // starts any leaves these signals pending for sigwait below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Many displays, many connections: as many descriptors as the system allows.
    if (rlimit limit{}; ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Raises the soft limit to the hard one; a failing setrlimit is ignored and the old limit
        // stays.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    try {
        // Declared before service, fonts is destroyed after it, so the font session outlives the
        // service it is handed to.
        serve::TServeConfig config = serve::LoadConfig(options.ConfigPath);
        const TFontEngineSession fonts;
        serve::TService service(options, std::move(config), fonts);
        service.Start();
        for (;;) {
            int s = 0;
            // sigwait returns 0 on success; any other result just waits again.
            if (sigwait(&signals, &s) != 0) continue;
            if (s == SIGHUP) {
                service.Reload();
                continue;
            }
            // SIGTERM and SIGINT both stop the service and exit 0; only the log line differs.
            serve::Log(s == SIGTERM ? "SIGTERM: endet nach den laufenden Anfragen" : "unterbrochen: endet");
            service.Stop();
            return 0;
        }
    } catch (const Error& e) {
        std::cerr << "orvanta-serve: " << cli::EscapeForTerminal(e.what()) << '\n';
        // Configuration and input errors exit with 2 like usage errors, other failures with 1.
        return e.kind() == ErrorKind::BadInput ? 2 : 1;
    } catch (const std::exception& e) {
        std::cerr << "orvanta-serve: " << e.what() << '\n';
        return 1;
    }
}
