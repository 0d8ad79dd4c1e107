// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program of ours as a real process, with an environment and a working folder
// of the test's choosing, and collects what it printed.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvanta::testing {

// status keeps -1 when posix_spawn fails; a child killed by a signal reports 128 plus its number.
struct TRun {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

inline TRun RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                       const std::vector<std::string>& env = {"LANG=C.UTF-8"}) {
    // Output goes to files rather than pipes, so a chatty child cannot block on a full pipe before
    // waitpid; both files are removed before returning.
    const std::string outPath = cwd + "/.stdout", errPath = cwd + "/.stderr";
    std::vector<std::string> argvStore{program};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // argv points into argvStore's strings, which must stay alive until posix_spawn has copied
    // them.
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    // PATH is appended after the caller's entries.
    envStore.push_back("PATH=/usr/bin:/bin");
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in order, so the opens below happen after the chdir; cwd must be absolute
    // for child and parent to name the same files.
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // stdin is /dev/null, so a child that reads input sees end of file at once.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    TRun run;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int ws = 0;
        waitpid(pid, &ws, 0);
        // SIGKILL (9), for example, gives 137.
        run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
    posix_spawn_file_actions_destroy(&fa);
    auto slurp = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

} // namespace orvanta::testing
