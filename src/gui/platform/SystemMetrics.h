// SystemMetrics: the window metrics the program reads from the system.
// GTK answers some with -1 (it has no caption, menu or edge metric of
// its own); those take the fixed values the layouts were drawn for.
#pragma once

namespace guiplatform
{
enum class Metric
{
    CaptionHeight, // 23 when the system gives none
    MenuHeight,    // 20
    EdgeX,         // 2
    EdgeY,         // 2
    BorderX,       // 1
    BorderY,       // 1
};

int SystemMetric(Metric metric);
// The value used for metric when the system answers value.
int MetricOrFallback(Metric metric, int value);
} // namespace guiplatform
