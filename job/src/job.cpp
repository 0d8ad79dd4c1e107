#include "orvanta/job.hpp"

#include "orvanta/calendar.hpp"

namespace orvanta {

std::string RunMonthPageJob(const TPageRequest& request, TCanvas& canvas, const TOutputDirectory& dir) {
    DrawMonthPage(request, canvas);
    return SaveMonthImage(canvas.Surface(), LongMonthName(request.Monat), dir);
}

} // namespace orvanta
