// Polygon union through the engine's wrapper against the Clipper library
// called directly (the wrapper's conversion cost), plus the convex hull
// builder and the ear clipper on fixed inputs.

#include "core/math/geometry.h"
#include "core/math/quick_hull.h"
#include "core/os/os.h"

#include "clipper.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Times polygon union, triangulation and hull building on generated shapes. The two union
// benchmarks use the same pair of circles: the engine version takes floating-point points, while
// the direct version converts them to Clipper's integer paths before its timed loop. The gap
// between them is therefore what the wrapper adds. Inputs are built once per benchmark run and
// each iteration produces a fresh result.
Vector<Point2> circle(int p_sides, real_t p_radius, Point2 p_center) {
	Vector<Point2> points;
	for (int i = 0; i < p_sides; i++) {
		// Spreads the corners over one full turn without repeating the first: 4 sides give 0, 90,
		// 180 and 270 degrees.
		real_t angle = real_t(i) * 6.2831853f / real_t(p_sides);
		points.push_back(p_center + Point2(std::cos(angle), std::sin(angle)) * p_radius);
	}
	return points;
}

ClipperLib::Path to_path(const Vector<Point2> &p_points) {
	ClipperLib::Path path;
	for (int i = 0; i < p_points.size(); i++) {
		// Clipper works on integers, so coordinates are scaled to keep five decimals: 12.5 becomes
		// 1250000. Widening to double first avoids rounding the product to real_t precision.
		path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(double(p_points[i].x) * 100000.0), ClipperLib::cInt(double(p_points[i].y) * 100000.0)));
	}
	return path;
}

void BM_MergePolygonsEngine(benchmark::State &state) {
	Vector<Point2> a = circle(int(state.range(0)), 10, Point2());
	// Two circles of radius 10 with centres 5 apart overlap, so the union has real crossings to
	// resolve.
	Vector<Point2> b = circle(int(state.range(0)), 10, Point2(5, 0));
	for (auto _ : state) {
		Vector<Vector<Point2>> out = Geometry::merge_polygons_2d(a, b);
		benchmark::DoNotOptimize(out.ptr());
	}
}
BENCHMARK(BM_MergePolygonsEngine)->Arg(64)->Arg(1024);

void BM_MergePolygonsClipperDirect(benchmark::State &state) {
	ClipperLib::Path a = to_path(circle(int(state.range(0)), 10, Point2()));
	ClipperLib::Path b = to_path(circle(int(state.range(0)), 10, Point2(5, 0)));
	for (auto _ : state) {
		// A Clipper object accumulates the paths added to it, so each iteration needs a new one.
		ClipperLib::Clipper clp;
		clp.AddPath(a, ClipperLib::ptSubject, true);
		clp.AddPath(b, ClipperLib::ptClip, true);
		ClipperLib::Paths out;
		clp.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_MergePolygonsClipperDirect)->Arg(64)->Arg(1024);

void BM_TriangulatePolygon(benchmark::State &state) {
	Vector<Point2> star;
	int n = int(state.range(0));
	for (int i = 0; i < n; i++) {
		real_t angle = real_t(i) * 6.2831853f / real_t(n);
		// Alternating radii make a star with many reflex corners, which cannot be ears. The count
		// must be even, or the last and first corners would both lie at radius 10.
		real_t radius = (i & 1) ? 5.0f : 10.0f;
		star.push_back(Point2(std::cos(angle), std::sin(angle)) * radius);
	}
	for (auto _ : state) {
		Vector<int> tris = Geometry::triangulate_polygon(star);
		benchmark::DoNotOptimize(tris.ptr());
	}
}
BENCHMARK(BM_TriangulatePolygon)->Arg(64)->Arg(512);

void BM_QuickHull(benchmark::State &state) {
	Vector<Vector3> points;
	uint32_t seed = 1;
	for (int i = 0; i < state.range(0); i++) {
		Vector3 p;
		for (int a = 0; a < 3; a++) {
			seed = seed * 1664525u + 1013904223u;
			// The top 24 bits of the seed become a fraction in [0, 1) and then a coordinate in
			// [-1, 1): 8388608 gives 0.5 and then 0.
			p[a] = real_t(seed >> 8) / real_t(1 << 24) * 2.0f - 1.0f;
		}
		// Normalizing puts the points on the unit sphere, where none lies inside the hull of the
		// others, so few can be discarded early.
		points.push_back(p.normalized());
	}
	for (auto _ : state) {
		HullMeshData hull;
		Error err = QuickHull::build(points, hull);
		benchmark::DoNotOptimize(err);
	}
}
BENCHMARK(BM_QuickHull)->Arg(100)->Arg(1000);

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
