#include "allocation/gateallocator_p.h"

#include <algorithm>
#include <cmath>

// Windows of one stretch, gap and rules are alike: together they hold a set
// of flights exactly when no moment of the day is held by more flights than
// there are windows. The most valuable such set is a flow along the day of
// one unit per window, each flight an arc that skips the time it holds.
namespace gateallocation {

namespace {

// How the shortest path reached a moment: along the day forward or back, or
// along an item's arc forward (item + 2) or back (-item - 1).
constexpr int kForward = 0;
constexpr int kBack = 1;

} // namespace

double Search::chooseForAll(const Group &group, const std::vector<double> &weight, Flow &flow,
                            std::vector<int> &chosen)
{
    const int n = int(group.items.size());
    const int m = group.moments;
    const int units = int(group.windows.size());
    chosen.clear();
    if (group.crowd <= units) {
        // The windows hold all the items at once.
        double value = 0;
        for (int i = 0; i < n; ++i) {
            if (weight[i] > 0) {
                value += weight[i];
                chosen.push_back(group.items[i]);
            }
        }
        return value;
    }
    if (group.crowd == n) {
        // Every two items overlap: each window holds one, the most valuable.
        flow.via.clear();
        for (int i = 0; i < n; ++i) {
            if (weight[i] > 0)
                flow.via.push_back(i);
        }
        const auto more = [&weight](int x, int y) {
            return weight[x] > weight[y] || (weight[x] == weight[y] && x < y);
        };
        const int take = std::min(units, int(flow.via.size()));
        std::partial_sort(flow.via.begin(), flow.via.begin() + take, flow.via.end(), more);
        double value = 0;
        for (int k = 0; k < take; ++k) {
            value += weight[flow.via[k]];
            chosen.push_back(group.items[flow.via[k]]);
        }
        return value;
    }
    flow.used.assign(n, 0);
    flow.onChain.assign(m, 0);
    double value = 0;
    for (int unit = 0; unit < units; ++unit) {
        // The shortest way through what the units sent so far leave free:
        // forward along the day and the unused arcs, back along the day
        // where units run and along the arcs taken. Sweeps forward and back
        // until nothing shortens; no cycle of the remaining arcs has a
        // negative cost, as each unit went the shortest way.
        flow.distance.assign(m, INFINITY);
        flow.via.assign(m, -1);
        flow.distance[0] = 0;
        const auto reach = [&](int u, int v, double cost, int how) {
            const double d = flow.distance[u] + cost;
            if (d < flow.distance[v] - 1e-12) {
                flow.distance[v] = d;
                flow.via[v] = how;
                return true;
            }
            return false;
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (int u = 0; u < m; ++u) {
                if (flow.distance[u] == INFINITY)
                    continue;
                if (u + 1 < m && flow.onChain[u] < units)
                    reach(u, u + 1, 0.0, kForward);
                for (int k = group.startsFirst[u]; k < group.startsFirst[u + 1]; ++k) {
                    const int i = group.startsAt[k];
                    if (!flow.used[i] && weight[i] > 0)
                        reach(u, group.to[i], -weight[i], i + 2);
                }
            }
            for (int u = m - 1; u >= 0; --u) {
                if (flow.distance[u] == INFINITY)
                    continue;
                if (u > 0 && flow.onChain[u - 1] > 0)
                    changed = reach(u, u - 1, 0.0, kBack) || changed;
                for (int k = group.endsFirst[u]; k < group.endsFirst[u + 1]; ++k) {
                    const int i = group.endsAt[k];
                    if (flow.used[i])
                        changed = reach(u, group.from[i], weight[i], -i - 1) || changed;
                }
            }
        }
        // What one more window gains.
        const double gain = -flow.distance[m - 1];
        if (gain <= 1e-12)
            break;
        for (int v = m - 1; v > 0;) {
            const int how = flow.via[v];
            if (how == kForward) {
                ++flow.onChain[--v];
            } else if (how == kBack) {
                --flow.onChain[v++];
            } else if (how >= 2) {
                flow.used[how - 2] = 1;
                v = group.from[how - 2];
            } else {
                flow.used[-how - 1] = 0;
                v = group.to[-how - 1];
            }
        }
        value += gain;
    }
    for (int i = 0; i < n; ++i) {
        if (flow.used[i])
            chosen.push_back(group.items[i]);
    }
    return value;
}

} // namespace gateallocation
