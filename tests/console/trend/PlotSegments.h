#pragma once

#include <QList>
#include <QPointF>

#include <cmath>
#include <utility>
#include <vector>

// The first and last time of each drawn run of a plotted line: a NaN point breaks it.
inline std::vector<std::pair<double, double>> Segments(const QList<QPointF>& points) {
    std::vector<std::pair<double, double>> segments;
    bool inside = false;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) {
            inside = false;
            continue;
        }
        if (!inside)
            segments.push_back({p.x(), p.x()});
        inside = true;
        segments.back().second = p.x();
    }
    return segments;
}
