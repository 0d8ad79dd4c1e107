// The month-page job both front ends run: draw the page, then save it.
#pragma once

#include "orvanta/page.hpp"
#include "orvanta/save.hpp"

#include <string>

namespace orvanta {

// Draws the requested page on the canvas and saves it as monat_<name>.bmp in dir;
// returns the file name. Any error ends the job where it arises.
std::string RunMonthPageJob(const TPageRequest& request, TCanvas& canvas, const TOutputDirectory& dir);

} // namespace orvanta
