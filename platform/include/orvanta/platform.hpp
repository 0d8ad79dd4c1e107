// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the toolkit for a process: the one place that knows how Qt and fontconfig are
// brought up (platform plugin, message handler, font configuration). Front ends make one
// session; what measures or draws text is handed it, or something made from it.
#pragma once

#include <memory>

namespace orvanta {

// Keeps Qt's font engine usable in a process without a window: loads fontconfig's
// configuration where an incomplete read can be seen ("Out of memory" rather than a
// page in a wrong face), starts a QGuiApplication on the offscreen platform unless one
// exists, and silences the toolkit's own diagnostics. It installs the process's one Qt
// message handler (the picture reader learns of damaged data through it), which in the
// window program passes the application's messages on as before. One per process, before
// the first text is measured or drawn or a picture read; in the window program it stands
// for its QApplication.
class TFontEngineSession {
public:
    TFontEngineSession();
    ~TFontEngineSession();
    TFontEngineSession(const TFontEngineSession&) = delete;
    TFontEngineSession& operator=(const TFontEngineSession&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Qt's PDF writer keeps its fonts in hashes and writes them in their order: under Qt's
// random seed the same page would come out with its objects shuffled. A program that
// writes PDF files calls this at its start, before any thread: the seed is the whole
// process's, and a hash keeps the seed it was made with.
void UseDeterministicHashes();

// True when the process cannot take a few more megabytes of address space: a font that
// seems missing then is a sign of memory, not of the machine's fonts.
bool MemoryIsShort();

} // namespace orvanta
