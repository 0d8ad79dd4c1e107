// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Work that may wait on a server, run on Qt's thread pool while the window's event loop
// goes on, so that the window stays drawn and a progress dialog's cancel answers.
#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace orvanta::app {

// `work`'s result once it has ended; what it raised is raised here. `started` runs while the
// work is under way, to show its dialog (which may let events through).
template <class T>
T RunInBackground(std::function<T()> work, const std::function<void()>& started = {}) {
    std::optional<T> result;
    std::exception_ptr failure;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // Caught inside: QtConcurrent keeps only its own exception type whole.
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            result.emplace(work());
        } catch (...) { failure = std::current_exception(); }
    }));
    if (started) started();
    // The end may have been told already, while `started` let events through.
    if (!watcher.isFinished()) loop.exec();
    watcher.waitForFinished();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace orvanta::app
