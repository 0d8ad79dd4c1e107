// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The process's one Qt message handler. The font session installs it; the picture reader
// only marks, per thread, that it wants the image readers' warnings, which Qt gives as
// messages alone (a JPEG cut short is filled with grey and merely warned about).
#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace orvanta {

// Installs the handler while the first session lives: `others` takes every message not
// collected, or, when null, the handler that was there before (the window's own).
void InstallMessageHandler(QtMessageHandler others);
// The last session gone, the handler that was there before is back.
void RemoveMessageHandler();

// While it lives, the image readers' warnings on this thread are collected here, not said.
class TReaderWarnings {
public:
    TReaderWarnings();
    ~TReaderWarnings();
    TReaderWarnings(const TReaderWarnings&) = delete;
    TReaderWarnings& operator=(const TReaderWarnings&) = delete;
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    std::vector<std::string> warnings_;
    std::vector<std::string>* outer_;
};

} // namespace orvanta
