// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/private_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace orvanta {

TPrivateModule OpenPrivateModule(const char* file, const char* entry, const std::string& refusal) {
    TPrivateModule m;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) m.Path = (exe.parent_path() / ".." / "lib" / "orvanta" / "modules" / file).lexically_normal().string();
    // The message names the bare file when Path is empty, the full path otherwise.
    if (m.Path.empty() || !std::filesystem::exists(m.Path, ec)) {
        m.Why = refusal + "das Modul \"" + (m.Path.empty() ? std::string(file) : m.Path) +
                "\" fehlt (Orvanta ist unvollständig installiert)";
        return m;
    }
    // RTLD_NOW resolves every symbol at load, so a module that does not fit fails here and not at
    // a later call; RTLD_LOCAL keeps its symbols from other libraries.
    void* handle = dlopen(m.Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        m.Why = refusal + "das Modul \"" + m.Path + "\" lässt sich nicht laden (" +
                (why != nullptr ? why : "ohne Angabe") + ")";
        return m;
    }
    // A missing symbol leaves Entry null with Why empty. The handle is never closed, so Entry
    // stays usable for the process's life.
    m.Entry = dlsym(handle, entry); // none: a module of another build, as its caller says
    return m;
}

// Same message form as the refusals above; a null `found` reads "ohne Kennung".
std::string OtherBuildReason(const TPrivateModule& module, const char* found, const char* expected,
                             const std::string& refusal) {
    return refusal + "das Modul \"" + module.Path + "\" gehört zu einer anderen Fassung von Orvanta (" +
           (found != nullptr ? found : "ohne Kennung") + " statt " + expected + ")";
}

} // namespace orvanta
