/*
 * Checks a doubly linked list: order after insertions, removals, moves and sorts, deep copies, and
 * what happens to elements of another list. The tests read lists through values, which walks both
 * directions and so verifies the links on every use. Elements keep their address and value when
 * they are moved or sorted, so pointers kept from insertion serve as handles later. A foreign
 * element is reported and ignored by erase and the move methods but is fatal for insert_after.
 */
#include "core/list.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> values(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *e = p_list.front(); e; e = e->next()) {
		out.push_back(e->get());
	}
	// The backward chain must mirror the forward one.
	std::vector<int> back;
	for (const List<int>::Element *e = p_list.back(); e; e = e->prev()) {
		// Inserting at the front turns the backward walk round, so a correct list gives two equal
		// vectors. A broken prev link shows up here even if the order by next is right.
		back.insert(back.begin(), e->get());
	}
	EXPECT_EQ(out, back);
	EXPECT_EQ(int(out.size()), p_list.size());
	return out;
}

TEST(List, InsertionsKeepOrderAndLinks) {
	List<int> list;
	EXPECT_EQ(list.front(), nullptr);
	EXPECT_EQ(list.size(), 0);
	List<int>::Element *two = list.push_back(2);
	list.push_front(1);
	List<int>::Element *four = list.push_back(4);
	list.insert_after(two, 3);
	list.insert_before(two, 9);
	list.insert_after(four, 5);
	list.insert_before(list.front(), 0);
	// A null position means the end of the list, so 6 lands after the 5.
	list.insert_after(nullptr, 6);
	EXPECT_EQ(values(list), (std::vector<int>{ 0, 1, 9, 2, 3, 4, 5, 6 }));
	// Index 3 counts 0, 1, 9, 2. Writing through the index changes the element itself, which the
	// pointer kept from insertion then shows.
	EXPECT_EQ(list[3], 2);
	list[3] = 7;
	EXPECT_EQ(two->get(), 7);
	// Given a value, erase removes an element that holds it and returns whether one was found. A
	// missing value is an ordinary false.
	EXPECT_TRUE(list.erase(9));
	EXPECT_FALSE(list.erase(42));
	EXPECT_EQ(list.find(5)->get(), 5);
	EXPECT_EQ(list.find(42), nullptr);
	list.pop_front();
	list.pop_back();
	EXPECT_EQ(values(list), (std::vector<int>{ 1, 7, 3, 4, 5 }));
}

TEST(List, ErasingTheLastElementFreesTheHeader) {
	uint64_t before = Memory::get_allocation_count();
	{
		List<int> list;
		List<int>::Element *e = list.push_back(1);
		// Building the list allocated nothing; the first element brought the header with it.
		EXPECT_EQ(Memory::get_allocation_count(), before + 2); // header and element
		EXPECT_TRUE(list.erase(e));
		EXPECT_EQ(list.size(), 0);
		EXPECT_TRUE(list.empty());
		EXPECT_EQ(list.front(), nullptr);
		EXPECT_EQ(Memory::get_allocation_count(), before);
		// The header has gone with the last element, so this insertion must create a new one.
		list.push_back(2);
		EXPECT_EQ(values(list), (std::vector<int>{ 2 }));
	}
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(List, ForeignOrNullElementIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	List<int> a, b, empty;
	a.push_back(1);
	List<int>::Element *e = b.push_back(2);

	EXPECT_FALSE(a.erase(e));
	// This list has never held anything and has no header, so its ownership check runs against a
	// null pointer and must still refuse.
	EXPECT_FALSE(empty.erase(e));
	EXPECT_FALSE(a.erase(static_cast<const List<int>::Element *>(nullptr)));
	a.move_to_front(e);
	a.move_to_back(e);

	EXPECT_EQ(values(a), (std::vector<int>{ 1 }));
	EXPECT_EQ(values(b), (std::vector<int>{ 2 }));
	// The lists are compared before the reports, and both must be unchanged: a refused call leaves
	// the owner and the other list alone.
	ASSERT_EQ(capture.count(), 5u);
	const char *expected[][2] = {
		{ "erase", "Condition \"p_I->data != this\" is true. Returned: false" },
		{ "erase", "Condition \"p_I->data != this\" is true. Returned: false" },
		{ "erase", "Condition \"!p_I\" is true. Returned: false" },
		{ "move_to_front", "Condition \"p_I->data != _data\" is true." },
		{ "move_to_back", "Condition \"p_I->data != _data\" is true." },
	};
	// Reports are kept in the order of the calls. The two kinds of ownership text differ because
	// erase compares with this and the moves compare with _data.
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(capture.reports[i].function, expected[i][0]);
		EXPECT_EQ(capture.reports[i].error, expected[i][1]);
		EXPECT_EQ(capture.reports[i].file, "./core/list");
	}
}

TEST(List, MovesToFrontAndBack) {
	List<int> list;
	List<int>::Element *one = list.push_back(1);
	list.push_back(2);
	List<int>::Element *three = list.push_back(3);
	list.move_to_front(three);
	EXPECT_EQ(values(list), (std::vector<int>{ 3, 1, 2 }));
	list.move_to_back(one);
	EXPECT_EQ(values(list), (std::vector<int>{ 3, 2, 1 }));
	// Both elements already stand at the end they are sent to. Unlinking and relinking them
	// carelessly could lose the neighbour, so the order must stay 3, 2, 1.
	list.move_to_back(one);
	list.move_to_front(three);
	EXPECT_EQ(values(list), (std::vector<int>{ 3, 2, 1 }));
}

struct Greater {
	bool operator()(int a, int b) const { return a > b; }
};

TEST(List, SortRelinksTheSameElements) {
	List<int> list;
	std::vector<List<int>::Element *> elems;
	// Holds 5 twice, so sorting also has to cope with equal values.
	const int input[] = { 5, 3, 9, 1, 5, 0, 7, 2, 8, 6, 4, 11, 15, 13, 12, 14, 10, 19, 18, 17 };
	for (int v : input) {
		elems.push_back(list.push_back(v));
	}
	list.sort();
	std::vector<int> sorted(std::begin(input), std::end(input));
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(values(list), sorted);
	EXPECT_EQ(elems[2]->get(), 9); // elements keep their values and addresses

	// Starts from ascending order, so the comparator has to turn the whole list round.
	list.sort_custom<Greater>();
	std::reverse(sorted.begin(), sorted.end());
	EXPECT_EQ(values(list), sorted);

	List<int> one;
	one.push_back(1);
	one.sort();
	EXPECT_EQ(values(one), (std::vector<int>{ 1 }));
}

TEST(List, CopiesAreDeep) {
	List<int> a;
	a.push_back(1);
	a.push_back(2);
	List<int> b(a);
	List<int> c;
	c.push_back(9);
	c = a;
	// Self-assignment must keep the contents; clearing the target before copying would leave c
	// empty.
	c = c;
	b.push_back(3);
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values(c), (std::vector<int>{ 1, 2 }));
}

int read_at(const List<int> &p_list, int p_index) {
	return p_list[p_index];
}

// Kept outside EXPECT_DEATH because the comma in a declaration such as "a, b" would split the
// macro's arguments.
void insert_after_foreign() {
	List<int> a, b;
	a.push_back(1);
	List<int>::Element *e = b.push_back(2);
	a.insert_after(e, 3);
}

TEST(ListDeathTest, BadPositionOrForeignElementIsFatal) {
	List<int> list;
	list.push_back(1);
	// The call runs in a child process, so the abort does not end the test program. The second
	// argument is a regular expression, hence the escaped brackets and dots.
	EXPECT_DEATH(read_at(list, 1), "FATAL: Index p_index = 1 is out of bounds \\(size\\(\\) = 1\\)\\.");
	EXPECT_DEATH(read_at(list, -1), "out of bounds");
	EXPECT_DEATH(insert_after_foreign(), "FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\" is true\\.");
}

} // namespace
