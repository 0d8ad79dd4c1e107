// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Linked with orvanta_pdf and nothing else: the build fails where the library leans on a
// library it does not name. The object file of the encoder comes with PdfDate.
#include "orvanta/pdf.hpp"

#include <cstdio>

int main() {
    const std::string date = orvanta::PdfDate(0);
    if (date != "D:19700101000000Z") {
        std::fprintf(stderr, "PdfDate(0) is %s\n", date.c_str());
        return 1;
    }
    return 0;
}
