/*
 * Asks wxWidgets for a window metric and puts a fixed value in place of a negative answer, so that
 * layouts still get a size where the platform has none.
 */
#include "SystemMetrics.h"

#include <wx/settings.h>

namespace guiplatform
{
int MetricOrFallback(Metric metric, int value)
{
    // Zero is a real answer and is kept: CaptionHeight with 0 gives 0, with -1 it gives 23.
    if (value >= 0) return value;
    switch (metric)
    {
    case Metric::CaptionHeight:
        return 23;
    case Metric::MenuHeight:
        return 20;
    case Metric::EdgeX:
    case Metric::EdgeY:
        return 2;
    case Metric::BorderX:
    case Metric::BorderY:
        return 1;
    }
    return 0;
}

int SystemMetric(Metric metric)
{
    wxSystemMetric index = wxSYS_BORDER_X;
    switch (metric)
    {
    case Metric::CaptionHeight:
        index = wxSYS_CAPTION_Y;
        break;
    case Metric::MenuHeight:
        index = wxSYS_MENU_Y;
        break;
    case Metric::EdgeX:
        index = wxSYS_EDGE_X;
        break;
    case Metric::EdgeY:
        index = wxSYS_EDGE_Y;
        break;
    case Metric::BorderX:
        index = wxSYS_BORDER_X;
        break;
    case Metric::BorderY:
        index = wxSYS_BORDER_Y;
        break;
    }
    return MetricOrFallback(metric, wxSystemSettings::GetMetric(index));
}
} // namespace guiplatform
