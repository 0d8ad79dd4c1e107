// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf_structure.hpp"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace orvanta::testing {

// Reads the bytes with qpdf and collects what it found. Any exception qpdf throws ends the
// reading, and its message is appended to Problems, so a damaged file returns the results gathered
// so far instead of throwing.
TPdfStructure ReadPdf(const std::string& bytes) {
    TPdfStructure out;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("page.pdf", bytes.data(), bytes.size());
        // Writing the whole file into a discarding pipeline, with every stream decoded, makes qpdf
        // read and decode each object, so damaged streams surface as warnings or an exception.
        QPDFWriter writer(pdf);
        Pl_Discard discard;
        writer.setOutputPipeline(&discard);
        writer.setDecodeLevel(qpdf_dl_all);
        writer.write();
        // Keeps nothing: parsing each page's contents is done only so that content syntax errors
        // surface.
        struct TIgnore final : QPDFObjectHandle::ParserCallbacks {
            void handleObject(QPDFObjectHandle) override {}
            void handleEOF() override {}
        } ignore;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            page.parseContents(&ignore);
            std::vector<double> box;
            for (QPDFObjectHandle& v : page.getObjectHandle().getKey("/MediaBox").getArrayAsVector())
                box.push_back(v.getNumericValue());
            out.MediaBoxes.push_back(box);
            ++out.Pages;
        }
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (info.hasKey("/Title")) out.Title = info.getKey("/Title").getUTF8Value();
        if (info.hasKey("/CreationDate")) out.CreationDate = info.getKey("/CreationDate").getUTF8Value();
        // Warnings are gathered only after every step above, one per line.
        for (const QPDFExc& w : pdf.getWarnings()) out.Problems += std::string(w.what()) + "\n";
    } catch (const std::exception& e) { out.Problems += e.what(); }
    return out;
}

} // namespace orvanta::testing
