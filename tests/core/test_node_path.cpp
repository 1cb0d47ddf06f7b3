/*
 * Checks NodePath from text to parts and back: parsing into names, subnames and an absolute flag,
 * the text form, bounds reports, equality and hashing, construction from vectors, sharing between
 * copies, and simplification. Much of it is driven by tables of input and expected text, and two
 * helpers turn a path's parts into standard strings for comparison. Tests of misuse install
 * ReportCapture before the calls and then check the reports in the order they were made.
 */
#include "core/node_path.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Goes through std::string so that whole lists can be compared at once and printed by GoogleTest
// when they differ.
std::vector<std::string> names_of(const NodePath &p_path) {
	std::vector<std::string> out;
	for (int i = 0; i < p_path.get_name_count(); i++) {
		out.push_back(String(p_path.get_name(i)).to_narrow().char_ptr());
	}
	return out;
}

std::vector<std::string> subnames_of(const NodePath &p_path) {
	std::vector<std::string> out;
	for (int i = 0; i < p_path.get_subname_count(); i++) {
		out.push_back(String(p_path.get_subname(i)).to_narrow().char_ptr());
	}
	return out;
}

TEST(NodePath, ParsesNamesSubnamesAndTheAbsoluteFlag) {
	struct Case {
		const char *text;
		bool absolute;
		std::vector<std::string> names;
		std::vector<std::string> subnames;
		// The normalised text, which may differ from the input: "a//b/" comes back as "a/b".
		const char *text_form;
	};
	// Slashes split names and colons split subnames. Empty names from doubled or trailing slashes
	// vanish, and a single trailing colon as in "a:" adds no subname. Dots and ".." are kept as
	// ordinary names, since parsing does not simplify.
	const Case cases[] = {
		{ "/", true, {}, {}, "/" },
		{ "a//b/", false, { "a", "b" }, {}, "a/b" },
		{ "/a", true, { "a" }, {}, "/a" },
		{ "//a", true, { "a" }, {}, "/a" },
		{ "a:b:c", false, { "a" }, { "b", "c" }, "a:b:c" },
		{ "a:", false, { "a" }, {}, "a" },
		{ ":x", false, {}, { "x" }, ":x" },
		{ "../x/./y", false, { "..", "x", ".", "y" }, {}, "../x/./y" },
		{ "/root/a b:pos:x", true, { "root", "a b" }, { "pos", "x" }, "/root/a b:pos:x" },
	};
	for (const Case &c : cases) {
		NodePath path{ String(c.text) };
		EXPECT_FALSE(path.is_empty()) << c.text;
		EXPECT_EQ(path.is_absolute(), c.absolute) << c.text;
		EXPECT_EQ(names_of(path), c.names) << c.text;
		EXPECT_EQ(subnames_of(path), c.subnames) << c.text;
		EXPECT_EQ(String(path), String(c.text_form)) << c.text;
		// The text form parses back to an equal path.
		EXPECT_EQ(NodePath(String(path)), path) << c.text;
	}
}

TEST(NodePath, EmptyTextsAndEmptySubnames) {
	EXPECT_TRUE(NodePath(String()).is_empty());
	// Slashes alone give the root path, which is absolute and has no names, yet is not the empty
	// path.
	NodePath root(String("///"));
	EXPECT_FALSE(root.is_empty());
	EXPECT_TRUE(root.is_absolute());
	EXPECT_EQ(root.get_name_count(), 0);
	EXPECT_TRUE(NodePath(String(":")).is_empty());

	QuietReports quiet;
	ReportCapture capture;
	// An empty subname rejects the whole text, including the valid name "a", with one report per
	// path. "a::" fails as well, although "a:" is accepted.
	EXPECT_TRUE(NodePath(String("a::b")).is_empty());
	EXPECT_TRUE(NodePath(String("a::")).is_empty());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().function, "NodePath");
	EXPECT_EQ(capture.last().file, "core/node_path");
	EXPECT_EQ(capture.last().error, "Method failed.");
}

TEST(NodePath, AccessorsOfTheEmptyPathAndBadIndices) {
	QuietReports quiet;
	ReportCapture capture;
	NodePath empty;
	// These first four accessors answer for an empty path without a report. The three after them
	// each report once, which makes the count of 3.
	EXPECT_EQ(empty.get_name_count(), 0);
	EXPECT_FALSE(empty.is_absolute());
	EXPECT_EQ(empty.hash(), 0u);
	EXPECT_TRUE(empty.get_subnames().empty());
	EXPECT_TRUE(empty.get_name(0).empty());
	EXPECT_TRUE(empty.get_subname(0).empty());
	EXPECT_TRUE(empty.get_concatenated_subnames().empty());
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[0].function, "get_name");
	EXPECT_EQ(capture.reports[1].function, "get_subname");
	EXPECT_EQ(capture.reports[2].function, "get_concatenated_subnames");
	for (const ReportCapture::Report &report : capture.reports) {
		EXPECT_EQ(report.error, "Condition \"!data\" is true. Returned: StringName()");
	}

	// Cleared so that the indices below count from the new reports.
	capture.reports.clear();
	// Two names and one subname, so the valid indices are 0 and 1 for names and only 0 for
	// subnames.
	NodePath path(String("a/b:c"));
	EXPECT_TRUE(path.get_name(2).empty());
	EXPECT_TRUE(path.get_name(-1).empty());
	EXPECT_TRUE(path.get_subname(1).empty());
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[0].error, "Index p_idx = 2 is out of bounds (data->path.size() = 2).");
	EXPECT_EQ(capture.reports[1].error, "Index p_idx = -1 is out of bounds (data->path.size() = 2).");
	EXPECT_EQ(capture.reports[2].error, "Index p_idx = 1 is out of bounds (data->subpath.size() = 1).");
}

TEST(NodePath, ConcatenatedSubnamesAndPropertyPath) {
	NodePath path(String("a:b:c"));
	EXPECT_EQ(path.get_concatenated_subnames(), StringName("b:c"));
	EXPECT_EQ(path.get_concatenated_subnames(), StringName("b:c")); // cached
	EXPECT_TRUE(NodePath(String("a")).get_concatenated_subnames().empty());

	// The names are joined with slashes into one leading subname, the old subnames follow, and the
	// absolute flag is dropped: "/a/b:c" becomes ":a/b:c".
	NodePath property = NodePath(String("/a/b:c")).get_as_property_path();
	EXPECT_FALSE(property.is_absolute());
	EXPECT_EQ(property.get_name_count(), 0);
	EXPECT_EQ(subnames_of(property), (std::vector<std::string>{ "a/b", "c" }));
	EXPECT_EQ(String(property), String(":a/b:c"));
	// A path without names comes back as it is.
	EXPECT_EQ(property.get_as_property_path(), property);
	EXPECT_TRUE(NodePath().get_as_property_path().is_empty());
}

TEST(NodePath, EqualityAndHash) {
	NodePath a(String("x/y:z"));
	NodePath b(String("x/y:z"));
	EXPECT_EQ(a, b);
	EXPECT_EQ(a.hash(), b.hash());
	NodePath absolute(String("/x/y:z"));
	EXPECT_NE(a, absolute);
	// The absolute flag changes only the lowest bit of the hash, so the XOR of the two is 1.
	EXPECT_EQ(a.hash() ^ absolute.hash(), 1u);
	EXPECT_NE(a, NodePath());
	EXPECT_NE(a, NodePath(String("x/y")));
	// The same three pieces, but y is a subname here, so the split between names and subnames
	// counts for equality.
	EXPECT_NE(a, NodePath(String("x:y:z")));
	// The hash does not depend on the order of the names.
	EXPECT_EQ(NodePath(String("p/q")).hash(), NodePath(String("q/p")).hash());
	// Equal hashes do not mean equal paths; order matters for equality.
	EXPECT_NE(NodePath(String("p/q")), NodePath(String("q/p")));
	// For a relative path the hash is the XOR of the hashes of its parts, which is why their order
	// has no effect.
	EXPECT_EQ(a.hash(), StringName("x").hash() ^ StringName("y").hash() ^ StringName("z").hash());
}

TEST(NodePath, ConstructionFromVectorsAndSharing) {
	Vector<StringName> names = { StringName("n1"), StringName("n2") };
	Vector<StringName> subnames = { StringName("s") };
	// Without names or subnames the vector constructors give the empty path even when the absolute
	// flag is set, unlike the text "/", which gives the root.
	EXPECT_TRUE(NodePath(Vector<StringName>(), true).is_empty());
	EXPECT_TRUE(NodePath(Vector<StringName>(), Vector<StringName>(), true).is_empty());
	NodePath path(names, subnames, true);
	EXPECT_EQ(String(path), String("/n1/n2:s"));
	EXPECT_EQ(String(NodePath(names, false)), String("n1/n2"));

	NodePath copy = path;
	NodePath other;
	other = copy;
	// Self-assignment must not release the data it is about to take.
	other = other;
	other.assign_unchecked(path);
	// Releasing one holder empties only that path; copy and other must keep the full value.
	path.release();
	EXPECT_TRUE(path.is_empty());
	EXPECT_EQ(String(other), String("/n1/n2:s"));
	EXPECT_EQ(copy, other);
}

} // namespace

namespace {

TEST(NodePathSimplify, RemovesDotsAndCancelledNames) {
	struct Case {
		const char *path;
		const char *simplified;
	};
	// A ".." cancels the name before it: in "a/b/../../c" the first removes b, the second removes
	// a, and c remains. With nothing to cancel it stays, as in "../a", and it does not cancel
	// another "..". A relative path left with no names becomes ".", while subnames are untouched.
	const Case cases[] = {
		{ "a/./b", "a/b" },
		{ "./a", "a" },
		{ "a/b/../../c", "c" },
		{ "a/..", "." },
		{ "a/b/../..", "." },
		{ "../a", "../a" },
		{ ".", "." },
		{ "..", ".." },
		{ "./.", "." },
		{ "../..", "../.." },
		{ "/root/./Main/../Other", "/root/Other" },
		{ "a/./b:x:y", "a/b:x:y" },
		{ ":position", ":position" },
		{ "/", "/" },
	};
	for (const Case &c : cases) {
		NodePath path(c.path);
		// Must run before simplify, which changes path in place; simplified returns a new path, so
		// both start from the same form.
		EXPECT_EQ(String(path.simplified()), c.simplified) << c.path;
		path.simplify();
		EXPECT_EQ(String(path), c.simplified) << c.path;
		// The hash follows the new names.
		EXPECT_EQ(path.hash(), NodePath(c.simplified).hash()) << c.path;
	}
	NodePath empty;
	// An empty path stays empty and does not turn into ".".
	empty.simplify();
	EXPECT_TRUE(empty.is_empty());
	EXPECT_EQ(String(empty), "");
}

TEST(NodePathSimplify, SharedPathsKeepTheirForm) {
	const NodePath original("a/./b");
	const NodePath copy = original;
	// Taken before any simplification, so the check at the end shows that the shared original was
	// not altered.
	const uint32_t hash = original.hash();
	EXPECT_EQ(String(original.simplified()), "a/b");
	EXPECT_EQ(String(original), "a/./b");
	NodePath changed = copy;
	// changed starts out as a copy of copy, so simplifying it has to leave the other holders with
	// the old names.
	changed.simplify();
	EXPECT_EQ(String(changed), "a/b");
	EXPECT_EQ(String(copy), "a/./b");
	EXPECT_EQ(original.hash(), hash);
	// Simplifying keeps the absolute flag.
	EXPECT_TRUE(NodePath("/root/./x").simplified().is_absolute());
}

} // namespace
