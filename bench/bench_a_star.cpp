// A* on a 100x100 grid graph with 4-neighbour two-way connections, corner to
// corner.

#include "core/math/a_star.h"
#include "core/os/os.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the graph once, outside the timed loop, then times one whole path query per iteration.
// Ids are row-major, y * 100 + x, so the query runs from id 0 to id 9999.
constexpr int GRID = 100;

void BM_AStarGrid100(benchmark::State &state) {
	Ref<AStar> graph(memnew(AStar));
	for (int y = 0; y < GRID; y++) {
		for (int x = 0; x < GRID; x++) {
			graph->add_point(y * GRID + x, Vector3(real_t(x), real_t(y), 0));
		}
	}
	for (int y = 0; y < GRID; y++) {
		for (int x = 0; x < GRID; x++) {
			const int id = y * GRID + x;
			// Linking only right and down covers each two-way edge once; the bounds test keeps id
			// 99 from being joined to id 100, which starts the next row.
			if (x + 1 < GRID) {
				graph->connect_points(id, id + 1);
			}
			if (y + 1 < GRID) {
				graph->connect_points(id, id + GRID);
			}
		}
	}
	for (auto _ : state) {
		PoolVector<int> path = graph->get_id_path(0, GRID * GRID - 1);
		benchmark::DoNotOptimize(path.size());
	}
}
BENCHMARK(BM_AStarGrid100);

} // namespace

int main(int argc, char **argv) {
	OS os;
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
