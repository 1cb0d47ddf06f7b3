/*
 * Exercises an intrusive list, in which an item carries its own link and can be in only one list
 * at a time. A helper walks a list from the front and returns the ids, which the tests compare
 * after each change. Misuse and early destruction are provoked while reports are captured, so the
 * message and the state left behind are both checked.
 */
#include "core/self_list.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
	int id;
	// Built with the item's own address, which is how self() leads from a link back to its item.
	SelfList<Item> link;
	explicit Item(int p_id) :
			id(p_id), link(this) {}
};

std::vector<int> ids(SelfList<Item>::List &p_list) {
	std::vector<int> out;
	const SelfList<Item> *last = nullptr;
	for (SelfList<Item> *l = p_list.first(); l; l = l->next()) {
		// last is still null at the head, so the first element must have no predecessor.
		EXPECT_EQ(l->prev(), last);
		out.push_back(l->self()->id);
		last = l;
	}
	return out;
}

TEST(SelfList, AddsAtTheFrontAndRemovesAnywhere) {
	SelfList<Item>::List list;
	Item a(1), b(2), c(3);
	list.add(&a.link);
	list.add(&b.link);
	list.add(&c.link);
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 2, 1 }));
	list.remove(&b.link);
	EXPECT_FALSE(b.link.in_list());
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 1 }));
	list.remove(&c.link);
	list.remove(&a.link);
	EXPECT_EQ(list.first(), nullptr);
	list.add(&b.link);
	EXPECT_EQ(ids(list), (std::vector<int>{ 2 }));
	list.remove(&b.link);
}

TEST(SelfList, DestroyedLinkLeavesItsList) {
	SelfList<Item>::List list;
	Item a(1);
	{
		Item b(2);
		list.add(&a.link);
		list.add(&b.link);
	}
	EXPECT_EQ(ids(list), (std::vector<int>{ 1 }));
	list.remove(&a.link);
}

TEST(SelfList, MisuseIsReportedAndChangesNothing) {
	QuietReports quiet;
	ReportCapture capture;
	SelfList<Item>::List one, two;
	Item a(1);
	one.add(&a.link);
	// Refused because a is still in one. The remove that follows is refused too, since a belongs
	// to another list.
	two.add(&a.link);
	two.remove(&a.link);
	EXPECT_EQ(ids(one), (std::vector<int>{ 1 }));
	EXPECT_EQ(two.first(), nullptr);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "add");
	EXPECT_EQ(capture.reports[0].error, "Condition \"p_elem->_root\" is true.");
	EXPECT_EQ(capture.reports[1].function, "remove");
	EXPECT_EQ(capture.reports[1].error, "Condition \"p_elem->_root != this\" is true.");
	EXPECT_EQ(capture.reports[1].file, "./core/self_list");
	one.remove(&a.link);
}

TEST(SelfList, ListDestroyedWhileHoldingElementsReportsAndDetachesThem) {
	QuietReports quiet;
	ReportCapture capture;
	// Declared outside the block so that the items outlive the list.
	Item a(1), b(2);
	{
		SelfList<Item>::List list;
		list.add(&a.link);
		list.add(&b.link);
	}
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "~List");
	EXPECT_EQ(capture.last().error, "Condition \"_first != __null\" is true.");
	EXPECT_FALSE(a.link.in_list());
	EXPECT_FALSE(b.link.in_list());
	// The items' destructors must not touch the freed list (checked under
	// the address sanitizer).
}

} // namespace
