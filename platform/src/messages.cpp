// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.hpp"

#include <QMessageLogContext>
#include <QString>

#include <atomic>
#include <mutex>
#include <string_view>

namespace orvanta {

namespace {

// Points at the collector of the innermost live TReaderWarnings on this thread. When it is null,
// every message goes on to gOthers.
thread_local std::vector<std::string>* tWarnings = nullptr;
std::mutex gMutex;
int gSessions = 0;
QtMessageHandler gBefore = nullptr;
// Atomic because Handler reads it from any thread without taking gMutex.
std::atomic<QtMessageHandler> gOthers = nullptr;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only image-reader categories are taken, and only on a thread that has a live collector.
    if (tWarnings != nullptr && context.category != nullptr &&
        std::string_view(context.category).starts_with("qt.gui.imageio")) {
        tWarnings->push_back(message.toStdString());
        return;
    }
    if (const QtMessageHandler others = gOthers.load(); others != nullptr) others(type, context, message);
}

} // namespace

void InstallMessageHandler(QtMessageHandler others) {
    const std::lock_guard lock(gMutex);
    // Nested sessions share one installation: only the first installs, and only the last one
    // (RemoveMessageHandler) restores the earlier handler.
    if (gSessions++ > 0) return;
    gOthers = others;
    gBefore = qInstallMessageHandler(Handler);
    if (others == nullptr) gOthers = gBefore;
}

void RemoveMessageHandler() {
    const std::lock_guard lock(gMutex);
    if (--gSessions > 0) return;
    qInstallMessageHandler(gBefore);
    gOthers = nullptr;
    gBefore = nullptr;
}

// Saves the outer collector so that nested collectors restore it in turn.
TReaderWarnings::TReaderWarnings() : outer_(tWarnings) { tWarnings = &warnings_; }
TReaderWarnings::~TReaderWarnings() { tWarnings = outer_; }

} // namespace orvanta
