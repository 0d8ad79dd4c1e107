// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile picture files through the photo reader: refused with a BadInput (or "Out of
// memory") or read into exactly the pixels asked for. The first three bytes choose the
// room's width and height and the fit; the rest is the file.
#include "orvanta/errors.hpp"
#include "orvanta/layout.hpp"
#include "orvanta/picture_file.hpp"
#include "orvanta/platform.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace orvanta;

namespace {

// One file, rewritten for each input: the readers take files by name. A memory file named
// through /proc leaves nothing on the disk, however the run ends.
const std::string& FileName() {
    static const std::string name = [] {
        const int fd = memfd_create("orvanta-fuzz-picture", 0);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFontEngineSession session; // Qt's image readers need its application
    if (size < 3) return 0;
    const TPixelRect room{0, 0, 1 + data[0] * 4, 1 + data[1] * 4};
    const TPhotoFit fit = data[2] & 1 ? TPhotoFit::Contain : TPhotoFit::Cover;
    FILE* f = std::fopen(FileName().c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data + 3, 1, size - 3, f);
    std::fclose(f);
    try {
        const TPictureInfo info = InspectPicture(FileName());
        if (info.Width <= 0 || info.Height <= 0) std::abort();
        const TPhotoPlan plan = PlanPhoto(info.Width, info.Height, room, fit, 300);
        if (plan.Cut.X < 0 || plan.Cut.Y < 0 || plan.Cut.X + plan.Cut.W > info.Width ||
            plan.Cut.Y + plan.Cut.H > info.Height || plan.Width > plan.Cut.W || plan.Height > plan.Cut.H)
            std::abort();
        const TPicture picture = ReadPicture(FileName(), plan.Cut, plan.Width, plan.Height);
        if (picture.Width != plan.Width || picture.Height != plan.Height ||
            picture.Rgb.size() != 3 * static_cast<std::size_t>(picture.Width) * picture.Height)
            std::abort();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::BadInput && e.kind() != ErrorKind::OutOfMemory) std::abort();
    }
    return 0;
}
